; OrvoD start-up: the stack, then the main program.
        .global __start
        .extern main
        .text
__start:
        ld      sp,__stack_top
        jp      main
        .bss
        .space  256
__stack_top:
