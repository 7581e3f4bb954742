// The OrvoN program the window tests step and hold: it calls a routine that
// never returns, so a step on the routine's one line ends on that line again.
#pragma once

namespace windowtest {

constexpr const char* kForeverProgram =
    "        .assume adl=1\n"
    "        .global start\n"
    "        .text\n"
    "start:\n"
    "        ld      sp,stack_top\n"
    "        call    forever\n"
    "        jr      start\n"
    "forever:\n"
    "        jr      forever\n"
    "        .data\n"
    "        .space  2048\n"
    "stack_top:\n";
// Its lines, 0-based: the call and the routine's jump to itself.
constexpr int kForeverCallLine0 = 5;
constexpr int kForeverLine0 = 8;

}  // namespace windowtest
