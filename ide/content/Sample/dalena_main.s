; A DalenA main program to start from: loops forever.
        .global main
        .sect   code
main:
        NOP
        JP      main
