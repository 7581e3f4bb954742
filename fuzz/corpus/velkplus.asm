B ; Velk+ seed
	.mmregs
	ldx @20h,@rr6
	iret
	btj 1,3,r2,$
	ldx r1,ptain
