// Frame overlays on generated call graphs, on every processor name whose
// objects carry call pairs: chains, fans, diamonds and random graphs, across
// modules and library members, with unreached frames, frames of several
// sizes, aligned or not, in two spaces, and names that differ only in case.
// Each link is read back from its map and symbol file: no two frames one of
// which can call the other share a unit, frames of equal depth in one space
// share one base, and the map's section lines, its Segment lines and the
// symbol file agree on where every frame lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

#include "qlinkrun.h"

namespace {

using namespace qlinktest;

struct Chip {
    const char* processor;
    const char* spaces[2];    // the frames' two spaces, as `.frame` names them
    const char* prefixes[2];  // of a frame's section name in each (DalenA's carry the bank)
    std::uint32_t low[2], high[2];  // each space's default range
    const char* commands;     // the command file's lines besides the objects
};
const Chip kChips[] = {
    {"-pVelk", {"rdata", "xdata"}, {".", "."}, {0x10, 0x8000}, {0xFB, 0x8FFF}, ""},
    {"-pVelkRa", {"rdata", "xdata"}, {".", "."}, {0x10, 0x8000}, {0xFB, 0x8FFF}, ""},
    {"-pVelkRe", {"rdata", "xdata"}, {".", "."}, {0x10, 0x8000}, {0xFB, 0x8FFF}, ""},
    {"-pDalenA", {"ram0", "ram1"}, {".0", ".1"}, {0, 0x100}, {0xFF, 0x1FF}, "range ROM %0,%1000\n"},
    {"-pMirrix", {"ram0", "ram1"}, {".0", ".1"}, {0, 0x100}, {0xFF, 0x1FF}, "range ROM %0,%1000\n"},
};

struct Function {
    std::string name;
    unsigned size = 1;   // units of its frame
    unsigned align = 0;  // 0: none
    int space = 0;       // 0 or 1: the chip's spaces
    int module = 0;      // the module that defines it
    std::vector<int> calls;
};

// A program: functions[0] is main. Modules from `libraryFrom` on go into a
// library.
struct Program {
    std::string what;
    std::vector<Function> functions;
    int modules = 1;
    int libraryFrom = -1;
};

void PrintTo(const Chip& chip, std::ostream* out) { *out << chip.processor; }

std::string sectionName(const Chip& chip, const Function& f) { return std::string(chip.prefixes[f.space]) + "_" + f.name; }

// The global label at the start of function i's frame.
std::string frameLabel(std::size_t i) { return "fr" + std::to_string(i); }

// The marker function i writes into unit k of its frame.
unsigned marker(std::size_t i, unsigned k) { return static_cast<unsigned>((i * 10 + k + 1) & 0xFF); }

// Velk code that runs in the simulator's unattended mode (on the chip it
// runs there): from 20h it sets the stack and calls main, then jumps to 0 (passed). Each function writes
// its marker over its frame, calls its callees and checks the marker after
// every call; a broken marker jumps to 2 (failed).
std::string runnableCode(const Program& p, int module) {
    std::string s;
    if (module == 0) {
        s += "        .global fail\n        .sect \"start\"\n        ld sph,#0\n        ld spl,#7Fh\n"
             "        call fn0\n        jp 0\nfail:   jp 2\n";
    }
    s += "        .sect \"code\"\n";
    if (module != 0) s += "        .extern fail\n";
    for (std::size_t i = 0; i < p.functions.size(); ++i) {
        const Function& f = p.functions[i];
        if (f.module != module) continue;
        const std::string frame = frameLabel(i);
        auto unit = [&](unsigned k) { return frame + "+" + std::to_string(k) + ",#" + std::to_string(marker(i, k)) + "\n"; };
        s += "        .global fn" + std::to_string(i) + "\nfn" + std::to_string(i) + ":\n";
        for (unsigned k = 0; k < f.size; ++k) s += "        ld " + unit(k);
        for (int c : f.calls) {
            if (p.functions[static_cast<std::size_t>(c)].module != module) s += "        .extern fn" + std::to_string(c) + "\n";
            s += "        call fn" + std::to_string(c) + "\n";
            for (unsigned k = 0; k < f.size; ++k) s += "        cp " + unit(k) + "        jp nz,fail\n";
        }
        s += "        ret\n";
    }
    return s;
}

// The command lines that put the runnable code where the simulator starts,
// and the frames below the stack, which grows down from 7Fh.
const char* const kRunnableCommands = "assign start ROM\nlocate start %20\nlocate code %100\nrange RFILE %10:%6F\n";

// Each module's source: its frames, each with a global label and its calls
// (`.fcall` within the module, `.extern` of a frame in another), and its
// code: runnable, or only naming each callee in another module.
std::vector<std::string> sources(const Chip& chip, const Program& p, bool runnable) {
    std::vector<std::string> out(static_cast<std::size_t>(p.modules));
    for (std::size_t i = 0; i < p.functions.size(); ++i) {
        const Function& f = p.functions[i];
        std::string& s = out[static_cast<std::size_t>(f.module)];
        s += "        .frame " + f.name + ", " + sectionName(chip, f) + ", " + chip.spaces[f.space] + "\n";
        if (f.align) s += "        align " + std::to_string(f.align) + "\n";
        s += "        .global " + frameLabel(i) + "\n" + frameLabel(i) + ": ds " + std::to_string(f.size) + "\n";
        for (int c : f.calls) {
            const Function& callee = p.functions[static_cast<std::size_t>(c)];
            if (callee.module == f.module) s += "        .fcall ._" + callee.name + "\n";
            else s += "        .extern " + sectionName(chip, callee) + "\n";
        }
    }
    // The code of a call names the callee's label, which takes its library
    // member into the link.
    for (int m = 0; m < p.modules; ++m) {
        if (runnable) {
            out[static_cast<std::size_t>(m)] += runnableCode(p, m);
            continue;
        }
        std::string code;
        for (const Function& f : p.functions) {
            if (f.module != m) continue;
            for (int c : f.calls) {
                if (p.functions[static_cast<std::size_t>(c)].module == m) continue;
                const std::string label = frameLabel(static_cast<std::size_t>(c));
                code += "        .extern " + label + "\n        dw " + label + "\n";
            }
        }
        if (!code.empty()) out[static_cast<std::size_t>(m)] += "        .sect \"code\"\n" + code;
    }
    return out;
}

// Longest call depth from main (1), 0 for an unreached function.
std::vector<unsigned> depths(const Program& p) {
    std::vector<unsigned> d(p.functions.size(), 0);
    d[0] = 1;
    // Functions call only later ones in the generated programs, so one pass
    // in index order settles the longest paths.
    for (std::size_t i = 0; i < p.functions.size(); ++i) {
        if (!d[i]) continue;
        for (int c : p.functions[i].calls) d[static_cast<std::size_t>(c)] = std::max(d[static_cast<std::size_t>(c)], d[i] + 1);
    }
    return d;
}

// Whether a can reach b through calls.
bool reaches(const Program& p, int a, int b) {
    std::vector<int> stack{a};
    std::set<int> seen;
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        if (n == b) return true;
        if (!seen.insert(n).second) continue;
        for (int c : p.functions[static_cast<std::size_t>(n)].calls) stack.push_back(c);
    }
    return false;
}

struct Placed {
    bool present = false;
    std::uint32_t base = 0, top = 0, span = 0;  // the map's section line
    std::uint32_t first = 0, last = 0, size = 0;  // its Segment line
};

std::uint32_t hexAt(const std::string& line, std::size_t at) { return static_cast<std::uint32_t>(std::stoul(line.substr(at, 8), nullptr, 16)); }

Placed placed(const std::string& map, const std::string& section) {
    Placed p;
    std::string padded = section;
    padded.resize(32, ' ');
    for (const std::string& line : linesWith(map, padded + " ")) {
        if (line.rfind(padded + " relocatable ", 0) == 0 || line.rfind(padded + " absolute    ", 0) == 0) {
            p.present = true;
            p.base = hexAt(line, 45);
            p.top = hexAt(line, 54);
            p.span = static_cast<std::uint32_t>(std::stoul(line.substr(63), nullptr, 16));
        }
    }
    const auto segments = linesWith(map, "Segment: " + padded + " ");
    if (segments.size() == 1) {
        p.first = hexAt(segments[0], 42);
        p.last = hexAt(segments[0], 51);
        p.size = static_cast<std::uint32_t>(std::stoul(segments[0].substr(60)));
    }
    return p;
}

// A frame the command file places, and where it must then lie.
struct Apart {
    int function = -1;
    std::string command;  // "%s" stands for its section name
    std::uint32_t low = 0, high = 0;
    bool range = false;  // a section placed in a range spans the whole range
};

