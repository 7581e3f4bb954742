; tolqsum.s - a small Tolq program: adds a word to a total four times,
; counting down in a second register, and stops with a breakpoint.
; Assemble with:  qasm -pTolq -o tolqsum.s   (-o writes tolqsum.o; without it nothing is written)
        .text
start:
        ld      r1,0                ; total
        ld      r2,4                ; count
        ld      r3,(step)           ; the word to add
loop:
        add     r1,r3
        sub     r2,1
        cp      r2,r0
        jp      nz,loop
        push    r1
        break   all

        .data
step:
        .long   7
