	; structured assembly (tab first: -P, listing, symbol table)
top:	ld a, 1
	.$if a == 5 && (z || !c)
	inc a
	.$elseif a > 7
	dec a
	.$else
	.$if nz
	nop
	.$endif
	.$endif
	.$while a != 0FFh
	.$repeat
	.$continue .$if pe
	.$break .$if a >= 2
	.$until nc
	.$break
	.$wend
	.$repeat
	.$until (a < 3) || (b > 4)
	.$while z
	.$if c
	.$break
	.$endif
	.$endif
	.$wend
	.$until z
	.$else
	.$while
