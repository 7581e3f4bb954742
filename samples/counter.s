; counter.s - a small OrvoN program skeleton.
; Labels, local labels and comments assemble today; the instructions come
; with the Orvo module.
* A line with "*" in column 1 is a comment too.

start:                  ; entry point
$$:                     ; a local label, reached as $B below
main_loop:
        ; body of the loop
$$:
done?:                  ; a scope-local label
