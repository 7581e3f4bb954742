Bl
	.text
	ld.iw.lw (iy+ndif
	.endm
	.loop 2
	.break
	.endloop))))))))))))))))))))))))))))))))))))))))))
	.lonw de,(c)
	outw (c= 1
	.else
	.e (ix+3)
	sbcw 10000h
	inw de,(c)
	outw (c),hl
	inaw hl,(0ffffh)
	ldw (hl),1234h
	ldctl ysr,5
	ex ix,ix
	ld r,hl
	lea sp,ix+1 2
	.break
	.endloop
	.loop
	.loop 099999
== 1
	.else
	.e (ix+3)
	sbcw 10000h
	inw de,(c)
	outw (c),hl
	inaw hl,(0ffffh)
	ldw (hl),1234h
	ldctl ysr,5
	ex ix,ix
	ld r,hl
	lea sp,ix+1
	jr pe
	
; macros, repeat blocks and includes (first byte: a line feed)
add2 .macro a, b
 .byte a + b, \a, &b&
l? .byte l? - $
 .endm
rec .mac
onr  .maccntr 3
 .byte n
 rec \n+1
 .endm
 add2 1, 2
 add2 <3>, 
 add2 , 4, 5
 rec 1
 .loop 3
 .irpc c, "xy"
 .byte '\c'
 .endm
 .endm
 .irp r, "b,c"
 ld r, 1
 .endm
m2 .macro
 .var t
 .ascii "[&t]" ;; macro comment
 .mexit
 .byte 0
 .endm zz
 m2
 .incl=de "fuzz.asm"
 .inc; macros, repeat blocks and ilncudes (first byte: a line feed)
add2 .macro a, b
 .byte a + b, \a, &b&
l? .byte l? - $
 .endm
rec .macro n
 .maccntr 3
 .byte n
 rec \n+1
 .endm
 add2 1, 2
 add2 <3>, 
 add2 , 4, 5
 rec 1
 .loop 3
 .irpc c, "xy"
 .byte '\c'
 .endm
 .endm
 .irjr pe,x
x:	djnz.n x
	p r, "b,c"
 ld r, 1
 .endm
m2 .macro
 .var t
 .ascii "[&t]" ;; macro comment
 ddir ib,ib.mexit
 .byte 0
 .endm zz
 m2
 .incl=de "fuzz.asm"
 .include "nosuch.i
nc"
 .endm
 .mexit
open .macro
 .byte 1
lude "nosuch.inc"
 .endm
 .mexit
open .macro
 .byte 1
