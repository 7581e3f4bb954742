; OrvoN start-up: the stack, then the main program, in ADL mode (the mode a
; new project starts the chip in).
        .assume adl=1
        .global __start
        .extern main
        .text
__start:
        ld      sp,0FFFFFFh         ; the stack grows down from the top of RAM
        call    main
done:
        jr      done                ; main returned: stay here
