Bl
	.text
	ld.iw.lw (iy+12345h),a
	ddir lw
	ld bc,(ix-800000h)
	multw hl,(1234h)
	cpw (iy-1)
	divuw (ix+3)
	sbcw 10000h
	inw de,(c)
	outw (c),hl
	inaw hl,(0ffffh)
	ldw (hl),1234h
	ldctl ysr,5
	ex ix,ix
	ld r,hl
	lea sp,ix+1
	jr pe,x
x:	djnz.n x
	ddir ib,ib
