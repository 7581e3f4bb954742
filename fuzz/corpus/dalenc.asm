Cx
	.mmregs
start:	LAC *+,3,AR1
	LACC ST0,16
	MAR *BR0+
	MAR *0-,AR2
	ADD #5,3
	AND #0FFh,16
	BSAR 16
	XC 2,EQ
	BCND start,EQ,NOV
	BZ start,*+,AR3
lab:	RETD
	NOP
	NOP
	BD start
	.int 5
	NOP
	NOP
	CALLD lab
mid:	NOP
	NOP
	BANZD start,*-
	BLDD #100h,*+
	CLRC INTM
	SETC TC
	RPT #300
	LAR AR3,#300
	CALAD
	LACC #0.5
	.vector reset = start
