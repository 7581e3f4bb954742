; Velk start-up for the large memory model: working registers and the stack,
; then the main program. The chip starts at its reset vector, which jumps to
; __start wherever the linker places the code.
        .global __start
        .vector reset = __start     ; the jump at 0Ch, where the chip starts
        .extern main
        .text
__start:
        srp     #10h                ; working registers at 10h-1Fh
        ld      sph,#80h            ; the stack in external data memory, where the
        ld      spl,#0              ; large model's frames lie: it grows down from
                                    ; 8000h, below the data (XDATA from 8000h)
        call    main
done:
        jr      done                ; main returned: stay here
