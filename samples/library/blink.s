; blink.s - toggles bit 0 of the value kept in "state" and writes it out.
        .global blink
        .text
blink:  ld      a,(state)
        xor     1
        ld      (state),a
        out     (10h),a
        ret
        .data
state:  .byte   0
