; scale.s - a small DalenA program: multiplies a table of samples by a table
; of coefficients through two pointer registers, accumulating the products,
; then calls a routine that keeps the result.
; Assemble with:  qasm -pDalenA -a -oscale.ihx scale.s

        .global start, keep         ; public: a library indexes them
        .sect   code
start:
        LD      P1:1,#samples       ; samples in data bank 1
        LD      P0:0,#coefs         ; coefficients in data bank 0
loop:
        MPYA    @P1:1+,@P0:0+       ; multiply and accumulate, step both
        LD      A,P1:1              ; how far the sample pointer got
        CP      A,#samples_end
        JP      ne,loop
        CALL    keep
        RET

keep:   LD      A,P                 ; the accumulated products
        LD      result,A            ; a direct data address
        RET

        .sect   bank1_data
samples:
        .int    3, 1, 4, 1, 5, 9, 2, 6
samples_end:

        .sect   bank0_data
coefs:  .int    2, 7, 1, 8, 2, 8, 1, 8
result: .int    0
