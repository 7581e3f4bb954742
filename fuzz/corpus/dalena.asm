

	ADD A,#300
	LD X,@P1:0+LOOP
	MPYA @P1:1,@P0:0,ON
	PUSH @@P0:0+
l:	JP c,l
	LD P1:1,#5
	LD 1FFh,A
