// A generator of C-style debug programs as the C compiler writes them for the Velk and the
// VelkPlus, with each memory model and frame choice of the Velk C settings page: frames in the
// register file (either small model, "-Ms" or "-MS"), static frames at symbols named after each
// function (a small model with "-static"), and, without a small model, frames in data memory.
// main calls f1, f1 calls f2 ... f<depth>; fk has a parameter a, a local x and a nested block
// whose x shadows it, with a static t.
// A dynamic frame's pointer is working register pair 14-15 of ".worksec"; a frame holds the
// caller's frame pointer (one register in the register file, else two bytes), the return address
// and the arguments above it, the locals below. A static frame lies at .P_fk (parameters) and
// .L_fk (locals); its function ends in a lone return. The start-up module, another module and
// the link commands that place the working registers and the data go with it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace cmdtest {

struct VelkCLines {
    int open = 0, x = 0, bx = 0, t = 0, call = 0, close = 0;
    // The lines in the block, whose x is the block's.
    bool InBlock(int line) const { return line == bx || line == t || line == call; }
};
enum class VelkFrameKind { Register, Memory, Static };
inline constexpr uint32_t kVelkWork = 0xC0, kVelkGlobals = 0x20;
inline constexpr int kVelkOffsetX = -2, kVelkOffsetBlockX = -4;
// In a static frame: the argument at the start of .P_fk, x and the block's x in .L_fk.
inline constexpr int kVelkStaticX = 0, kVelkStaticBlockX = 2;
// The argument lies above the saved frame pointer (one register in the register file, else two
// bytes) and the return address; in a static frame it starts its frame.
inline int VelkOffsetA(VelkFrameKind kind) {
    return kind == VelkFrameKind::Register ? 3 : kind == VelkFrameKind::Memory ? 4 : 0;
}
inline int VelkOffsetX(VelkFrameKind kind, bool inBlock) {
    if (kind == VelkFrameKind::Static) return inBlock ? kVelkStaticBlockX : kVelkStaticX;
    return inBlock ? kVelkOffsetBlockX : kVelkOffsetX;
}

inline std::string VelkByte(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "0%02Xh", v & 0xFF);
    return b;
}

struct VelkCProgram {
    std::string source, module;
    std::vector<VelkCLines> f;  // f[0] is main (its x and call: the call of f1)
    static int16_t ValueX(int k) { return static_cast<int16_t>(0x0101 * k + 0x1000); }
    static int16_t ValueBlockX(int k) { return static_cast<int16_t>(0x0101 * k + 0x3000); }
    static int16_t ArgA(int k) { return static_cast<int16_t>(0x0A01 + 0x100 * k); }
    static std::string Params(int k) { return ".P_f" + std::to_string(k); }
    static std::string Locals(int k) { return ".L_f" + std::to_string(k); }

