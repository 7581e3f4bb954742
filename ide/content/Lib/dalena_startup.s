; DalenA start-up: jumps to the main program.
; main is an assembly routine with no frame: .global imports it without the
; call pair that .extern records for the linker's frame analysis of C code.
        .global __start
        .global main
        .sect   code
__start:
        JP      main
