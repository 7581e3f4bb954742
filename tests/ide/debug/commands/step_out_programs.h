// The programs of the Step Out tests of C functions: one C source ("prog.c") and, per family,
// the module the C compiler makes of it (line records, a function with a frame, one ending in a
// lone ret, an interrupt routine, main calling the two and then waiting for interrupts), with the
// OrvoB's timer set-up and vector table and the OrvoN's entry by hand.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace stepoutprog {

// prog.c's lines, the same C source on every family.
enum Line : int {
    kFramedBody = 4,
    kBareBody = 7,
    kIsrBody = 10,
    kMainFramed = 13,
    kMainBare = 14,
    kMainAssign = 15,
    kMainWait = 17,
    kMainAfter = 18,
};
constexpr const char* kSource =
    "/* prog.c */\n"                       // 1
    "short g, n;\n"                        // 2
    "short framed(short a) {\n"            // 3
    "    g = a;\n"                         // 4
    "}\n"                                  // 5
    "void bare(void) {\n"                  // 6
    "    g = 2;\n"                         // 7
    "}\n"                                  // 8
    "void isr(void) {\n"                   // 9
    "    n = n + 1;\n"                     // 10
    "}\n"                                  // 11
    "int main(void) {\n"                   // 12
    "    framed(5);\n"                     // 13
    "    bare();\n"                        // 14
    "    g = 0;\n"                         // 15
    "    interrupts_on();\n"               // 16
    "    while (n < N) interrupted();\n"   // 17
    "    g = 9;\n"                         // 18
    "}\n";                                 // 19

// A function of prog.s as the C compiler writes it: its symbol, its type and the code of each of
// its lines.
struct FunctionCode {
    const char* name;
    int type;
    std::vector<std::pair<int, std::string>> lines;
};

inline std::string Module(const std::string& head, const std::vector<FunctionCode>& functions, const std::string& data) {
    std::string m =
        "\t.file\t\"prog.c\"\n\t.global\t_framed, _bare, _isr, _main, _back, _resume, _g, _n, _codeend\n" + head +
        "\t.text\n";
    for (const FunctionCode& f : functions) {
        const std::string name = std::string("_") + f.name;
        m += "\t.sym\t" + name + ", " + name + ", " + std::to_string(f.type) + ", 2, 0\n\t.func\t" +
             std::to_string(f.lines.front().first) + "\n" + name + ":\n";
        for (const auto& [line, code] : f.lines) m += "\t.line\t" + std::to_string(line) + "\n" + code;
        m += "\t.endfunc\t" + std::to_string(f.lines.back().first) + "\n";
    }
    // The end of the functions' code, which a banked start-up clears where it was loaded.
    return m + "_codeend:\n" + data;
}

constexpr int kShortFunction = 35, kVoidFunction = 32, kIntFunction = 36;

// The OrvoB's and the OrvoN's prog.s. Main waits for `n` interrupts, each taken at `interrupt`
// (the code at the start of the wait's line, _resume right behind it); `isrMore` ends the
// routine's body; `start` is main's set-up of the interrupts. `first` is main's first line and
// `afterFramed` ends the line of its call of framed, right before _back, where the next line
// begins.
inline std::string OrvoModule(const std::string& n, const std::string& start, const std::string& interrupt,
                              const std::string& isrMore, const std::string& first = "\tnop\n",
                              const std::string& afterFramed = "") {
    return Module("",
                  {{"framed",
                    kShortFunction,
                    {{3, "\tpush\tix\n\tld\tix,0\n\tadd\tix,sp\n"},
                     {4, "\tld\thl,5\n\tld\t(_g),hl\n"},
                     {5, "\tld\tsp,ix\n\tpop\tix\n\tret\n"}}},
                   {"bare", kVoidFunction, {{6, "\tnop\n"}, {7, "\tld\thl,2\n\tld\t(_g),hl\n"}, {8, "\tret\n"}}},
                   {"isr",
                    kVoidFunction,
                    {{9, "\tpush\taf\n\tpush\thl\n"},
                     {10, "\tld\thl,(_n)\n\tinc\thl\n\tld\t(_n),hl\n" + isrMore},
                     {11, "\tpop\thl\n\tpop\taf\n\tei\n\treti\n"}}},
                   {"main",
                    kIntFunction,
                    {{12, first},
                     {13, "\tld\thl,5\n\tpush\thl\n\tcall\t_framed\n\tpop\thl\n" + afterFramed},
                     {14, "_back:\n\tcall\t_bare\n"},
                     {15, "\tld\thl,0\n\tld\t(_g),hl\n"},
                     {16, start},
                     {17, "wait:\n" + interrupt + "_resume:\n\tld\ta,(_n)\n\tcp\t" + n + "\n\tjr\tc,wait\n"},
                     {18, "\tld\thl,9\n\tld\t(_g),hl\n"},
                     {19, "\tret\n"}}}},
                  // In ADL mode a store of HL writes three bytes.
                  "\t.data\n_g:\t.word\t0\n\t.byte\t0\n_n:\t.word\t0\n\t.byte\t0\n");
}

// The OrvoB's and the OrvoN's start-up: the stack (in ADL mode where the chip's RAM is, above
// the 16-bit addresses), then main.
inline std::string OrvoStartup(bool adl) {
    return std::string(adl ? "\t.assume\tADL=1\n" : "") +
           "\t.global _start\n\t.extern _main\n\t.text\n_start:\n\tld\tsp," + (adl ? "0FFF000h" : "stack_top") +
           "\n\tcall\t_main\ndone:\tjr\tdone\n\t.data\n\t.space\t400h\nstack_top:\n";
}

