;; include files: the fixed one beside the source, through -I, and the source itself
	.include "fixed.inc"
	fixmac 1
	.include "inc/fixed.inc"
	.copy "fixed.inc"
	.include fixed.inc
	.include "fuzz.asm"
	.include ""
	.include "nosuch.inc"
st	.tag fixst
	.byte st.fb, fixsz
	.list
	.nolist
	.list
	.page
	.title "include test"
	.subttl "sub"
	.width 100
	.length 30
	.tab 4
	.mlist
	.mnolist
	.clist
	.fclist
	.fcnolist
	.sblock text
	.end
	.byte 99
