g macros with listing: nested, recursive, local labels, includes inside macros
outer	.macro a, b
inner	.macro c
	.byte c, a
	.endm
	inner b
l?	.byte l?
	.if a > 2
	.mexit
	.endif
	outer a+1, b
	.endm
	outer 1, 2
ex	.macro n
	.include "fixed.inc"
	.byte \n
	.endm
	ex 7
	ex 8
many	.macro
	.irp r, a, b, c
	.irpc ch, "xyz"
	.byte \r, "\ch"
	.endm
	.endm
	.endm
	many
	.mlist
	many
	.mnolist
	.macro
	.endm
bad	.macro
