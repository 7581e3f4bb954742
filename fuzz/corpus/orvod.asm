Ci
	.text
start:	ld a,5
	ld.ib hl,123456h
	ld.iw (ix+1234h),bc
	ddir ib,lw
	ld (1234h),ix
	ddir iw
	addw hl,(ix+0)
	and (iy-1)
	bit 7,(ix+5)
	rlc ixh
	lea hl,ix-4
	pea iy+5
	ldctl hl,sr
	setc lck
	ex a,a'
	im 3
	out0 (12h),b
	tstio 5
	rst 38h
loop:	jr nz,loop
	djnz loop
	calr far
	jr.n loop
	.space 200h
far:	calr loop
	jr far
	ret nc
	jp (hl)
	ld.w a,(ix+1)
	djnz ext
	.extern ext
