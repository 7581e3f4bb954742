

	ADD.wpcz X,#1
	LD PS P1:1,#5
	SRLI A,X,#3
	STXS #4(FP),X
	MLD D0:1,@P1:0+
	.$if A < P
	NOP
	.$endif
