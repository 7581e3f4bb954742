start:
L1: ; label and comment

	; indented comment
.local:
global::
L2:
L3: L4:
