G	.assume adl=1
	ld.lil hl,123456h
	lea ix,iy+7
	.space 10
	.align 4
	.org 100h
x:	.long x-$, 3 * (4 + 5) / 2 % 7 << 2
	.cpu OrvoN
