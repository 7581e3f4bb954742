// What every module owes the entry's callers, checked on each module built.
#include "disasm_cases.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <sys/mman.h>
#include <unistd.h>

namespace disasmtest {
namespace {

// An instruction of several units, with the flags it is listed under.
struct LongForm {
    std::uint32_t flags;
    std::vector<Unit> units;
};

struct ModuleInfo {
    std::string name;
    std::size_t units;  // what a caller must supply
    bool byteUnits;
    std::vector<LongForm> longForms;
};

std::vector<ModuleInfo> builtModules() {
    const std::vector<ModuleInfo> all = {
        {"qdisdalena", 2, false, {{0, {0x2800, 0x1234}}}},
        {"qdispavok", 2, false, {{0, {0xB001, 0x1234}}}},
        {"qdisvelk", 3, true, {{0, {0xD6, 0x12, 0x34}}}},
        {"qdisorvob", 4, true, {{0, {0xCD, 0x34, 0x12}}, {0, {0xDD, 0xCB, 0x05, 0x06}}}},
        {"qdisorvon", 15, true, {{0, {0x5B, 0x21, 0x56, 0x34, 0x12}}, {ADL, {0x21, 0x56, 0x34, 0x12}}}},
        {"qdisorvod", 15, true, {{0, {0xDD, 0x21, 0x34, 0x12}}}}};
    std::vector<ModuleInfo> built;
    std::stringstream list(NV_DISASM_MODULES);
    std::string name;
    while (std::getline(list, name, ',')) {
        for (const ModuleInfo& m : all) {
            if (m.name == name) {
                built.push_back(m);
            }
        }
    }
    return built;
}

class ContractTest : public ::testing::TestWithParam<ModuleInfo> {
protected:
    void SetUp() override {
        module_ = loadModule(GetParam().name);
        ASSERT_NE(module_, nullptr);
    }

    // Random units; byte modules see random high bytes as well. Runs of
    // prefix-like bytes come often enough to reach the long forms.
    std::vector<Unit> randomUnits(std::mt19937& rng) {
        static const Unit prefixes[] = {0xDD, 0xFD, 0xED, 0xCB, 0x40, 0x49, 0x52, 0x5B, 0xC1, 0xC2};
        std::vector<Unit> units(disasm::kUnitsPerCall);
        for (Unit& u : units) {
            u = static_cast<Unit>(rng());
            if (GetParam().byteUnits && rng() % 3 == 0) {
                u = static_cast<Unit>((u & 0xFF00) | prefixes[rng() % std::size(prefixes)]);
            }
        }
        return units;
    }

