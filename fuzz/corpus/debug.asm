+ debug directives with -g and an object
	.file	"prog.c"
	.text
	.stag	pt, 32
	.member	x, 0, 4, 8, 16
	.member	y, 16, 4, 8, 16
	.eos
	.utag	u1, 16
	.member	w, 0, 4, 11, 16
	.eos
	.sym	_main, _main, 36, 2, 0
	.global	_main
	.func	5
_main:
	nop
	.sym	p, 0, 8, 1, 32, pt
	.sym	cnt, $cnt, 4, 3, 16
	.line	2
	nop
	.block	7
	.etag	col, 16
	.member	red, 0, 11, 16, 16
	.eos
	.sym	i, 6, 4, 1, 16
	.line	3
	.block	8
	.endblock	8
	.endblock	9
	.line	5
	nop
	.endfunc	11
$cnt:	.int 0
	.sym	_arr, _arr, 52, 2, 160,, 10, 3
	.global	_arr
_arr	.blkw 10
	.sym	_ext, 0, 10004H, 2, 16, pt
	.global	_ext
	.ref	_ext
	.def	_main
	.extern	other
	.include "fixed.inc"
