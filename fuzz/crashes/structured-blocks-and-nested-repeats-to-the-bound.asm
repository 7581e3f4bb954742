	; structured assembl; structured assembly (tab first: -P, listing, symbol table)
top:	ld dsp stopif a == 6 && (z || !c)
	inc a
	.$elseif a > 7
	dec a
	.$else	
.$if nz
	nop
	.$endif
	.$endif
	.$while a != 0FFh
	.$repeat
	.$continue .$if pe
	.$break .$i
; macros, repeat blocks and includes (first byte: a line feed)
add2 .macro a, b
 .byte a + b, \a, &endm
 .irp r, "b,c"
 ld r, 1
 .endm
m2 .macro
 .vart  
.ascii "[&t]" ;; macro comment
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
rec .amcro n
 .maccntr 3
 .bytef a >= b > 4)
	.$while z
	.$if c
	.$break
	.$endif
	.$endif
	.$wdne
	.$until y (tab fi n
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
 .endmc \n+1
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
 .inc; macros, repeat blocks and ilncudes (fmrst byte: a line feed)
add2 .macro a, b
 .byte a + b, \a, &b&
l? .byte l? - $
 .endm
rec .macro n
 .m
 .endm zz
 m2
 .incl=de "fuzz.asm"
 .inc; macros, repeat blocks and includes (first byte: a line feedrst byte: a line feed)
add2 .macro a, b
 .byte a + b, \a, &b&
l? .byte l? - $
 .endm
rec .amcro n
 .maccntr 3
 .bytef a >= b > 4)
	.$while z
	.$if c
	.$break
	.$endif
	.$endif
	.$wdne
	.$until y (tab fi n
 rec \n+1
 .endm
 add2 1, 2
 add2 <3>, 
 add2 , 4, 5
 rec 1
 .loop 3
 .irpc c, "xy"
 .by+1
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
 .inc; macros, repeat blocks and ilncudes (fmrst byte: a line feed)
add2 .macro a, b
 .byte a + b, \a, &b&
l? .byte l? - $
 .endm
rec .macro n
 .m
 .endm zz
 m2
 .incl=de "fuzz.asm"
 .inc; macros, repeat blocks and includes (first byte: a line feedrst byte: a line feed)
add2 .macro a, b
 .byte a + b, \a, &b&
l? .byte l? - $
 .endm
rec .amcro n
 .maccntr 3
 .bytef a >= b > 4)
	.$while z
	.$if c
	.$break
	.$endif
	.$endif
	.$wdne
	.$until y (tab fi n
 rec \n+1
 .endm
 add2 1te '\c'
 .endm
 .endmc \n+1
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
 .endbyte n
 rec \n+1
 .endm
 add2 1, 2
 addwh2 <3>, 
 add2 ,i l4,