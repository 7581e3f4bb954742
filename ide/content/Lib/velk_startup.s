; Velk start-up: working registers and the stack, then the main program.
; main is an assembly routine with no frame: .global imports it without the
; call pair that .extern records for the linker's frame analysis of C code.
        .global __start
        .global main
        .text
__start:
        srp     #10h                ; working registers at 10h-1Fh
        jp      main
