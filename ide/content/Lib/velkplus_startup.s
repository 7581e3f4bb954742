; VelkPlus start-up: working registers and the stack, then the main program.
; The project's linker places this first file's code where the chip starts.
        .global __start
        .extern main
        .text
__start:
        srp     #10h                ; working registers at 10h-1Fh
        ld      sp,#7Fh             ; the stack grows down from 7Fh, above the
                                    ; working registers and below the bank-0
                                    ; registers that hold no stack
        call    main
done:
        jr      done                ; main returned: stay here
