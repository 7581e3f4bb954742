
DSP:
	.target DSP
	mld (r0+),(r2)
	mod ov,inc
	bra nz,DSP
	st dac
	.target Velk
	nop
