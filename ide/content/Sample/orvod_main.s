; A OrvoD main program to start from: counts a down from 10 forever.
        .global main
        .text
main:
        ld      b,10
loop:
        djnz    loop
        jr      main