// The OrvoN's start-up for a program run outside ADL mode in bank `mb` (MB): started in ADL mode,
// bank 0 copied whole to the bank, the functions' code cleared where it was loaded, MB set and the
// copy entered; only the bank holds the code the processor runs. A start after a reset finds the
// code cleared and the copy made.
inline std::string OrvoNBankStartup(uint8_t mb) {
    char bank[16], base[16];
    std::snprintf(bank, sizeof bank, "0%02Xh", mb);
    std::snprintf(base, sizeof base, "0%02X0000h", mb);
    return std::string("\t.assume\tADL=1\n\t.global _start\n\t.extern _main, _framed, _codeend\n\t.text\n_start:\n"
                       "\tld\ta,(_framed)\n\tor\ta\n\tjr\tz,placed\n\tld\thl,0\n\tld\tde,") +
           base +
           "\n\tld\tbc,10000h\n\tldir\n"
           "\tld\thl,_codeend\n\tld\tde,_framed\n\tor\ta\n\tsbc\thl,de\n\tpush\thl\n\tpop\tbc\n\tdec\tbc\n"
           "\tld\thl,_framed\n\tld\tde,_framed+1\n\tld\t(hl),0\n\tldir\nplaced:\n\tld\ta," +
           bank +
           "\n\tld\tmb,a\n\tjp.sis\tinbank\n\t.assume\tADL=0\ninbank:\n\tld\tsp,stack_top\n\tcall\t_main\n"
           "done:\tjr\tdone\n\t.data\n\t.space\t400h\nstack_top:\n";
}

// The OrvoB's timer 0 counts 256 periods, again and again, and its interrupt takes the vector at
// 0F04h (I 0Fh, IL 0, the timer's 04h); a HALT waits for it, which it returns behind. For one
// interrupt only the routine stops the timer.
constexpr const char* kOrvoBStart = "\tld\ta,0Fh\n\tld\ti,a\n\txor\ta\n\tout0\t(33h),a\n\tout0\t(0Ch),a\n\tout0\t(0Eh),a\n"
                                    "\tld\ta,1\n\tout0\t(0Dh),a\n\tout0\t(0Fh),a\n\tld\ta,11h\n\tout0\t(10h),a\n\tei\n";
constexpr const char* kOrvoBTimerOff = "\txor\ta\n\tout0\t(10h),a\n";
constexpr const char* kOrvoBVectors = "\t.global\t_isr\n\t.define\tvtab, org = 0F00h\n\t.section\tvtab\n\t.word\t0,0,_isr\n";
// The OrvoN enters the routine by hand: the return address pushed, a jump.
constexpr const char* kOrvoNEntry = "\tld\thl,_resume\n\tpush\thl\n\tjp\t_isr\n";

// An interrupt that comes right before main's line 14, so that the program goes on at the line's
// very start. On the OrvoB timer 0 counts one period with interrupts off and is stopped once its
// flag shows: its one request is held until the ei that ends line 13 takes it. The OrvoN enters
// the routine by hand there.
constexpr const char* kOrvoBRequestHeld =
    "\tld\ta,0Fh\n\tld\ti,a\n\txor\ta\n\tout0\t(33h),a\n\tout0\t(0Dh),a\n"
    "\tld\ta,1\n\tout0\t(0Ch),a\n\tld\ta,11h\n\tout0\t(10h),a\n"
    "held:\n\tin0\ta,(10h)\n\tand\t40h\n\tjr\tz,held\n\txor\ta\n\tout0\t(10h),a\n";
constexpr const char* kOrvoBTakeHeld = "\tei\n";
constexpr const char* kOrvoNEntryAtBack = "\tld\thl,_back\n\tpush\thl\n\tjp\t_isr\n";

// The Velk's and the VelkPlus's prog.s: frames in the register file (rr14 the frame pointer), the
// routine at source 0's vector, whose request main raises on every round of its wait. With
// `raiseAfterFramed` interrupts are on from main's start and main raises one right behind its call
// of framed, on the call's line: the interrupt comes while a step goes on to main's next line.
inline std::string VelkModule(const std::string& n, bool raiseAfterFramed = false) {
    const std::string raise = raiseAfterFramed ? "\tld\t0FAh,#01h\n" : "";
    return Module("\t.vector irq0 = _isr\n",
                  {{"framed",
                    kShortFunction,
                    {{3, "\tpush\tr15\n\tld\tr15,spl\n"}, {4, "\tld\t_g+1,#5\n"}, {5, "\tld\tspl,r15\n\tpop\tr15\n\tret\n"}}},
                   {"bare", kVoidFunction, {{6, "\tnop\n"}, {7, "\tld\t_g+1,#2\n"}, {8, "\tret\n"}}},
                   {"isr", kVoidFunction, {{9, "\tnop\n"}, {10, "\tinc\t_n+1\n"}, {11, "\tiret\n"}}},
                   {"main",
                    kIntFunction,
                    {{12, raiseAfterFramed ? "\tld\t0FBh,#81h\n" : "\tnop\n"},
                     {13, "\tld\tr0,#0\n\tld\tr1,#5\n\tpush\tr1\n\tpush\tr0\n\tcall\t_framed\n" + raise +
                              "\tpop\tr0\n\tpop\tr0\n"},
                     {14, "_back:\n\tcall\t_bare\n"},
                     {15, "\tld\t_g+1,#0\n"},
                     {16, "\tld\t0FBh,#81h\n"},
                     {17, "wait:\n\tld\t0FAh,#01h\n_resume:\n\tnop\n\tcp\t_n+1,#" + n + "\n\tjr\tc,wait\n"},
                     {18, "\tld\t_g+1,#9\n"},
                     {19, "\tret\n"}}}},
                  "\t.sect\t\"rdata\"\n_g:\t.byte\t0,0\n_n:\t.byte\t0,0\n");
}

}  // namespace stepoutprog
