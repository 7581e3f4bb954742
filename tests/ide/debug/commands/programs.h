// The program the run-control tests debug on the OrvoN simulator: a start-up
// module without debug information (a spin loop of about a thousand
// instructions, a helper that skips two inline bytes after its call) and a
// module as the C compiler writes it, with its C source. Line numbers below
// are the C source's.
#pragma once
#include <string>

#include "platform/gcc12_warnings.h"

namespace cmdtest {

inline constexpr const char* kStartup =
    "\t.global _start, __ihelp, _main, _after, _outer, _inner, _g\n"
    "\t.text\n"
    "_start:\n"
    "\tld\tsp,stack_top\n"
    "\tcall\t_main\n"
    "\tld\tb,250\n"
    "spin:\tnop\n"
    "\tnop\n"
    "\tnop\n"
    "\tdjnz\tspin\n"
    "\tcall\t_after\n"
    "done:\tjr\tdone\n"
    "__ihelp:\n"
    "\tex\t(sp),hl\n"
    "\tinc\thl\n"
    "\tinc\thl\n"
    "\tex\t(sp),hl\n"
    "\tret\n"
    "\t.data\n"
    "_outer:\t.byte\t1\n"
    "_inner:\t.word\t3\n"
    "\t.space\t400h\n"
    "stack_top:\n";

// The C source the module below was "compiled" from.
inline constexpr const char* kCSource =
    "/* prog.c */\n"            // 1
    "int g;\n"                  // 2
    "int work(void) {\n"        // 3
    "    spin(outer, inner);\n" // 4
    "    return 5;\n"           // 5
    "}\n"                       // 6
    "\n"                        // 7
    "int main(void) {\n"        // 8
    "    g = work();\n"         // 9
    "    helper();\n"           // 10
    "    g = 1;\n"              // 11
    "    work();\n"             // 12
    "    return 0;\n"           // 13
    "}\n"                       // 14
    "\n"                        // 15
    "void after(void) {\n"      // 16
    "    g = 2;\n"              // 17
    "}\n"                       // 18
    "\n"                        // 19
    "\n";                       // 20

inline constexpr int kWorkFirstLine = 3, kWorkLoopLine = 4, kWorkReturnLine = 5, kWorkEndLine = 6;
inline constexpr int kMainFirstLine = 8, kCallWorkLine = 9, kHelperLine = 10, kAssignLine = 11, kCallWorkAgainLine = 12,
                     kMainReturnLine = 13;
inline constexpr int kAfterFirstLine = 16, kAfterAssignLine = 17, kAfterEndLine = 18;
inline constexpr int kPastCodeLine = 20;

inline constexpr const char* kCModule =
    "\t.file\t\"prog.c\"\n"
    "\t.global\t_outer, _inner, __ihelp\n"
    "\t.text\n"
    "\t.sym\t_work, _work, 36, 2, 0\n"
    "\t.global\t_work\n"
    "\t.func\t3\n"
    "_work:\n"
    "\t.line\t3\n"
    "\tpush\tix\n"
    "\tld\tix,0\n"
    "\tadd\tix,sp\n"
    "\t.line\t4\n"
    "\tld\ta,(_outer)\n"
    "\tld\td,a\n"
    "wouter:\n"
    "\tld\tbc,(_inner)\n"
    "winner:\n"
    "\tdec\tbc\n"
    "\tld\ta,b\n"
    "\tor\tc\n"
    "\tjr\tnz,winner\n"
    "\tdec\td\n"
    "\tjr\tnz,wouter\n"
    "\t.line\t5\n"
    "\tld\thl,5\n"
    "\t.line\t6\n"
    "\tpop\tix\n"
    "\tret\n"
    "\t.endfunc\t6\n"
    "\t.sym\t_main, _main, 36, 2, 0\n"
    "\t.global\t_main\n"
    "\t.func\t8\n"
    "_main:\n"
    "\t.line\t8\n"
    "\tpush\tix\n"
    "\tld\tix,0\n"
    "\tadd\tix,sp\n"
    "\t.line\t9\n"
    "\tcall\t_work\n"
    "\tld\t(_g),hl\n"
    "\t.line\t10\n"
    "\tcall\t__ihelp\n"
    "\t.byte\t1, 2\n"
    "\t.line\t11\n"
    "\tld\thl,1\n"
    "\tld\t(_g),hl\n"
    "\t.line\t12\n"
    "\tcall\t_work\n"
    "\t.line\t13\n"
    "\tpop\tix\n"
    "\tret\n"
    "\t.endfunc\t14\n"
    "\t.sym\t_after, _after, 36, 2, 0\n"
    "\t.global\t_after\n"
    "\t.func\t16\n"
    "_after:\n"
    "\t.line\t16\n"
    "\tpush\tix\n"
    "\tld\tix,0\n"
    "\tadd\tix,sp\n"
    "\t.line\t17\n"
    "\tld\thl,2\n"
    "\tld\t(_g),hl\n"
    "\t.line\t18\n"
    "\tpop\tix\n"
    "\tret\n"
    "\t.endfunc\t18\n"
    "\t.data\n"
    "\t.sym\t_g, _g, 4, 2, 16\n"
    "_g:\t.word\t0\n";

// A call chain ten frames deep: main calls d1, each dN calls the next, and d9 stores to g; the
// call stack stopped inside d9 has ten lines. Both modules are 24-bit (ADL) code, as the C
// compiler's is, whose frames hold 3-byte addresses: the target must run in that mode. The
// start-up module keeps the data the watch windows read (outer, inner, g).
inline constexpr int kDeepChainFunctions = 9;
// dN's lines: its opening line, its body, its closing line.
inline constexpr int DeepFirstLine(int n) { return 3 * n - 1; }
inline constexpr int kDeepInnermostLine = DeepFirstLine(kDeepChainFunctions) + 1;
inline constexpr int kDeepMainFirstLine = DeepFirstLine(kDeepChainFunctions + 1);
inline constexpr int kDeepFrames = kDeepChainFunctions + 1;

inline constexpr const char* kDeepStartup =
    "\t.assume\tADL=1\n"
    "\t.global _start, _main, _outer, _inner\n"
    "\t.text\n"
    "_start:\n"
    "\tld\tsp,stack_top\n"
    "\tcall\t_main\n"
    "done:\tjr\tdone\n"
    "\t.data\n"
    "_outer:\t.byte\t1\n"
    "_inner:\t.word\t3\n"
    "\t.space\t400h\n"
    "stack_top:\n";

inline std::string DeepChainSource() {
    std::string text = "/* prog.c */\n";
    for (int n = 1; n <= kDeepChainFunctions; ++n) {
        NV_GCC12_IGNORE_BEGIN("-Wrestrict")
        const std::string d = "d" + std::to_string(n);
        NV_GCC12_IGNORE_END
        text += "int " + d + "(void) {\n";
        text += n < kDeepChainFunctions ? "    d" + std::to_string(n + 1) + "();\n" : std::string("    g = 9;\n");
        text += "}\n";
    }
    return text + "int main(void) {\n    d1();\n}\n";
}

inline std::string DeepChainModule() {
    std::string text = "\t.assume\tADL=1\n\t.file\t\"prog.c\"\n\t.text\n";
    // A function with a frame of its own around one body line.
    auto function = [&](const std::string& name, int first, const std::string& body) {
        const std::string line0 = std::to_string(first), line1 = std::to_string(first + 1),
                          line2 = std::to_string(first + 2);
        text += "\t.sym\t_" + name + ", _" + name + ", 36, 2, 0\n\t.global\t_" + name + "\n";
        text += "\t.func\t" + line0 + "\n_" + name + ":\n\t.line\t" + line0 + "\n";
        text += "\tpush\tix\n\tld\tix,0\n\tadd\tix,sp\n";
        text += "\t.line\t" + line1 + "\n" + body;
        text += "\t.line\t" + line2 + "\n\tpop\tix\n\tret\n\t.endfunc\t" + line2 + "\n";
    };
    NV_GCC12_IGNORE_BEGIN("-Wrestrict")
    for (int n = 1; n <= kDeepChainFunctions; ++n)
        function("d" + std::to_string(n), DeepFirstLine(n),
                 n < kDeepChainFunctions ? "\tcall\t_d" + std::to_string(n + 1) + "\n"
                                         : std::string("\tld\thl,9\n\tld\t(_g),hl\n"));
    NV_GCC12_IGNORE_END
    function("main", kDeepMainFirstLine, "\tcall\t_d1\n");
    // g's third byte takes the top of the 24-bit store.
    return text + "\t.data\n\t.sym\t_g, _g, 4, 2, 16\n\t.global\t_g\n_g:\t.word\t0\n\t.byte\t0\n";
}

// Step Out of assembly code: main calls a start-up routine without lines that loops twice at its own
// stack level (a djnz, then a jr back) before its ret.
inline constexpr int kLoopCallLine = 3, kLoopAfterCallLine = 4;

// Main called, then a loop of its own; the routine _count follows.
#define NV_TEST_STARTUP_CALLING_MAIN   \
    "\t.global _start, _main, _count\n" \
    "\t.text\n"                          \
    "_start:\n"                          \
    "\tld\tsp,stack_top\n"               \
    "\tcall\t_main\n"                    \
    "done:\tjr\tdone\n"                  \
    "_count:\n"

inline constexpr const char* kLoopStartup =
    NV_TEST_STARTUP_CALLING_MAIN
    "\tld\tb,3\n"
    "cloop:\tnop\n"
    "\tdjnz\tcloop\n"
    "\tld\ta,2\n"
    "cback:\tdec\ta\n"
    "\tjr\tnz,cback\n"
    "\tret\n"
    "\t.data\n"
    "\t.space\t400h\n"
    "stack_top:\n";

inline constexpr const char* kLoopSource =
    "/* prog.c */\n"       // 1
    "int main(void) {\n"   // 2
    "    count();\n"       // 3
    "    g = 1;\n"         // 4
    "}\n";                 // 5

inline constexpr const char* kLoopModule =
    "\t.file\t\"prog.c\"\n"
    "\t.global\t_count\n"
    "\t.text\n"
    "\t.sym\t_main, _main, 36, 2, 0\n"
    "\t.global\t_main\n"
    "\t.func\t2\n"
    "_main:\n"
    "\t.line\t2\n"
    "\tpush\tix\n"
    "\tld\tix,0\n"
    "\tadd\tix,sp\n"
    "\t.line\t3\n"
    "\tcall\t_count\n"
    "\t.line\t4\n"
    "\tld\thl,1\n"
    "\tld\t(_g),hl\n"
    "\t.line\t5\n"
    "\tpop\tix\n"
    "\tret\n"
    "\t.endfunc\t5\n"
    "\t.data\n"
    "\t.sym\t_g, _g, 4, 2, 16\n"
    "\t.global\t_g\n"
    "_g:\t.word\t0\n";

// A lost link: main (kLoopSource, kLoopModule) calls a start-up routine that never returns, so
// that Go and Step Over of the call on line 3 run until the target is stopped.
inline constexpr const char* kForeverStartup =
    NV_TEST_STARTUP_CALLING_MAIN
    "\tjr\t_count\n"
    "\t.data\n"
    "\t.space\t400h\n"
    "stack_top:\n";

}  // namespace cmdtest
