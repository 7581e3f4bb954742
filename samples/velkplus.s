; velkplus.s - a small Velk+ program: adds 3 to a 16-bit total once per
; table entry through a call, then waits for bit 3 of a port register and
; writes the total's low byte to port B.
; Assemble with:  qasm -pVelk+ -o velkplus.s   (-o writes velkplus.o; without it nothing is written)
        .mmregs                     ; the port and timer register names
        .text
start:
        srp     #10h                ; working registers at 10h-1Fh
        ld      r2,#4               ; entries in the table
        clr     r6                  ; total, high byte
        clr     r7                  ; total, low byte
next:
        call    add_entry
        djnz    r2,next
wait:
        btj     0,3,r1,wait         ; until bit 3 of r1 is set
        ld      ptbout,r7
        halt

; add_entry: r6:r7 = r6:r7 + 3.
add_entry:
        add     r7,#3
        adc     r6,#0
        ret

        .data
table:
        .byte   3, 5, 8, 0FFh
