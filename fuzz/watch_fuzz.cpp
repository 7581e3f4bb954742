// The watch-expression engine: any expression text over a fixed set of
// variables (scalars, arrays, structures with bit fields, pointers, a union)
// and target memory taken from the input, on each emulator type, evaluated,
// formatted and assigned.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "coff/coff.h"
#include "ide/debug/debug_host.h"
#include "ide/debug/watch_engine.h"

namespace {

// Stands in for a live target: queries get fixed answers and memory comes from the input, so a
// result depends on the input alone.
class Host : public nwb::DebugHost {
public:
    std::vector<std::uint8_t> memory;
    int type = 9;
    bool GetCoffMagicNumbers(std::vector<std::uint16_t>&) override { return true; }
    bool GetLibHelperImmediateBytes(const std::string&, const std::string&, std::int32_t&) override { return false; }
    int GetEmulatorType() override { return type; }
    bool ReadTargetMemory(std::uint16_t* out, std::uint32_t address, std::uint32_t count, int) override {
        // The bytes repeat over the whole address range, one byte to a word: with 10 bytes,
        // address 12 reads byte 2. Empty memory reads as 0, which also avoids a modulo by zero.
        for (std::uint32_t i = 0; i < count; ++i)
            out[i] = memory.empty() ? 0 : memory[(address + i) % memory.size()];
        return true;
    }
    // Reports success without storing, so a read after an assignment still sees the input's bytes.
    bool WriteTargetMemory(const std::uint16_t*, std::uint32_t, std::uint32_t, int) override { return true; }
    bool HasCompilerSwitch(const std::string&) override { return false; }
    bool LinkerOverlaySupport() override { return false; }
    std::vector<std::pair<std::string, std::string>> LinkerSymbolDefinitions() override { return {}; }
    void MoveBreakpointMarker(const std::string&, int, int) override {}
    bool IsConnected() override { return true; }
};

nwb::DebugSymbol symbol(const char* name, std::uint16_t type, std::int32_t value, std::uint32_t size,
                        std::uint32_t tag = 0, std::uint16_t dim = 0, std::uint16_t space = 0) {
    nwb::DebugSymbol s{};
    s.name = name;
    s.type = type;
    s.value = value;
    s.size = size;
    s.tagIndex = tag;
    s.dims[0] = dim;
    s.spaceWord = space;
    s.storageClass = coff::kClassStatic;
    return s;
}

// The tag and the member list point into this object, so a copy would still refer to the original.
struct World {
    // A member's value is its bit offset: _b takes bits 33 to 35, and _n ends at 48 + 16 = 64, the
    // tag's size. _n also names tag 1, the structure it belongs to.
    nwb::DebugSymbol members[4] = {symbol("_x", 3, 0, 16), symbol("_y", 0x13, 16, 16), symbol("_b", 13, 33, 3),
                                   symbol("_n", 0x17, 48, 16, 1)};
    nwb::DebugTag tag{};
    std::map<std::string, nwb::DebugSymbol> vars;
    World() {
        for (int i = 0; i < 3; ++i) members[i].next = &members[i + 1];
        tag.index = 1;
        tag.size = 64;
        tag.members = members;
        // _s and _u overlap at 0x20. _missing names tag 99, though the only tag has index 1.
        for (const nwb::DebugSymbol& s :
             {symbol("_c", 1, 0x10, 8), symbol("_i", 3, 0x12, 16), symbol("_l", 4, 0x14, 32), symbol("_f", 5, 0x18, 32),
              symbol("_e", 9, 0x1C, 16, 1), symbol("_s", 7, 0x20, 64, 1), symbol("_u", 8, 0x20, 64, 1),
              symbol("_a", 0x33, 0x30, 160, 0, 10), symbol("_sa", 0x37, 0x40, 256, 1, 4),
              symbol("_p", 0x13, 0x60, 16, 0, 0, 0x21), symbol("_ps", 0x17, 0x64, 16, 1),
              symbol("_pp", 0x53, 0x68, 16), symbol("_fn", 0x23, 0x100, 0), symbol("_v", 0, 0x70, 0),
              symbol("_big", 0x31, 0x80, 8 * 70000, 0, 65000), symbol("_missing", 7, 0x90, 32, 99)})
            vars[s.name] = s;
        // symbol() sets the static class, so the register class has to be put in afterwards.
        vars["_r"] = symbol("_r", 3, 4, 16);
        vars["_r"].storageClass = coff::kClassRegister;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    if (size < 2) return 0;
    static const int types[] = {1, 2, 5, 6, 8, 9, 0};
    Host host;
    // Bit 0x80, the assignment's flag below, also counts in this choice: 0x85 is 133, which gives
    // index 0.
    host.type = types[data[0] % 7];
    const std::size_t memoryBytes = data[1] % 64;
    // Keeps the text length below from wrapping: a second byte of 70 asks for 6 memory bytes, so
    // the input needs at least 8, and exactly 8 leaves the text empty.
    if (size < 2 + memoryBytes) return 0;
    host.memory.assign(data + 2, data + 2 + memoryBytes);
    std::string text(reinterpret_cast<const char*>(data + 2 + memoryBytes), size - 2 - memoryBytes);
    std::string value = "1";
    if (const std::size_t eq = text.find('='); eq != std::string::npos) {
        // The first '=' splits, and the value must be copied before the text is cut: "_i==2"
        // assigns "=2" to _i.
        value = text.substr(eq + 1);
        text.resize(eq);
    }
    nwb::ExpressionEngine engine(
        host,
        [](const char* name, std::int64_t, std::int64_t) {
            nwb::SymbolLookup r;
            r.tags = &world.tag;
            auto it = world.vars.find(name);
            if (it != world.vars.end()) {
                r.symbol = it->second;
                r.found = true;
            }
            return r;
        },
        [](int, std::uint32_t& v) {
            v = 0x123456;
            return true;
        });
    auto v = engine.EvaluateExpressionText(text, 0, 0);
    const std::string shown = nwb::FormatValue(*v);
    engine.AssignExpressionValue(text, value, (data[0] & 0x80) != 0, 0, 0);
    return shown.empty() ? 0 : 0;
}
