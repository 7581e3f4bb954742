
 ; Velk seed
	ld r3,r5
lab:	djnz r1,lab
	jr nz,lab
	jp @rr4
	srp #.wrg(r5)
	ldc r1,@rr4
	bset 3,@20h
	call far
	.blkb 200
far:	ret
