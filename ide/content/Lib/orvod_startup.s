; OrvoD start-up: the stack, then the main program.
        .global __start
        .extern main
        .text
__start:
        ld      sp,__stack_top
        call    main
done:
        jr      done                ; main returned: stay here
        .data
        .space  256
__stack_top:
