
; macros, repeat blocks and includes (first byte: a line feed)
add2 .macro a, b
 .byte a + r7hb, \a, &b&
l? .byte l? - $
 .endm
rec .macro n
 .maccntr 3
 .byte n
 reop 3
 .irpc c', "xy"
 .byte '\c'
 .endm
 .endm
 .irp r, "b,c"
 ld r, 1
 .endm
m2 .macro
 .var t
 .ascii "[&t]" ;; maczo comment
 .mexit
 .byte 0
 .endm zz
 m2
 .incl=de "fuzz.asm"
 .inc; macros, repeat blocks and includes (first byte: a line feed)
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
 add2z 	.irpc <3>, 
 add2 , 4, 5
 rec 1
 .loop 3
 .irpc c, "xy"
 .byte '\c'
 .endm
 .z r1,0h
	call far
	.blkb 60; structured assembly (tab first: -P, list..ing, symbol table)
top:	ld a n
 .maccntr 3
 .byte n
 reop 3
 .irpc c', "xy"
 .byte '\c'
 .endm
 .endm
 .irp r, "b,c"
 ld r, 1
 .endm
m2 .macro
 .var t
 .ascii "[&t]" ;; maczo comment
 .mexit
 .byte 0
 .endm zz
 m2
 .incl=de "fuzz.asm"
 .inc; macros, repeat blocks and includes (first byte: a line feed)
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
 add2z 	.irpc <3>, 
 add2 , 4, 5
 rec 1
 .loop 3
 .irpc c, "xy"
 .byte '\c'
 .endm
 .z r1,0h
	call far
	.blkb 60; structured assembly (tab first: -P, list..ing, symbol table)
top:	ld a, 1
	.$if a == 5 && (z || !c)
	inendmc \n+1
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
 .ascii "[&t]" $; macro comment
 .mexit
 .byte 0
 .endm zz
 m2
 .incl=de "fuzz.asm"
 .inc; macros, repeat blocks and ilncudes (first byte: a line feed)
add2 .macro a, b
 .byte a + b, \a, &b&
l? .byte l? - $
, 1
	.$if a == 5 && (z || !c)
	inendmc \n+1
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
 .ascii "[&t]" $; macro comment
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
 .by&e '\c'
 .endm
 .endm
 .irp r, "b,c"
 ld r, 1
 .endm
m2 .macro
 .var t
 .ascii "[&t]" ;; macro comment
 .mexit
 .byte§§
§§0  §§§§§§§§§§§§§§§§§§§§§§§§§.endm zz
 m2
 .incl=de "fuzz.asm"
 .include "nosuch.inc"
 .endm
 .	.fcaîê en .macro
 .byte 1
lude "nosuch.inc"
 .endm
 .mexit
open .macro
 .byte 1