    std::unique_ptr<disasm::DisasmModule> module_;
};

TEST_P(ContractTest, FlagsAnswerKeepsTheCallersBitsAndNeverTheOldAnswer) {
    std::mt19937 rng(1234);
    for (int i = 0; i < 20000; ++i) {
        std::vector<Unit> units = randomUnits(rng);
        const std::uint32_t flagsIn = static_cast<std::uint32_t>(rng());
        disasm::Decoded listed = module_->list(flagsIn, rng(), units.data());
        ASSERT_EQ(listed.flags & ~disasm::kAnswerBits, flagsIn & ~disasm::kAnswerBits);
        ASSERT_EQ(disasm::lengthOf(listed.flags), listed.result);
        ASSERT_LE(listed.text.size(), 55u);
        ASSERT_LE(listed.result, disasm::kMaxLength);

        // The same call with the answer bits inverted on the way in.
        const std::uint32_t inverted = flagsIn ^ disasm::kAnswerBits;
        disasm::Decoded again = module_->list(inverted, 0, units.data());
        ASSERT_EQ(again.flags & disasm::kAnswerBits, listed.flags & disasm::kAnswerBits);
        ASSERT_EQ(again.result, listed.result);

        // Without text: the same result and flags.
        disasm::Decoded queried = module_->query(flagsIn, 0, units.data());
        ASSERT_EQ(queried.result, listed.result);
        ASSERT_EQ(queried.flags, listed.flags);
    }
}

class ByteUnitTest : public ContractTest {};

TEST_P(ByteUnitTest, TheHighByteOfAUnitIsIgnored) {
    std::mt19937 rng(99);
    for (int i = 0; i < 5000; ++i) {
        std::vector<Unit> units = randomUnits(rng);
        std::vector<Unit> low(units);
        for (Unit& u : low) {
            u &= 0xFF;
        }
        const std::uint32_t flagsIn = rng() & disasm::kLongAddressMode;
        disasm::Decoded a = module_->list(flagsIn, 0x4000, units.data());
        disasm::Decoded b = module_->list(flagsIn, 0x4000, low.data());
        ASSERT_EQ(a.result, b.result);
        ASSERT_EQ(a.flags, b.flags);
        ASSERT_EQ(a.text, b.text);
    }
}

// The units and the text buffer end right before a page that cannot be
// touched: a read past the units the module may read, or a write past 56
// characters, ends the test with a fault.
TEST_P(ContractTest, NoReadPastTheUnitsNorWritePastTheText) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    auto* area = static_cast<char*>(
        ::mmap(nullptr, 4 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    ASSERT_EQ(::mprotect(area + page, page, PROT_NONE), 0);
    ASSERT_EQ(::mprotect(area + 3 * page, page, PROT_NONE), 0);
    const std::size_t count = GetParam().units;
    auto* code = reinterpret_cast<Unit*>(area + page - count * sizeof(Unit));
    char* text = area + 3 * page - disasm::kTextSize;

    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        std::vector<Unit> units = randomUnits(rng);
        std::copy_n(units.begin(), count, code);
        std::uint32_t flags = static_cast<std::uint32_t>(rng());
        std::uint32_t result = module_->entry()(&flags, rng(), code, text);
        ASSERT_LE(result, count);
        ASSERT_LT(std::strlen(text), disasm::kTextSize);
    }
    ::munmap(area, 4 * page);
}

TEST_P(ContractTest, ExportsTheEntryAlone) {
    std::string command = "nm -D --defined-only '" + modulePath(GetParam().name) + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> names;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::istringstream fields(buffer);
        std::string value, type, name;
        fields >> value >> type >> name;
        if (!name.empty()) {
            names.push_back(name);
        }
    }
    ASSERT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(names, std::vector<std::string>{"Disassemble"});
}

// An image that ends inside an instruction: its units are listed as they
// are, never as the whole instruction with units made up behind them, nor as
// other instructions or data read out of its pieces.
TEST_P(ContractTest, AnInstructionCutOffByTheEndIsNoWholeLine) {
    for (const LongForm& form : GetParam().longForms) {
        SCOPED_TRACE(describe({form.units, form.flags, 0x2000, 0, 0, ""}));
        const std::vector<disasm::ListedLine> whole = module_->listImage(form.flags, 0x2000, form.units);
        ASSERT_EQ(whole.size(), 1u);
        EXPECT_FALSE(whole[0].incomplete);
        EXPECT_EQ(whole[0].units, form.units);
        for (std::size_t cut = 1; cut < form.units.size(); ++cut) {
            SCOPED_TRACE(cut);
            const std::vector<Unit> image(form.units.begin(), form.units.begin() + static_cast<std::ptrdiff_t>(cut));
            const std::vector<disasm::ListedLine> lines = module_->listImage(form.flags, 0x2000, image);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_TRUE(lines[0].incomplete);
            EXPECT_EQ(lines[0].address, 0x2000u);
            EXPECT_EQ(lines[0].units, image);
            EXPECT_EQ(lines[0].text, "");
        }
    }
}

// Any image cut anywhere lists the same lines as the whole image up to the
// cut, then at most one incomplete line holding exactly the units left.
TEST_P(ContractTest, ACutImageListsTheWholeImagesLinesAndThenItsRest) {
    std::mt19937 rng(31);
    for (int trial = 0; trial < 8; ++trial) {
        std::vector<Unit> image;
        for (int piece = 0; piece < 4; ++piece) {
            const std::vector<Unit> units = randomUnits(rng);
            image.insert(image.end(), units.begin(), units.end());
        }
        const std::uint32_t flags = rng() & disasm::kLongAddressMode;
        const std::vector<disasm::ListedLine> reference = module_->listImage(flags, 0x4000, image);
        const std::size_t longest = image.size() - disasm::kUnitsPerCall;
        for (std::size_t cut = 1; cut <= longest; ++cut) {
            const std::vector<Unit> head(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut));
            const std::vector<disasm::ListedLine> lines = module_->listImage(flags, 0x4000, head);
            std::size_t covered = 0;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                SCOPED_TRACE(::testing::Message() << "trial " << trial << " cut " << cut << " line " << i);
                const disasm::ListedLine& line = lines[i];
                ASSERT_EQ(line.address, 0x4000u + covered);
                covered += line.units.size();
                if (line.incomplete) {
                    ASSERT_EQ(i + 1, lines.size());
                    ASSERT_EQ(covered, cut);
                    ASSERT_EQ(line.text, "");
                } else {
                    ASSERT_LT(i, reference.size());
                    ASSERT_FALSE(reference[i].incomplete);
                    ASSERT_EQ(line.units, reference[i].units);
                    ASSERT_EQ(line.text, reference[i].text);
                }
            }
            // A line whose window the cut does not reach is listed as in the whole image.
            std::size_t whole = 0;
            while (whole < reference.size() &&
                   reference[whole].address - 0x4000u + disasm::kUnitsPerCall <= cut) {
                ++whole;
            }
            std::size_t listedWhole = lines.size() - (!lines.empty() && lines.back().incomplete ? 1 : 0);
            ASSERT_GE(listedWhole, whole) << "trial " << trial << " cut " << cut;
        }
    }
}

std::string nameOf(const ::testing::TestParamInfo<ModuleInfo>& info) {
    return info.param.name;
}

std::vector<ModuleInfo> byteModules() {
    std::vector<ModuleInfo> modules = builtModules();
    std::erase_if(modules, [](const ModuleInfo& m) { return !m.byteUnits; });
    return modules;
}

INSTANTIATE_TEST_SUITE_P(Modules, ContractTest, ::testing::ValuesIn(builtModules()), nameOf);
INSTANTIATE_TEST_SUITE_P(Modules, ByteUnitTest, ::testing::ValuesIn(byteModules()), nameOf);

}  // namespace
}  // namespace disasmtest
