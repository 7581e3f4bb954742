x
	LAC AR2
	SACL *,3
	TBLR *+
	SPM 3
	RPT #10
	BRBZ 20h,3,here
here:	LARK AR1,5
	B here,*BR0-
	RB here
	LAR AR3,#5
