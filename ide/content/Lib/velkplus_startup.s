; VelkPlus start-up: working registers and the stack, then the main program.
        .global __start
        .extern main
        .text
__start:
        srp     #10h                ; working registers at 10h-1Fh
        jp      main
