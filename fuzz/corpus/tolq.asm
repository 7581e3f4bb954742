LT:
	add r1,r2
	ld r1,(r2+5)
	jp z,LT
	call r3,set,5,LT
	break all
	.align
