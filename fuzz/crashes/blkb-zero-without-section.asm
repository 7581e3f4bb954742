	*r far
	.blkb 1/10f0
0,0
