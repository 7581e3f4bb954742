G	.assume adl=1
back:	nop
	jr ahead
	.blkb 123,0
	jr back
	.blkb 200,0
ahead:	jr z,ext##
	jr c,back
	djnz back
	.assume adl=0
	jr nz,10000h
	jr 0FFFFh
	.data
d1:	jr back
	jp d1
	ld (ext##),bc
	ld.lil (d1),ix
