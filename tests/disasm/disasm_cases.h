// Case tables for the disassembler modules: every case goes through the
// module host, once as a listing call, once as a call query without text and,
// for the byte modules, once more with the units' high bytes set.
#pragma once

#include "common/required.h"
#include "disasm/host/disasmhost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace disasmtest {

using disasm::Unit;

// Expected flags: the length in bits 1 to 4 and the call mark.
inline constexpr std::uint32_t L1 = 1u << 1, L2 = 2u << 1, L3 = 3u << 1, L4 = 4u << 1, L5 = 5u << 1,
                               L6 = 6u << 1, L7 = 7u << 1;
inline constexpr std::uint32_t CALL = disasm::kCallMark;
inline constexpr std::uint32_t ADL = disasm::kLongAddressMode;

struct Case {
    std::vector<Unit> units;
    std::uint32_t flagsIn;
    std::uint32_t address;
    std::uint32_t result;
    std::uint32_t flagsOut;
    std::string text;
};

// The same as plain data, for long generated tables (quick to compile):
// units past the instruction are 0, as in a call's window.
struct PlainCase {
    Unit units[8];
    std::uint32_t flagsIn;
    std::uint32_t address;
    std::uint32_t result;
    std::uint32_t flagsOut;
    const char* text;
};

template <std::size_t N>
std::vector<Case> casesOf(const PlainCase (&plain)[N]) {
    std::vector<Case> cases;
    for (const PlainCase& p : plain) {
        std::size_t count = std::size(p.units);
        while (count > 1 && p.units[count - 1] == 0) {
            --count;
        }
        cases.push_back({std::vector<Unit>(p.units, p.units + count), p.flagsIn, p.address, p.result, p.flagsOut,
                         p.text});
    }
    return cases;
}

inline std::string modulePath(const std::string& name) {
    return std::string(NV_DISASM_DIR) + "/" + name + ".so";
}

inline std::unique_ptr<disasm::DisasmModule> loadModule(const std::string& name) {
    std::string error;
    auto module = disasm::DisasmModule::open(modulePath(name), &error);
    if (module == nullptr) throw testreq::Missing(name + " (" + error + ")");
    return module;
}

inline std::string describe(const Case& c) {
    std::string s = "units";
    char buffer[16];
    for (Unit u : c.units) {
        std::snprintf(buffer, sizeof buffer, " %02X", u);
        s += buffer;
    }
    std::snprintf(buffer, sizeof buffer, " at %X", c.address);
    return s + buffer;
}

// Units padded with `pad` to what a call is handed.
inline std::vector<Unit> window(const std::vector<Unit>& units, Unit pad = 0) {
    std::vector<Unit> w(units);
    w.resize(std::max<std::size_t>(w.size(), disasm::kUnitsPerCall), pad);
    return w;
}

inline void expectCases(const disasm::DisasmModule& module, const std::vector<Case>& cases,
                        bool byteUnits) {
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c));
        std::vector<Unit> units = window(c.units);
        disasm::Decoded listed = module.list(c.flagsIn, c.address, units.data());
        EXPECT_EQ(listed.result, c.result);
        EXPECT_EQ(listed.flags, c.flagsOut);
        EXPECT_EQ(listed.text, c.text);

        disasm::Decoded queried = module.query(c.flagsIn, c.address, units.data());
        EXPECT_EQ(queried.result, c.result);
        EXPECT_EQ(queried.flags, c.flagsOut);

        if (byteUnits) {
            std::vector<Unit> high = units;
            for (Unit& u : high) {
                u = static_cast<Unit>(u | 0xA500);
            }
            disasm::Decoded withHigh = module.list(c.flagsIn, c.address, high.data());
            EXPECT_EQ(withHigh.result, c.result);
            EXPECT_EQ(withHigh.flags, c.flagsOut);
            EXPECT_EQ(withHigh.text, c.text);
        }
    }
}

}  // namespace disasmtest

namespace disasmtest {

// A test of one module, loaded through the host for each test.
class ModuleTest : public ::testing::Test {
protected:
    explicit ModuleTest(const char* name) : name_(name) {}
    void SetUp() override {
        module_ = loadModule(name_);
        ASSERT_NE(module_, nullptr);
    }

    // Sequences that decode when one byte follows `prefix` (then zeros), over
    // every value of that byte except the page bytes that open another page.
    int decodableAfter(const std::vector<Unit>& prefix) const {
        int decodable = 0;
        for (unsigned b = 0; b < 256; ++b) {
            const bool pageByte = b == 0xCB || b == 0xDD || b == 0xED || b == 0xFD;
            if ((prefix.empty() && pageByte) || (prefix.size() == 1 && prefix[0] != 0xCB && b == 0xCB)) {
                continue;
            }
            std::vector<Unit> units = prefix;
            units.push_back(static_cast<Unit>(b));
            std::vector<Unit> w = window(units);
            if (module_->query(0, 0, w.data()).result != 0) {
                ++decodable;
            }
        }
        return decodable;
    }

    const char* name_;
    std::unique_ptr<disasm::DisasmModule> module_;
};

// The table decoders' line: the mnemonic in six columns, a blank, the operands.
inline std::string line(const char* mnemonic, const char* operands = "") {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%-6.6s %-.48s", mnemonic, operands);
    return buffer;
}

// The mnemonic of a table decoder's line (its first six columns, trimmed).
inline std::string mnemonicOf(const std::string& text) {
    std::string m = text.substr(0, std::min<std::size_t>(6, text.size()));
    while (!m.empty() && m.back() == ' ') {
        m.pop_back();
    }
    return m;
}

}  // namespace disasmtest
