	mov "a\\b\"c\n\t\x41\d65\101\q", 'x'
lbl: db "doubled "" quote", 'it''s'
	nop "unterminated
	x '\777'
