	jr far
	.blkb 130,0
far:	djnz far
	jr nz,far2
	ld (far2),sp
	.org 100h
far2:	jr $+200
	jr $-100
