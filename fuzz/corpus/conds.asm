% conditionals with -d, repeat blocks and listing switches
	.if $defined(X)
	.byte X
	.endif
	.ifdef X
	.ifndef Y
	.ifeq "a", "a"
	.ifneqi "A", "b"
	.ifnb <x>
	.ifma 1
	.byte 1
	.elseif X == 1
	.else
	.endif
	.endif
	.endif
	.endif
	.endif
	.endif
	.if 1
	.elseif 1
	.else
	.else
	.endif
	.endif
	.rept 3
	.byte 1
	.if 1
	.mexit
	.endif
	.endm
	.loop 2
	.break
	.endloop
	.loop
	.loop 100000
	.endloop
	.emsg "e"
	.wmsg "w"
	.mmsg "m"
	.error "x"
	.warn "y"
	.print "z"
	.if
	.elseif
