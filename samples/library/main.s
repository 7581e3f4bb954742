; main.s - blinks a port bit with a delay between the changes; the two
; routines come from util.lib (blink.s and delay.s).
        .extern blink, delay
        .global main
        .text
main:   ld      sp,0FF00h
again:  call    blink
        ld      b,20
        call    delay
        jr      again
        .end    main