    VelkCProgram(int depth, VelkFrameKind kind) {
        const bool inRegisters = kind != VelkFrameKind::Memory;
        const bool statics = kind == VelkFrameKind::Static;
        int lines = 0;
        auto line = [&](const std::string& t) {
            source += t + "\n";
            return ++lines;
        };
        line("/* prog.c */");
        line("short g;");
        module = "\t.file\t\"prog.c\"\n\t.text\n";
        // Two bytes of fk's frame to or from r0 and r1: a static frame's by address, in the
        // register file by index, in data memory through rr12.
        auto slot = [&](int k, int offset, bool toFrame) {
            if (statics || inRegisters) {
                const std::string a = statics ? Locals(k) + "+" + std::to_string(offset) : VelkByte(offset) + "(r15)";
                const std::string b = statics ? Locals(k) + "+" + std::to_string(offset + 1) : VelkByte(offset + 1) + "(r15)";
                module += toFrame ? "\tld\t" + a + ",r0\n\tld\t" + b + ",r1\n" : "\tld\tr0," + a + "\n\tld\tr1," + b + "\n";
                return;
            }
            module += "\tld\tr12,r14\n\tld\tr13,r15\n\tadd\tr13,#" + VelkByte(offset) + "\n\tadc\tr12,#" +
                      VelkByte(offset >> 8) + "\n";
            module += toFrame ? "\tlde\t@rr12,r0\n\tincw\trr12\n\tlde\t@rr12,r1\n"
                              : "\tlde\tr0,@rr12\n\tincw\trr12\n\tlde\tr1,@rr12\n";
        };
        auto store = [&](int k, int v, int offset) {
            module += "\tld\tr0,#" + VelkByte(v >> 8) + "\n\tld\tr1,#" + VelkByte(v) + "\n";
            slot(k, offset, true);
        };
        // The frame: the caller's frame pointer saved, rr14 at the stack pointer, `locals` bytes.
        auto prologue = [&](int locals) {
            if (statics) return;
            if (inRegisters) {
                module += "\tpush\tr15\n\tld\tr15,spl\n";
                if (locals) module += "\tsub\tspl,#" + std::to_string(locals) + "\n";
                return;
            }
            module += "\tpush\tr15\n\tpush\tr14\n\tld\tr14,sph\n\tld\tr15,spl\n";
            if (locals) module += "\tsub\tspl,#" + std::to_string(locals) + "\n\tsbc\tsph,#0\n";
        };
        auto epilogue = [&] {
            if (statics)
                module += "\tret\n";
            else
                module += inRegisters ? "\tld\tspl,r15\n\tpop\tr15\n\tret\n"
                                      : "\tld\tsph,r14\n\tld\tspl,r15\n\tpop\tr14\n\tpop\tr15\n\tret\n";
        };
        // A static frame's argument is stored into the callee's parameters, a dynamic one pushed.
        auto call = [&](int k) {
            const int a = ArgA(k);
            module += "\tld\tr0,#" + VelkByte(a >> 8) + "\n\tld\tr1,#" + VelkByte(a) + "\n";
            if (statics)
                module += "\tld\t" + Params(k) + ",r0\n\tld\t" + Params(k) + "+1,r1\n\tcall\t_f" + std::to_string(k) + "\n";
            else
                module += "\tpush\tr1\n\tpush\tr0\n\tcall\t_f" + std::to_string(k) + "\n\tpop\tr0\n\tpop\tr0\n";
        };
        f.resize(static_cast<size_t>(depth) + 1);
        std::string data;
        for (int k = 1; k <= depth; ++k) {
            VelkCLines& l = f[static_cast<size_t>(k)];
            const std::string name = "f" + std::to_string(k);
            l.open = line("short " + name + "(short a) {");
            l.x = line("    short x = " + std::to_string(ValueX(k)) + ";");
            const int blockOpen = line("    {");
            l.bx = line("        short x = " + std::to_string(ValueBlockX(k)) + ";");
            line("        static short t;");
            l.t = line("        t = x;");
            l.call = line(k < depth ? "        f" + std::to_string(k + 1) + "(" + std::to_string(ArgA(k + 1)) + ");"
                                    : std::string("        g = t;"));
            const int blockClose = line("    }");
            l.close = line("}");
            const std::string t = "_t_" + std::to_string(k);
            module += "\t.sym\t_" + name + ", _" + name + ", 35, 2, 0\n\t.global\t_" + name + "\n\t.func\t" +
                      std::to_string(l.open) + "\n\t.sym\t_a, " + std::to_string(VelkOffsetA(kind)) +
                      ", 3, 9, 16\n\t.sym\t_x, " + std::to_string(VelkOffsetX(kind, false)) + ", 3, 1, 16\n_" + name +
                      ":\n";
            module += "\t.line\t" + std::to_string(l.open) + "\n";
            prologue(4);
            if (statics) module += "\tnop\n";  // the entry line has code of its own
            module += "\t.line\t" + std::to_string(l.x) + "\n";
            store(k, ValueX(k), VelkOffsetX(kind, false));
            module += "\t.block\t" + std::to_string(blockOpen) + "\n\t.sym\t_x, " +
                      std::to_string(VelkOffsetX(kind, true)) + ", 3, 1, 16\n\t.sym\t_t, " + t + ", 3, 3, 16\n";
            module += "\t.line\t" + std::to_string(l.bx) + "\n";
            store(k, ValueBlockX(k), VelkOffsetX(kind, true));
            module += "\t.line\t" + std::to_string(l.t) + "\n";
            slot(k, VelkOffsetX(kind, true), false);
            module += "\tld\t" + t + ",r0\n\tld\t" + t + "+1,r1\n";
            module += "\t.line\t" + std::to_string(l.call) + "\n";
            if (k < depth)
                call(k + 1);
            else
                module += "\tld\tr0," + t + "\n\tld\tr1," + t + "+1\n\tld\t_g,r0\n\tld\t_g+1,r1\n";
            module += "\t.endblock\t" + std::to_string(blockClose) + "\n";
            data += "\t.global\t" + t + "\n" + t + ":\t.byte\t0,0\n";
            if (statics)
                data += "\t.global\t" + Params(k) + ", " + Locals(k) + "\n" + Params(k) + ":\t.byte\t0,0\n" + Locals(k) +
                        ":\t.byte\t0,0,0,0\n";
            module += "\t.line\t" + std::to_string(l.close) + "\n";
            epilogue();
            module += "\t.endfunc\t" + std::to_string(l.close) + "\n";
        }
        VelkCLines& m = f[0];
        m.open = line("int main(void) {");
        m.call = line("    f1(" + std::to_string(ArgA(1)) + ");");
        m.close = line("}");
        module += "\t.sym\t_main, _main, 36, 2, 0\n\t.global\t_main\n\t.func\t" + std::to_string(m.open) +
                  "\n_main:\n\t.line\t" + std::to_string(m.open) + "\n";
        prologue(0);
        if (statics) module += "\tnop\n";
        module += "\t.line\t" + std::to_string(m.call) + "\n";
        call(1);
        module += "\t.line\t" + std::to_string(m.close) + "\n";
        epilogue();
        module += "\t.endfunc\t" + std::to_string(m.close) + "\n";
        module += "\t.sect\t\"rdata\"\n\t.sym\t_g, _g, 3, 2, 16\n\t.global\t_g\n_g:\t.byte\t0,0\n" + data;
    }
    // Every line with code in the order a run meets them.
    std::vector<int> ExecutedLines() const {
        std::vector<int> out{f[0].open, f[0].call};
        const int depth = static_cast<int>(f.size()) - 1;
        for (int k = 1; k <= depth; ++k)
            for (int l : {f[static_cast<size_t>(k)].open, f[static_cast<size_t>(k)].x, f[static_cast<size_t>(k)].bx,
                          f[static_cast<size_t>(k)].t, f[static_cast<size_t>(k)].call})
                out.push_back(l);
        for (int k = depth; k >= 1; --k) out.push_back(f[static_cast<size_t>(k)].close);
        out.push_back(f[0].close);
        return out;
    }
    // The function (0 main) whose lines hold `line`.
    int FunctionOfLine(int line) const {
        for (size_t k = 0; k < f.size(); ++k)
            if (line >= f[k].open && line <= f[k].close) return static_cast<int>(k);
        return -1;
    }
};

// The start-up module: the working registers at kVelkWork, the stack set up by `stack`, main
// called with a frame pointer of 0.
inline std::string VelkStartup(const std::string& stack) {
    return "\t.global start\n\t.extern _main\n\t.vector reset = start\n\t.text\nstart:\n\tsrp\t#" + VelkByte(kVelkWork) +
           "\n\t" + stack +
           "\n\tclr\tr14\n\tclr\tr15\n\tcall\t_main\ndone:\tjr\tdone\n"
           "\t.sect\t\".worksec\"\n\t.byte\t0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
}
inline constexpr const char* kVelkOtherModule = "\t.global\t_other\n\t.text\n_other:\n\tnop\n\tnop\n\tret\n";

}  // namespace cmdtest
