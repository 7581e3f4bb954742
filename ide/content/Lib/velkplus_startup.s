; VelkPlus start-up: working registers and the stack, then the main program.
; The chip starts at its reset vector, which jumps to __start wherever the
; linker places the code.
        .global __start
        .vector reset = __start     ; the jump at 20h, where the chip starts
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
