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
// (0: bank 0, where the program is loaded; else the start-up copies it there and enters it).
struct CMode {
    int slot;
    bool adl;
    uint8_t mb = 0;
};

// Frame offsets of the generated functions, from the frame pointer.
inline constexpr int kOffsetX = -2, kOffsetY = -4, kOffsetBlockX = -6;
inline int OffsetA(const CMode& m) { return 2 * m.slot; }
inline int OffsetB(const CMode& m) { return 3 * m.slot; }

inline constexpr const char* kCodeSection = "ccode";

class CProgram {
public:
    CProgram(const CMode& mode, int depth) : mode_(mode), depth_(depth) { Generate(); }

    const std::string& Source() const { return source_; }
    const std::string& Module() const { return module_; }
    std::string Startup() const {
        std::string t = Assume();
        t += "\t.global _start, _main, _asmr, __ihelp\n\t.text\n_start:\n";
        if (mode_.mb != 0) {
            // Started in ADL mode: bank 0 is copied whole to the bank, MB set, and the copy entered
            // with ADL mode off. Bank 0 keeps the program as loaded, untouched by the run.
            char bank[16], base[16];
            std::snprintf(bank, sizeof bank, "0%02Xh", mode_.mb);
            std::snprintf(base, sizeof base, "0%02X0000h", mode_.mb);
            t = std::string("\t.assume\tADL=1\n\t.global _start, _main, _asmr, __ihelp\n\t.text\n_start:\n") +
                "\tld\thl,0\n\tld\tde," + base + "\n\tld\tbc,10000h\n\tldir\n\tld\ta," + bank +
                "\n\tld\tmb,a\n\tjp.sis\tinbank\n\t.assume\tADL=0\ninbank:\n";
        }
        // In ADL mode the stack lies where the chip's RAM is, above the 16-bit addresses.
        t += mode_.adl ? "\tld\tsp,0FFF000h\n" : "\tld\tsp,stack_top\n";
        t += "\tcall\t_main\ndone:\tjr\tdone\n";
        t += "_asmr:\n\tld\tb,3\naloop:\tdjnz\taloop\n\tret\n";
        // The helper returns behind the two bytes that follow its call.
        t += "\t.sect\t\".lhf\"\n__ihelp:\n\tpop\thl\n\tinc\thl\n\tinc\thl\n\tjp\t(hl)\n";
        t += "\t.data\n\t.space\t400h\nstack_top:\n";
        return t;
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
    void Call(const std::string& name, int a, int b) {
        module_ += "\tld\thl," + Hex(b) + "\n\tpush\thl\n\tld\thl," + Hex(a) + "\n\tpush\thl\n\tcall\t_" + name +
                   "\n\tpop\thl\n\tpop\thl\n";
    }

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

            module_ += "\t.sym\t_" + name + ", _" + name + ", 35, 2, 0\n\t.global\t_" + name + "\n";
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
                Call("f" + Num(k + 1), ArgA(k + 1), ArgB(k + 1));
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
        module_ += "\t.sym\t_main, _main, 36, 2, 0\n\t.global\t_main\n\t.func\t" + Num(main_.open) + "\n_main:\n";
        At(main_.open);
        module_ += "\tpush\tix\n\tld\tix,0\n\tadd\tix,sp\n";
        At(main_.callChain);
        Call("f1", ArgA(1), ArgB(1));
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
