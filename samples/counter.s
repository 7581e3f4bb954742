; counter.s - a small OrvoN program in ADL mode: counts a byte up through a table of limits,
; calls a routine for each step and keeps a running total (24-bit registers and addresses).
; Assemble and link:  qasm -pOrvoN -o counter.s && qlink counter.lnk   (-o writes counter.o)
* A line with "*" in column 1 is a comment too.
        .assume adl=1               ; every instruction below is ADL code
        .global start, accumulate, total ; public: a library indexes them, the Watch window lists them
        .text
start:
        ld      sp,stack_top        ; a stack of our own
        ld      hl,limits           ; table of loop limits
        ld      b,limits_end-limits ; entries in the table
        ld      de,0                ; running total
next_limit:
        ld      a,(hl)              ; this pass counts up to (hl)
        push    bc
        push    hl
        ld      c,a
        xor     a                   ; counter starts at zero
count_loop:
        call    accumulate          ; add the counter to the total
        inc     a
        cp      c
        jr      nz,count_loop
        pop     hl
        pop     bc
        inc     hl
        djnz    next_limit
        ld      (total),de          ; keep the result
        ld      ix,total
        ld      a,(ix+1)            ; high byte of the total
        or      a
        jr      z,done
        ld.lil  bc,(total)          ; the same load with the long suffix written out
done:
        halt
        jr      done

; accumulate: de = de + a, all other registers kept.
accumulate:
        push    hl
        ld      h,0
        ld      l,a
        add     hl,de
        ex      de,hl
        pop     hl
        ret

        .data
limits:
        .byte   3, 5, 8, 0FFh
limits_end:
total:
        .sym    total,total,2,2,16  ; a word for the debugger's Watch window
        .word   0                   ; ld (total),de stores DE's 24 bits:
        .byte   0                   ; its upper byte lands here
        .space  256                 ; 32 bytes of stack
stack_top:
