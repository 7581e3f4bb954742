$ structures, tags and symbol directives
PT	.struct
px	.int
py	.int
	.endstruct
RT	.struct 2
rh	.field 3
rp	.tag PT
rq	.byte
ra	.ascii 3
rf	.float
rl	.long 2
rs	.endstruct
	.struct
ua	.byte
up	.tag PT
ue	.endstruct
	.org 10H
var	.tag RT
	.byte RT.rp, RT.rq, rs, RT.rp.py, var.rp.px - $, up.py, ue
	.byte RT.nothing, px.py
k	.equ 5
k2	.set k + 1
k2	.set k2 + 1
	.asg "abc", str
	.eval k * 2, ev
	.byte k2, ev
	.global k
	.globals
	.def var
	.newblock
	.var qq
	.length 20
	.trio
PT	.struct
	.endstruct
	.endstruct
	.struct
