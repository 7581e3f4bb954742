// Small sources of the debug tests: assembly modules, and a C module as a
// compiler writes it with the debug directives.
#pragma once

namespace debugtest {

// Two assembly modules.
inline constexpr const char* kAsmFirst =
    "\t.text\n"
    "start:\tnop\n"
    "\tnop\n"
    "loop:\tjp loop\n";
inline constexpr const char* kAsmSecond =
    "\t.text\n"
    "\t.global twice\n"
    "twice:\tnop\n"
    "\tret\n";

// A C module: a tag, _main (parameter _n, local _p, a block with _i), a
// static _helper, and a global _g in .data. Lines 10-14 hold code; line 12
// is a comment line of the C source.
inline constexpr const char* kCModule =
    "\t.file\t\"prog.c\"\n"
    "\t.text\n"
    "\t.stag\t_pt, 32\n"
    "\t.member\t_x, 0, 4, 8, 16\n"
    "\t.member\t_y, 16, 4, 8, 16\n"
    "\t.eos\n"
    "\t.sym\t_main, _main, 36, 2, 0\n"
    "\t.global\t_main\n"
    "\t.func\t10\n"
    "_main:\n"
    "\t.line\t10\n"
    "\tnop\n"
    "\t.sym\t_p, 0, 8, 1, 32, _pt\n"
    "\t.sym\t_n, 4, 4, 9, 16\n"
    "\t.line\t11\n"
    "\tnop\n"
    "\t.block\t11\n"
    "\t.sym\t_i, 6, 4, 1, 16\n"
    "\t.line\t13\n"
    "\tnop\n"
    "\t.endblock\t13\n"
    "\t.line\t14\n"
    "\tnop\n"
    "\t.endfunc\t14\n"
    "\t.sym\t_helper, _helper, 36, 3, 0\n"
    "\t.func\t20\n"
    "_helper:\n"
    "\t.line\t20\n"
    "\tnop\n"
    "\t.line\t21\n"
    "\tnop\n"
    "\t.endfunc\t21\n"
    "\t.data\n"
    "\t.sym\t_g, _g, 4, 2, 16\n"
    "\t.global _g\n"
    "_g:\t.word 1234h\n";

}  // namespace debugtest
