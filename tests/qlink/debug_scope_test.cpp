// The debug records of a C module in the absolute file: every scope they name (the function, its
// nested blocks, a block's static) moves with the module's section, whether the module is first in
// it or behind another module's code, on each processor family.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "coff/coffreader.h"
#include "qlinkrun.h"

namespace qlinktest {
namespace {

// A function of 8 code bytes with a block at 2..7 holding a block at 5..6; the outer block has a
// static, s, at the data label sv.
const char* kCModule =
    "        .file \"c.c\"\n"
    "        .global _f, _sv\n"
    "        .text\n"
    "        .sym _f, _f, 36, 2, 0\n"
    "        .func 1\n"
    "_f:\n"
    "        .sym _p, 4, 4, 9, 16\n"
    "        .line 1\n"
    "        .byte 0, 0\n"
    "        .block 2\n"
    "        .sym _x, -2, 4, 1, 16\n"
    "        .sym _s, _sv, 4, 3, 16\n"
    "        .line 3\n"
    "        .byte 0, 0, 0\n"
    "        .block 4\n"
    "        .sym _x, -4, 4, 1, 16\n"
    "        .line 5\n"
    "        .byte 0\n"
    "        .endblock 6\n"
    "        .byte 0\n"
    "        .endblock 7\n"
    "        .line 8\n"
    "        .byte 0\n"
    "        .endfunc 9\n"
    "        .data\n"
    "        .byte 9\n"
    "_sv:    .word 0\n";

const char* kOtherModule =
    "        .global pad\n"
    "        .text\n"
    "pad:    .byte 1, 2, 3, 4, 5\n";

struct Entry {
    std::string name;
    std::uint32_t value;
    std::uint8_t storageClass;
};

std::vector<Entry> entriesOf(const coff::Bytes& ld) {
    coff::CoffObjectSymbols symbols;
    EXPECT_EQ(coff::readCoffSymbols(coff::ByteSpan(ld.data(), ld.size()), symbols), coff::CoffReadStatus::Ok);
    std::vector<Entry> out;
    for (const auto& s : symbols.symbols)
        out.push_back({std::string(symbols.nameOf(s.symbol).value_or("")), s.symbol.value, s.symbol.storageClass});
    return out;
}

TEST(DebugScopes, BlocksAndTheirStaticsMoveWithTheFunction) {
    for (const char* processor : {"-pOrvoB", "-pOrvoN", "-pVelk", "-pVelk+"}) {
        for (const bool first : {true, false}) {
            SCOPED_TRACE(std::string(processor) + (first ? ", C module first" : ", C module behind another"));
            Folder f;
            f.assemble("c", std::string(kCModule), processor);
            f.assemble("other", kOtherModule, processor);
            std::vector<std::string> args{"-q", "-g", "-o", "prog"};
            if (!first) args.push_back("other.o");
            args.push_back("c.o");
            const RunResult r = f.link(args);
            ASSERT_EQ(r.exitCode, 0) << r.out;
            const std::vector<Entry> entries = entriesOf(f.read("prog.ld"));
            std::optional<std::uint32_t> function, data;
            for (const Entry& e : entries) {
                if (e.name == "_f" && e.storageClass == coff::kClassExternal) function = e.value;
                if (e.name == "_sv" && e.storageClass == coff::kClassExternal) data = e.value;
            }
            ASSERT_TRUE(function && data);
            if (!first) {
                EXPECT_NE(*function, 0u);  // behind the other module's five bytes
            }
            // The function's records in order, between its .bf and .ef: each block's begin and
            // end, and the block's static inside the function's scope.
            std::vector<std::pair<std::string, std::uint32_t>> scope;
            bool inside = false;
            for (const Entry& e : entries) {
                if (e.name == ".bf") inside = true;
                if (inside && (e.storageClass == coff::kClassBlock || e.storageClass == coff::kClassStatic ||
                               e.storageClass == coff::kClassFunction))
                    scope.push_back({e.name, e.value});
                if (e.name == ".ef") inside = false;
            }
            const std::uint32_t a = *function;
            EXPECT_EQ(scope, (std::vector<std::pair<std::string, std::uint32_t>>{{".bf", a},
                                                                                  {".bb", a + 2},
                                                                                  {"_s", *data},
                                                                                  {".bb", a + 5},
                                                                                  {".eb", a + 6},
                                                                                  {".eb", a + 7},
                                                                                  {".ef", a + 8}}));
        }
    }
}

}  // namespace
}  // namespace qlinktest
