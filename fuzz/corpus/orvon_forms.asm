J	lea bc,ix-128
	pea iy+127
	ld (ix+2),iy
	ld hl,(iy-1)
	ld.sis (1234h),bc
	ld.lil a,(hl)
	ld ixh,ixl
	ld iyl,0ffh
	in0 f,(12h)
	out (c),h
	tst a,(hl)
	tstio 0
	mlt sp
	ex (sp),iy
	rst 38h
	im 2
	ld mb,a
	ld a,mb
	ld b,b
	bit 7,(iy+1)
	add ix,sp
	sbc hl,de
	call.il pe,1234h
	jp (iy)
	ret.l
	stmix
	otd2r
