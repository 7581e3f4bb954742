; A DalenC program: adds up a table of words in a counted loop and keeps the
; sum. BANZD, CALLD and RETD are delayed: each one is assembled behind the
; two words that follow it, which run before it takes effect.
        .data
table:  .int 1, 2, 3, 4
total:  .int 0

        .text
start:  LDP #total
        LAR AR1,#table
        LAR AR2,#3
        ZAC
        MAR *,AR1
loop:   ADD *+,AR2
        BANZD loop,*-,AR1
        NOP
        NOP
        CALLD store
        NOP
        NOP
done:   B done

store:  RETD
        SACL total
        NOP
