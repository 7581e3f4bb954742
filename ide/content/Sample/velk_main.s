; A Velk main program to start from: counts r2 down from 10 forever.
        .global main
        .text
main:
        ld      r2,#10
loop:
        djnz    r2,loop
        jr      main
