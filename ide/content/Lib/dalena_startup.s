; DalenA start-up: jumps to the main program.
        .global __start
        .extern main
        .sect   code
__start:
        JP      main
