; only comments
* star comment
		; tabbed
;


