; Velk start-up: working registers and the stack, then the main program.
; The chip starts at its reset vector, which jumps to __start wherever the
; linker places the code.
        .global __start
        .vector reset = __start     ; the jump at 0Ch, where the chip starts
        .extern main
        .text
__start:
        srp     #10h                ; working registers at 10h-1Fh
        ld      sph,#0              ; the stack in the register file, off the program:
        ld      spl,#0F0h           ; it grows down from 0F0h, below the control registers
        call    main
done:
        jr      done                ; main returned: stay here
