// A generator of C-style debug programs as the C compiler writes them for the OrvoN (ADL mode on
// and off) and the OrvoB: a C source ("prog.c") and its module (".file", functions with frames,
// parameters, locals, a nested block whose x shadows the function's, a static in the block, line
// records), a start-up module, an assembly routine and a C function built without debug records.
// main calls a chain of functions `depth` deep (f1 calls f2 ... calls f<depth>), then a helper
// with two inline bytes, the assembly routine and the function without lines.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "orvob_bank_call.h"

namespace cmdtest {

// The C source's lines of one function fk.
struct CFunctionLines {
    int open = 0;   // "short fk(short a, short b) {": the prologue
    int x = 0;      // "short x = ...;"
    int y = 0;      // "short y = ...;"
    int bx = 0;     // the block's own "short x = ...;"
    int t = 0;      // "t = x;" (t a static of the block)
    int call = 0;   // the call of the next function, or in the last "g = t;"
    int ret = 0;    // "return x;", after the block
    int close = 0;  // "}"
    // The lines in the block, whose x is the block's.
    bool InBlock(int line) const { return line == bx || line == t || line == call; }
};

struct CMainLines {
    int open = 0, callChain = 0, helper = 0, asmRoutine = 0, noLines = 0, assign = 0, close = 0;
};

// How a chip mode's frames and code look: the bytes of a saved frame pointer, return address and
// pushed argument, whether the code is ADL code, and for code outside ADL mode the bank MB selects
// (0: bank 0, where the program is loaded; else the start-up copies it there, clears the C code
// bank 0 keeps and enters the copy). On the OrvoB, bbr not 0: the C code is linked at 8000h, in
// the bank area CBAR C8h makes; the start-up copies it into two banks (physical 18000h and
// 19000h), clears it where it was loaded and runs main (in common area 0) with BBR selecting one
// of them, its frames and data in common area 1 (CBR 20h: F7xxh lies at 2F7xxh). codeAt not 0:
// the C code is linked there (above the chip's ROM range); with mb not 0 too, the code runs there
// with ADL mode off, its start-up entering it from ADL code at 0, and nothing is copied.
// bankFrom not 0 (OrvoB): the linker banks the functions from f<bankFrom> on ("bankarea", "bank"),
// their image at bankImage (0: where the linker chooses); the start-up sets BBR from the link, and
// bbr is then the test's copy of it. vector: linked with -v, a call into the bank goes through the
// bank-call routine at 38h.
struct CMode {
    int slot;
    bool adl;
    uint8_t mb = 0;
    uint8_t bbr = 0;
    uint32_t codeAt = 0;
    int bankFrom = 0;
    uint32_t bankImage = 0;
    bool vector = false;
};

// The OrvoB bank mode's MMU: the bank area from 8000h, common area 1 from C000h at CBR's base.
inline constexpr uint32_t kBankAreaStart = 0x8000, kCommonAreaStart = 0xC000;
inline constexpr uint32_t kCommonBase = 0x20;
inline constexpr uint32_t kOrvoBPage = 0x1000;
inline constexpr uint32_t kOrvoBPhysicalSize = 0x100000;

// Where the simulator holds the program's address once the start-up has placed the program.
inline uint32_t ProgramInMemory(const CMode& m, uint32_t address) {
    if (m.bbr != 0) {
        if (address < kBankAreaStart) return address;
        return ((address < kCommonAreaStart ? m.bbr : kCommonBase) * kOrvoBPage + address) % kOrvoBPhysicalSize;
    }
    return m.adl || m.mb == 0 ? address : (uint32_t{m.mb} << 16) | (address & 0xFFFF);
}

// Frame offsets of the generated functions, from the frame pointer.
inline constexpr int kOffsetX = -2, kOffsetY = -4, kOffsetBlockX = -6;
inline int OffsetA(const CMode& m) { return 2 * m.slot; }
inline int OffsetB(const CMode& m) { return 3 * m.slot; }

inline constexpr const char* kCodeSection = "ccode";
inline constexpr const char* kBankSection = "cbank";

class CProgram {
public:
    CProgram(const CMode& mode, int depth) : mode_(mode), depth_(depth) { Generate(); }

    const std::string& Source() const { return source_; }
    const std::string& Module() const { return module_; }
    std::string Startup() const {
        if (mode_.bankFrom != 0) return LinkerBankedStartup();
        if (mode_.mb != 0 && mode_.codeAt != 0) return FarStartup();
        std::string t = Assume();
        t += "\t.global _start, _main, _asmr, __ihelp\n\t.text\n_start:\n";
        if (mode_.mb != 0) {
            // Started in ADL mode: bank 0 is copied whole to the bank, the C code bank 0 keeps
            // (from f1 up to the module linked after it) cleared, MB set, and the copy entered with
            // ADL mode off. Only the bank holds the code the program runs; a start after a reset
            // finds the code cleared and the copy made.
            char bank[16], base[16];
            std::snprintf(bank, sizeof bank, "0%02Xh", mode_.mb);
            std::snprintf(base, sizeof base, "0%02X0000h", mode_.mb);
            t = std::string("\t.assume\tADL=1\n\t.global _start, _main, _asmr, __ihelp, _f1, _nolines\n\t.text\n"
                            "_start:\n\tld\ta,(_main)\n\tor\ta\n\tjr\tz,placed\n") +
                "\tld\thl,0\n\tld\tde," + base + "\n\tld\tbc,10000h\n\tldir\n" +
                "\tld\thl,_nolines\n\tld\tde,_f1\n\tor\ta\n\tsbc\thl,de\n\tpush\thl\n\tpop\tbc\n\tdec\tbc\n"
                "\tld\thl,_f1\n\tld\tde,_f1+1\n\tld\t(hl),0\n\tldir\nplaced:\n" +
                "\tld\ta," + bank + "\n\tld\tmb,a\n\tjp.sis\tinbank\n\t.assume\tADL=0\ninbank:\n";
        }
        if (mode_.bbr != 0) {
            // CBAR C8h; with BBR 0 the bank area is the loaded code, while CBR 0Ch and 0Dh bring
            // physical 18000h and 19000h to C000h for the copies. The loaded code is cleared (a
            // start after a reset finds it so, and the copies made).
            char bbr[16];
            std::snprintf(bbr, sizeof bbr, "0%02Xh", mode_.bbr);
            const std::string copy = "\tout0\t(38h),a\n\tld\thl,8000h\n\tld\tde,0C000h\n\tld\tbc,1000h\n\tldir\n";
            t += "\tld\ta,0C8h\n\tout0\t(3Ah),a\n\tld\ta,(_main)\n\tor\ta\n\tjr\tz,placed\n\tld\ta,0Ch\n" + copy +
                 "\tld\ta,0Dh\n" + copy + "\tld\thl,8000h\n\tld\tde,8001h\n\tld\tbc,0FFFh\n\tld\t(hl),0\n\tldir\n"
                 "placed:\n\tld\ta,20h\n\tout0\t(38h),a\n\tld\ta," +
                 bbr + "\n\tout0\t(39h),a\n";
        }
        // In ADL mode the stack lies where the chip's RAM is, above the 16-bit addresses.
        // The OrvoB bank mode's stack lies in common area 1.
        t += mode_.adl ? "\tld\tsp,0FFF000h\n" : mode_.bbr != 0 ? "\tld\tsp,0F800h\n" : "\tld\tsp,stack_top\n";
        t += "\tcall\t_main\ndone:\tjr\tdone\n";
        t += Routines();
        t += "\t.data\n\t.space\t400h\nstack_top:\n";
        return t;
    }
    // The linker commands: the C code's section (and for the OrvoB bank mode the data's) placed.
    std::string LinkCommands() const {
        std::string t = std::string("assign ") + kCodeSection + " ROM\nassign .lhf ROM\n";
        if (mode_.bankFrom != 0) {
            t += std::string(kOrvoBBankCallPlacement) + "assign " + kBankSection + " ROM\nassign .data ROM\nlocate .data 0D000h\n" +
                 "bankarea BA ROM %8000:%BFFF\nbank " + kBankSection + " BA";
            if (mode_.bankImage != 0) t += " %" + HexDigits(mode_.bankImage);
            t += std::string("\ndefine cbbr = (copy base of ") + kBankSection + " - base of " + kBankSection +
                 ") >> 12 & 0FFh\n";
            if (mode_.vector) t += "bankvector 38h\n";
            return t;
        }
        if (mode_.mb != 0 && mode_.codeAt != 0) {
            // The helper, the data and the stack in the bank too: ADL mode off reaches no other.
            const uint32_t bank = mode_.codeAt & 0xFF0000u;
            return t + "assign .data ROM\nlocate " + kCodeSection + " 0" + HexDigits(mode_.codeAt) + "h\nlocate .lhf 0" +
                   HexDigits(bank + 0x8000) + "h\nlocate .data 0" + HexDigits(bank + 0xA000) + "h\n";
        }
        if (mode_.bbr != 0) t += std::string("locate ") + kCodeSection + " 8000h\nassign .data ROM\nlocate .data 0D000h\n";
        if (mode_.codeAt != 0) {
            char at[32];
            std::snprintf(at, sizeof at, " 0%Xh\n", static_cast<unsigned>(mode_.codeAt));
            t += std::string("locate ") + kCodeSection + at;
        }
        return t;
    }
    // The options the link needs: -r where 16-bit fields hold addresses above 64 KB (their low 16
    // bits), -v for calls through the bank vector.
    std::string LinkOptions() const {
        if (mode_.bankFrom != 0) return mode_.vector ? "-v" : "";
        return mode_.mb != 0 && mode_.codeAt != 0 ? "-r" : "";
    }
    // A C function built without debug records: a frame of its own, no lines.
    std::string NoLinesModule() const {
        return Assume() + "\t.global _nolines\n\t.sect\t\"" + kCodeSection +
               "\"\n_nolines:\n\tpush\tix\n\tld\tix,0\n\tadd\tix,sp\n\tld\thl,7\n\tld\tsp,ix\n\tpop\tix\n\tret\n";
    }
    // Code of another module, linked in front of the C module in its section.
    std::string OtherModule() const {
        return Assume() + "\t.global _other\n\t.sect\t\"" + kCodeSection + "\"\n_other:\n\tnop\n\tnop\n\tret\n";
    }

    int Depth() const { return depth_; }
    const CFunctionLines& F(int k) const { return functions_[static_cast<size_t>(k - 1)]; }
    const CMainLines& Main() const { return main_; }
    // The function (1..depth, 0 for main) whose lines hold `line`; -1 for none.
    int FunctionOfLine(int line) const {
        if (line >= main_.open && line <= main_.close) return 0;
        for (int k = 1; k <= depth_; ++k)
            if (line >= F(k).open && line <= F(k).close) return k;
        return -1;
    }
    // The values fk's frame holds once assigned, and its arguments.
    static int16_t ValueX(int k) { return static_cast<int16_t>(0x0101 * k + 0x1000); }
    static int16_t ValueY(int k) { return static_cast<int16_t>(0x0101 * k + 0x2000); }
    static int16_t ValueBlockX(int k) { return static_cast<int16_t>(0x0101 * k + 0x3000); }
    static int16_t ArgA(int k) { return static_cast<int16_t>(0x0A01 + 0x100 * k); }
    static int16_t ArgB(int k) { return static_cast<int16_t>(0x0A02 + 0x100 * k); }

    // Every line with code in the order a run from main's start meets them.
    std::vector<int> ExecutedLines() const {
        std::vector<int> lines{main_.open, main_.callChain};
        for (int k = 1; k <= depth_; ++k)
            for (int l : {F(k).open, F(k).x, F(k).y, F(k).bx, F(k).t, F(k).call}) lines.push_back(l);
        for (int k = depth_; k >= 1; --k)
            for (int l : {F(k).ret, F(k).close}) lines.push_back(l);
        for (int l : {main_.helper, main_.asmRoutine, main_.noLines, main_.assign, main_.close}) lines.push_back(l);
        return lines;
    }

private:
    std::string Assume() const { return mode_.adl ? "\t.assume\tADL=1\n" : ""; }
    static std::string HexDigits(uint32_t v) {
        char b[16];
        std::snprintf(b, sizeof b, "%X", static_cast<unsigned>(v));
        return b;
    }
    // The routines main calls besides the C functions.
    static std::string Routines() {
        return "_asmr:\n\tld\tb,3\naloop:\tdjnz\taloop\n\tret\n"
               // The helper returns behind the two bytes that follow its call.
               "\t.sect\t\".lhf\"\n__ihelp:\n\tpop\thl\n\tinc\thl\n\tinc\thl\n\tjp\t(hl)\n";
    }
    // The OrvoB program whose bank the linker places: CBAR C8h, common area 1 at CBR 20h (frames
    // and data at 2Cxxxh), BBR the bank's by the link; main in common area 0.
    std::string LinkerBankedStartup() const {
        return std::string("\t.global _start, _main, _asmr, __ihelp\n\t.extern cbbr\n"
                           "\t.define boot, org = 0\n\t.section boot\n\tjp\t_start\n\t.text\n_start:\n"
                           "\tld\ta,0C8h\n\tout0\t(3Ah),a\n\tld\ta,20h\n\tout0\t(38h),a\n\tld\ta,cbbr\n\tout0\t(39h),a\n"
                           "\tld\thl,fstack\n\tld\t(fcsp),hl\n\tld\tsp,0F800h\n\tcall\t_main\ndone:\tjr\tdone\n") +
               Routines() + kOrvoBBankCallRoutine;
    }
    // The OrvoN program linked in a bank above 64 KB: ADL code at 0 sets MB and enters the bank with
    // ADL mode off, where the rest of the start-up lies.
    std::string FarStartup() const {
        char bank[16];
        std::snprintf(bank, sizeof bank, "0%02Xh", mode_.mb);
        return std::string("\t.assume\tADL=1\n\t.global _start, _main, _asmr, __ihelp\n\t.text\n_start:\n\tld\ta,") +
               bank + "\n\tld\tmb,a\n\tjp.sis\tinbank\n\t.assume\tADL=0\n\t.sect\t\"" + kCodeSection +
               "\"\ninbank:\n\tld\tsp,stack_top\n\tcall\t_main\ndone:\tjr\tdone\n" + Routines() +
               "\t.data\n\t.space\t400h\nstack_top:\n";
    }
    int Line(const std::string& text) {
        source_ += text + "\n";
        return ++lines_;
    }
    static std::string Hex(int v) {
        char b[16];
        std::snprintf(b, sizeof b, "0%Xh", static_cast<unsigned>(static_cast<uint16_t>(v)));
        return b;
    }
    static std::string Num(int v) { return std::to_string(v); }
    void Sym(const std::string& name, const std::string& value, int cls) {
        module_ += "\t.sym\t_" + name + ", " + value + ", 3, " + Num(cls) + ", 16\n";
    }
    void At(int line) { module_ += "\t.line\t" + Num(line) + "\n"; }
    void Store(int offset) {
        module_ += "\tld\t(ix" + Num(offset) + "),l\n\tld\t(ix" + Num(offset + 1) + "),h\n";
    }
    void Prologue() {
        module_ += "\tpush\tix\n\tld\tix,0\n\tadd\tix,sp\n\tld\thl,-6\n\tadd\thl,sp\n\tld\tsp,hl\n";
    }
    void Epilogue() { module_ += "\tld\tsp,ix\n\tpop\tix\n\tret\n"; }
    // A call with two arguments, pushed last first and popped after.
    // A call from outside the bank into it comes with the nop the linker's -v turns into the bank
    // vector's call.
    void Call(const std::string& name, int a, int b, bool intoBank = false) {
        module_ += "\tld\thl," + Hex(b) + "\n\tpush\thl\n\tld\thl," + Hex(a) + "\n\tpush\thl\n" +
                   (intoBank ? "\tnop\n" : "") + "\tcall\t_" + name + "\n\tpop\thl\n\tpop\thl\n";
    }
    bool Banked(int k) const { return mode_.bankFrom != 0 && k >= mode_.bankFrom; }
    std::string SectionOf(int k) const { return std::string("\t.sect\t\"") + (Banked(k) ? kBankSection : kCodeSection) + "\"\n"; }

    void Generate() {
        module_ = Assume() + "\t.file\t\"prog.c\"\n\t.global\t_asmr, __ihelp, _nolines\n\t.sect\t\"" +
                  kCodeSection + "\"\n";
        Line("/* prog.c */");
        Line("short g;");
        // In ADL mode a store of HL writes three bytes: each variable keeps a third byte for it.
        const std::string word = mode_.adl ? "\t.word\t0\n\t.byte\t0\n" : "\t.word\t0\n";
        std::string data = "\t.data\n\t.sym\t_g, _g, 3, 2, 16\n\t.global\t_g\n_g:" + word;
        for (int k = 1; k <= depth_; ++k) {
            CFunctionLines f;
            const std::string name = "f" + Num(k);
            f.open = Line("short " + name + "(short a, short b) {");
            f.x = Line("    short x = " + Num(ValueX(k)) + ";");
            f.y = Line("    short y = " + Num(ValueY(k)) + ";");
            const int blockOpen = Line("    {");
            f.bx = Line("        short x = " + Num(ValueBlockX(k)) + ";");
            Line("        static short t;");
            f.t = Line("        t = x;");
            f.call = Line(k < depth_ ? "        f" + Num(k + 1) + "(" + Num(ArgA(k + 1)) + ", " + Num(ArgB(k + 1)) + ");"
                                     : std::string("        g = t;"));
            const int blockClose = Line("    }");
            f.ret = Line("    return x;");
            f.close = Line("}");
            functions_.push_back(f);

            module_ += SectionOf(k) + "\t.sym\t_" + name + ", _" + name + ", 35, 2, 0\n\t.global\t_" + name + "\n";
            module_ += "\t.func\t" + Num(f.open) + "\n";
            Sym("a", Num(OffsetA(mode_)), 9);
            Sym("b", Num(OffsetB(mode_)), 9);
            Sym("x", Num(kOffsetX), 1);
            Sym("y", Num(kOffsetY), 1);
            module_ += "_" + name + ":\n";
            At(f.open);
            Prologue();
            At(f.x);
            module_ += "\tld\thl," + Hex(ValueX(k)) + "\n";
            Store(kOffsetX);
            At(f.y);
            module_ += "\tld\thl," + Hex(ValueY(k)) + "\n";
            Store(kOffsetY);
            module_ += "\t.block\t" + Num(blockOpen) + "\n";
            Sym("x", Num(kOffsetBlockX), 1);
            Sym("t", "_t_" + Num(k), 3);
            At(f.bx);
            module_ += "\tld\thl," + Hex(ValueBlockX(k)) + "\n";
            Store(kOffsetBlockX);
            At(f.t);
            module_ += "\tld\t(_t_" + Num(k) + "),hl\n";
            At(f.call);
            if (k < depth_)
                Call("f" + Num(k + 1), ArgA(k + 1), ArgB(k + 1), Banked(k + 1) && !Banked(k));
            else
                module_ += "\tld\thl,(_t_" + Num(k) + ")\n\tld\t(_g),hl\n";
            module_ += "\t.endblock\t" + Num(blockClose) + "\n";
            At(f.ret);
            module_ += "\tld\tl,(ix" + Num(kOffsetX) + ")\n\tld\th,(ix" + Num(kOffsetX + 1) + ")\n";
            At(f.close);
            Epilogue();
            module_ += "\t.endfunc\t" + Num(f.close) + "\n";
            data += "\t.global\t_t_" + Num(k) + "\n_t_" + Num(k) + ":" + word;
        }
        main_.open = Line("int main(void) {");
        main_.callChain = Line("    f1(" + Num(ArgA(1)) + ", " + Num(ArgB(1)) + ");");
        main_.helper = Line("    helper();");
        main_.asmRoutine = Line("    asmr();");
        main_.noLines = Line("    nolines();");
        main_.assign = Line("    g = 1;");
        main_.close = Line("}");
        module_ += SectionOf(0) + "\t.sym\t_main, _main, 36, 2, 0\n\t.global\t_main\n\t.func\t" + Num(main_.open) +
                   "\n_main:\n";
        At(main_.open);
        module_ += "\tpush\tix\n\tld\tix,0\n\tadd\tix,sp\n";
        At(main_.callChain);
        Call("f1", ArgA(1), ArgB(1), Banked(1));
        At(main_.helper);
        module_ += "\tcall\t__ihelp\n\t.byte\t1, 2\n";
        At(main_.asmRoutine);
        module_ += "\tcall\t_asmr\n";
        At(main_.noLines);
        module_ += "\tcall\t_nolines\n";
        At(main_.assign);
        module_ += "\tld\thl,1\n\tld\t(_g),hl\n";
        At(main_.close);
        module_ += "\tpop\tix\n\tret\n\t.endfunc\t" + Num(main_.close) + "\n";
        module_ += data;
    }

    CMode mode_;
    int depth_;
    int lines_ = 0;
    std::string source_, module_;
    std::vector<CFunctionLines> functions_;
    CMainLines main_;
};

}  // namespace cmdtest
