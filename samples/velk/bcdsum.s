; Adds two BCD numbers and stops: 15 + 27 = 42, left in r0.
        .org    20h
start:  ld      r0, #15h
        ld      r1, #27h
        add     r0, r1
        da      r0
        halt
