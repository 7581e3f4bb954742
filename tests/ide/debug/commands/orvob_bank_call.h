// The OrvoB bank-call routine a program linked with -v needs: the linker writes a call into a bank
// as rst 38h, the bank byte (the BBR that maps the bank's image) and the target. The routine's
// section, the overlay manager's, is located at 38h (kOrvoBBankCallPlacement); it has no lines. The routine keeps the
// caller's return and BBR on its own stack (three bytes an entry, the caller's return low byte first, then its BBR; the
// global fcsp points past the last), as the debugger's overlay support reads it; calls the target with BBR set, the
// arguments where the caller pushed them; then restores BBR and returns behind the call's four bytes. The start-up sets
// fcsp to fstack (the data may lie where the download does not write).
#pragma once

namespace cmdtest {

inline constexpr const char* kOrvoBBankCallRoutine =
    "        .global fcsp, fstack, bankcall\n"
    "        .sect   \".ovlhf\"\n"
    "bankcall:\n"
    "        pop     hl\n"
    "        ld      a,(hl)\n"
    "        inc     hl\n"
    "        ld      e,(hl)\n"
    "        inc     hl\n"
    "        ld      d,(hl)\n"
    "        inc     hl\n"
    "        push    de\n"
    "        ld      de,(fcsp)\n"
    "        ex      de,hl\n"
    "        ld      (hl),e\n"
    "        inc     hl\n"
    "        ld      (hl),d\n"
    "        inc     hl\n"
    "        ld      b,a\n"
    "        in0     a,(39h)\n"
    "        ld      (hl),a\n"
    "        inc     hl\n"
    "        ld      (fcsp),hl\n"
    "        ld      a,b\n"
    "        out0    (39h),a\n"
    "        pop     hl\n"
    "        call    jumphl\n"
    "        push    hl\n"
    "        ld      hl,(fcsp)\n"
    "        dec     hl\n"
    "        ld      a,(hl)\n"
    "        out0    (39h),a\n"
    "        dec     hl\n"
    "        ld      d,(hl)\n"
    "        dec     hl\n"
    "        ld      e,(hl)\n"
    "        ld      (fcsp),hl\n"
    "        pop     hl\n"
    "        push    de\n"
    "        ret\n"
    "jumphl: jp      (hl)\n"
    "        .data\n"
    "fcsp:   .word   0\n"
    "fstack: .blkb   30h\n";

inline constexpr const char* kOrvoBBankCallPlacement = "assign .ovlhf ROM\nlocate .ovlhf %38\n";

// The OrvoB MMU the banked programs set up: the bank area from 8000h, common area 1 from C000h.
inline constexpr unsigned kOrvoBBankedCbar = 0xC8;

}  // namespace cmdtest
