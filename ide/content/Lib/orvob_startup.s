; OrvoB start-up: the stack, then the main program.
        .global __start
        .extern main
        .text
__start:
        ld      sp,0FFFFh           ; the stack grows down from the top of RAM
        call    main
done:
        jr      done                ; main returned: stay here
