
; macros, repeat blocks and includes (first byte: a line feed)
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
 .include "fuzz.asm"
 .include "nosuch.inc"
 .endm
 .mexit
open .macro
 .byte 1
