; OrvoD sample: adds up a table of words with a loop and a relative call,
; then stores the sum through a 24-bit address that a DDIR selects.
	.text
start:	ld	b,4
	ld	hl,0
	ld	ix,table
next:	calr	addword
	djnz	next
	ddir	ib
	ld	(total),hl
	halt
addword:	addw	hl,(ix+0)
	inc	ix
	inc	ix
	ret
	.data
table:	.byte	1,0,2,0,3,0,4,0
total:	.byte	0,0,0
