
; conditional and structured assembly
one:	.byte 1
two:
	.if two - one == 1
	.byte 2
	.elseif 1
	.byte 3
	.else
	.byte 4
	.endif
	.if 0
	.if 1
	bogus
	.else
	.$if z
	.endif
	.elseif 1
	.byte 5
	.endif
	.ifdef one
	.ifndef later
	.ifeq "ab", "ab"
	.ifneqi "a", "A"
	.else
	nop
	.endif
	.endif
	.endif
	.endif
	.$if a == 5 && (z || !c)
	inc a
	.$elseif a > 7
	dec a
	.$elseif a <= 3
	.$else
	nop
	.$endif
	.$while a != 0FFh
	.$repeat
	.$continue .$if pe
	.$break .$if a >= 2
	.$until nc
	.$break
	.$wend
later:	halt
	.$endif
	.else
