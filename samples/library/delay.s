; delay.s - waits b times 256 turns of a loop.
        .global delay
        .text
delay:  push    bc
outer:  ld      c,0
inner:  dec     c
        jr      nz,inner
        djnz    outer
        pop     bc
        ret