// Links the program on the chip and checks the layout; a runnable program
// then runs in the simulator.
void linkAndCheck(const Chip& chip, const Program& p, const Apart& apart = {}, bool runnable = false) {
    SCOPED_TRACE(std::string(chip.processor) + ", " + p.what);
    Folder f;
    const std::vector<std::string> text = sources(chip, p, runnable);
    std::string commands;
    std::vector<std::string> members;
    for (int m = 0; m < p.modules; ++m) {
        const std::string name = "m" + std::to_string(m);
        f.assemble(name, text[static_cast<std::size_t>(m)], chip.processor);
        if (p.libraryFrom >= 0 && m >= p.libraryFrom) members.push_back(name + ".o");
        else commands += name + ".o\n";
    }
    if (!members.empty()) {
        std::vector<std::string> args{"-q", "-a", "frames.lib"};
        args.insert(args.end(), members.begin(), members.end());
        ASSERT_EQ(f.runProgram(QLIB_PATH, args).exitCode, 0);
        commands += "frames.lib\n";
    }
    std::string placing = apart.command;
    if (apart.function >= 0) {
        const std::string name = sectionName(chip, p.functions[static_cast<std::size_t>(apart.function)]);
        placing.replace(placing.find("%s"), 2, name);
    }
    f.writeText("p.lnk", commands + chip.commands + placing + (runnable ? kRunnableCommands : ""));
    const RunResult r = f.linkHere({"-q", "-a", "-m", "p.map", "-g", "-o", "prog", "p.lnk"});
    const std::string map = f.text("p.map");
    const std::string sym = f.text("prog.sym");
    ASSERT_EQ(r.exitCode, 0) << r.out << map;
    const std::vector<unsigned> depth = depths(p);
    std::vector<Placed> at;
    std::size_t messages = 0;
    for (std::size_t a = r.out.find("QLINK-"); a != std::string::npos; a = r.out.find("QLINK-", a + 1)) ++messages;
    for (std::size_t i = 0; i < p.functions.size(); ++i) {
        const Function& fn = p.functions[i];
        const std::string name = sectionName(chip, fn);
        at.push_back(placed(map, name));
        const Placed& q = at.back();
        const bool inLibrary = p.libraryFrom >= 0 && fn.module >= p.libraryFrom;
        if (!q.present) {
            // A library member nothing calls is not taken.
            EXPECT_TRUE(inLibrary && !depth[i]) << name << " missing\n" << map;
            continue;
        }
        if (!depth[i]) --messages;
        // An unreached frame is said once, by its name without bank digit.
        const std::string unreferenced = "QLINK-W0009 Warning: Frame '._" + fn.name + "' is unreferenced\n";
        std::size_t said = 0;
        for (std::size_t a = r.out.find(unreferenced); a != std::string::npos; a = r.out.find(unreferenced, a + 1)) ++said;
        EXPECT_EQ(said, depth[i] ? 0u : 1u) << name << "\n" << r.out;
        // The section line, the Segment line and the symbol file agree.
        if (apart.range && static_cast<int>(i) == apart.function) {
            EXPECT_EQ(q.base, apart.low) << name << "\n" << map;
            EXPECT_EQ(q.top, apart.high) << name << "\n" << map;
        } else {
            EXPECT_EQ(q.size, q.span) << name << "\n" << map;
            EXPECT_EQ(q.base, q.first) << name << "\n" << map;
            EXPECT_EQ(q.top, q.last) << name << "\n" << map;
        }
        EXPECT_EQ(symbolValue(sym, frameLabel(i)), q.first) << name;
        // Inside its own space.
        if (q.size) {
            EXPECT_GE(q.first, chip.low[fn.space]) << name << "\n" << map;
            EXPECT_LE(q.last, chip.high[fn.space]) << name << "\n" << map;
        }
    }
    EXPECT_EQ(messages, 0u) << r.out;
    if (apart.function >= 0) {
        const Placed& q = at[static_cast<std::size_t>(apart.function)];
        EXPECT_TRUE(q.first >= apart.low && q.last <= apart.high) << apart.command << "\n" << map;
    }
    for (std::size_t i = 0; i < p.functions.size(); ++i) {
        for (std::size_t j = i + 1; j < p.functions.size(); ++j) {
            const Function &a = p.functions[i], &b = p.functions[j];
            if (!at[i].present || !at[j].present || a.space != b.space || !at[i].size || !at[j].size) continue;
            const std::string names = sectionName(chip, a) + " and " + sectionName(chip, b);
            const bool share = at[i].first <= at[j].last && at[j].first <= at[i].last;
            // A frame the commands placed has left its group: no other frame lies on its units.
            if (share && (static_cast<int>(i) == apart.function || static_cast<int>(j) == apart.function))
                ADD_FAILURE() << names << " share the units the commands gave one of them\n" << map;
            // Units are shared only by frames of one depth, never on one call path.
            if (share) {
                EXPECT_TRUE(depth[i] && depth[i] == depth[j]) << names << " share units\n" << map;
                EXPECT_FALSE(reaches(p, static_cast<int>(i), static_cast<int>(j)) || reaches(p, static_cast<int>(j), static_cast<int>(i)))
                    << names << "\n" << map;
            }
            // Frames of one depth in one space share one base.
            if (depth[i] && depth[i] == depth[j] && static_cast<int>(i) != apart.function && static_cast<int>(j) != apart.function) {
                EXPECT_EQ(at[i].base, at[j].base) << names << "\n" << map;
            }
        }
    }
    if (!runnable) return;
    std::filesystem::create_directory(f.dir() / "suite");
    std::filesystem::copy_file(f.dir() / "prog.hex", f.dir() / "suite" / "prog.hex");
    const RunResult run = f.runProgram(VELKSIM_PATH, {"-AUTO", "suite"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(f.text("passed.txt").find("prog.hex") , std::string::npos) << "a marker broken\n" << map << run.out;
}

Function fn(const std::string& name, unsigned size, std::vector<int> calls = {}, unsigned align = 0, int space = 0, int module = 0) {
    Function f;
    f.name = name;
    f.size = size;
    f.calls = std::move(calls);
    f.align = align;
    f.space = space;
    f.module = module;
    return f;
}

// The programs of the faults first found, then shapes, then random graphs.
std::vector<Program> programs() {
    std::vector<Program> out;
    // main calls f and an aligned g; g calls h: g's frame on its alignment
    // stays off main's and h's.
    out.push_back({"an aligned frame beside a larger one", {fn("main", 8, {1, 2}), fn("f", 9), fn("g", 4, {3}, 16), fn("h", 3)}});
    out.push_back({"the aligned frame the larger", {fn("main", 5, {1, 2}), fn("f", 3), fn("g", 12, {3}, 8), fn("h", 7)}});
    // main calls g and a, a calls b, b calls G: G is no other name for g.
    for (int order = 0; order < 2; ++order) {
        Program p{"names in two cases, module order " + std::to_string(order),
                  {fn("main", 2, {1, 2}), fn("g", 9), fn("a", 3, {3}), fn("b", 2, {4}), fn("G", 5)},
                  2};
        // The assembler takes two names of one module that differ only in
        // case for one section: g and G come from two modules.
        for (Function& f : p.functions) f.module = f.name == "g" ? order : f.name == "G" ? 1 - order : 0;
        out.push_back(p);
    }
    out.push_back({"frames of one depth in two spaces", {fn("main", 2, {1, 2, 3}), fn("f", 3), fn("g", 6, {}, 0, 1), fn("h", 4, {}, 0, 1)}});
    out.push_back({"the larger frame of a depth in the other space", {fn("main", 2, {1, 2}), fn("f", 9, {}, 0, 1), fn("g", 2)}});
    // Shapes.
    {
        Program chain{"a chain", {fn("main", 3)}, 2};
        for (int i = 1; i <= 6; ++i) {
            chain.functions.back().calls = {i};
            chain.functions.push_back(fn("c" + std::to_string(i), 1 + i % 4, {}, i == 3 ? 4 : 0, 0, i % 2));
        }
        out.push_back(chain);
        Program fan{"a fan", {fn("main", 3)}, 3};
        for (int i = 1; i <= 7; ++i) {
            fan.functions[0].calls.push_back(i);
            fan.functions.push_back(fn("n" + std::to_string(i), 1 + (i * 5) % 7, {}, i % 3 == 0 ? 8 : 0, i % 4 == 0, i % 3));
        }
        out.push_back(fan);
        out.push_back({"a diamond", {fn("main", 2, {1, 2}), fn("l", 3, {3}), fn("r", 5, {3}, 2), fn("d", 4, {4}), fn("t", 1)}, 1});
        Program library{"callees in library members",
                        {fn("main", 2, {1, 2}), fn("p", 3, {3}, 0, 0, 1), fn("q", 6, {3}, 4, 0, 2), fn("s", 2, {}, 0, 0, 2),
                         fn("u", 5, {}, 0, 0, 2)},
                        3, 1};
        out.push_back(library);
    }
    // Random graphs with a fixed seed: each function called by earlier ones,
    // some by none; names drawn so that some differ only in case.
    std::mt19937 random(1128);
    auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    const char* names[] = {"a", "A", "b", "B", "g", "G", "h", "H", "k", "K", "x", "X"};
    for (int row = 0; row < 14; ++row) {
        Program p{"random graph " + std::to_string(row), {fn("main", 1 + below(6))}, 1 + static_cast<int>(below(3))};
        std::vector<std::string> pool(std::begin(names), std::end(names));
        const unsigned count = 2 + below(7);
        for (unsigned i = 1; i <= count; ++i) {
            const std::size_t pick = below(static_cast<unsigned>(pool.size()));
            const unsigned align = below(3) == 0 ? 1u << (1 + below(4)) : 0;
            int module = static_cast<int>(below(static_cast<unsigned>(p.modules)));
            // One module holds no two names that differ only in case: the
            // assembler takes them for one section.
            for (const Function& other : p.functions) {
                if (other.name != pool[pick] && strcasecmp(other.name.c_str(), pool[pick].c_str()) == 0 && other.module == module)
                    module = (module + 1) % p.modules;
            }
            if (p.modules == 1 && std::any_of(p.functions.begin(), p.functions.end(), [&](const Function& o) {
                    return strcasecmp(o.name.c_str(), pool[pick].c_str()) == 0;
                })) {
                p.modules = 2;
                module = 1;
            }
            p.functions.push_back(fn(pool[pick], 1 + below(9), {}, align, below(3) == 0, module));
            pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(pick));
            // Called by up to two earlier functions (none: unreached).
            const unsigned callers = below(5) == 0 ? 0 : 1 + below(2);
            for (unsigned c = 0; c < callers; ++c) {
                auto& calls = p.functions[below(i)].calls;
                if (std::find(calls.begin(), calls.end(), static_cast<int>(i)) == calls.end()) calls.push_back(static_cast<int>(i));
            }
        }
        if (p.modules == 3 && row % 2) p.libraryFrom = 2;
        out.push_back(p);
    }
    return out;
}

class FrameOverlay : public ::testing::TestWithParam<Chip> {};

TEST_P(FrameOverlay, GeneratedCallGraphsKeepEveryCallPathApart) {
    for (const Program& p : programs()) linkAndCheck(GetParam(), p);
}

// A frame the command file locates or gives a range lies there and leaves
// its group; the rest of the group still share a base, off its units.
TEST_P(FrameOverlay, AFrameTheCommandsPlaceLiesWhereTheyPutIt) {
    const Program p{"main calls f, g and h", {fn("main", 2, {1, 2, 3}), fn("f", 3), fn("g", 6), fn("h", 4)}};
    const Apart cases[] = {
        {2, "locate %s %80\n", 0x80, 0x85},  // the largest of the group
        {1, "locate %s %80\n", 0x80, 0x82},
        {2, "range %s %80:%8F\n", 0x80, 0x8F, true},
        {3, "range %s %90,16\n", 0x90, 0x9F, true},
    };
    for (const Apart& c : cases) linkAndCheck(GetParam(), p, c);
}

// A call graph with a cycle is refused at once, and nothing is written.
TEST_P(FrameOverlay, RecursionIsRefusedAndNothingWritten) {
    const Program cases[] = {
        {"a calls itself", {fn("main", 2, {1}), fn("a", 3, {1})}},
        {"a and b call each other across modules", {fn("main", 2, {1}), fn("a", 3, {2}), fn("b", 4, {1}, 0, 0, 1)}, 2},
        {"a cycle below a diamond", {fn("main", 2, {1, 2}), fn("l", 1, {3}), fn("r", 2, {3}), fn("d", 3, {4}), fn("e", 1, {3}, 4)}},
    };
    const Chip& chip = GetParam();
    for (const Program& p : cases) {
        SCOPED_TRACE(p.what);
        Folder f;
        const std::vector<std::string> text = sources(chip, p, false);
        std::string commands;
        for (int m = 0; m < p.modules; ++m) {
            f.assemble("m" + std::to_string(m), text[static_cast<std::size_t>(m)], chip.processor);
            commands += "m" + std::to_string(m) + ".o\n";
        }
        f.writeText("p.lnk", commands + chip.commands);
        const RunResult r = f.linkHere({"-q", "-a", "-g", "-o", "prog", "p.lnk"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(codes(r.out), "E0038") << r.out;
        EXPECT_FALSE(std::filesystem::exists(f.dir() / "prog.sym"));
        EXPECT_FALSE(std::filesystem::exists(f.dir() / "prog.ld"));
    }
}

// A few of the programs run: every function's marker over its frame holds
// after each of its calls.
TEST(FrameOverlayRun, EveryFramesMarkerHoldsAfterEachCall) {
    const Chip& velk = kChips[0];
    const std::vector<Program> all = programs();
    for (const Program& p : all) {
        const bool fixedRow = p.what.rfind("random", 0) != 0;
        if (!fixedRow && p.what != "random graph 0" && p.what != "random graph 3" && p.what != "random graph 6") continue;
        Program inRegisters = p;
        // The simulator's program reaches its frames in the register file.
        for (Function& f : inRegisters.functions) f.space = 0;
        linkAndCheck(velk, inRegisters, {}, true);
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, FrameOverlay, ::testing::ValuesIn(kChips), [](const ::testing::TestParamInfo<Chip>& info) {
    return std::string(info.param.processor + 2);
});

}  // namespace
