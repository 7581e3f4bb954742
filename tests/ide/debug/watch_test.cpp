// Watch expressions: one table of (emulator type, expression) against a fixed
// set of variables in a scripted target memory, the text each gives, and a
// table of assignments with what they write.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>

#include "coff/coff.h"
#include "fakes.h"
#include "ide/debug/watch_engine.h"

namespace {

using namespace debugtest;
using nwb::DebugSymbol;
using nwb::DebugTag;

// Type words: base code in bits 0-3, derivations from bit 4 (1 pointer, 2 function, 3 array).
constexpr uint16_t kChar = 1, kShort = 2, kInt = 3, kLong = 4, kFloat = 5, kDouble = 6, kStruct = 7, kUnion = 8,
                   kEnum = 9, kUChar = 11, kUShort = 12, kUInt = 13, kULong = 14;
constexpr uint16_t ptr(uint16_t base) { return static_cast<uint16_t>(0x10 | base); }
constexpr uint16_t arr(uint16_t base) { return static_cast<uint16_t>(0x30 | base); }

class Variables {
public:
    Variables() {
        auto member = [](const char* name, uint16_t type, int32_t offset, uint32_t size, uint32_t tag = 0) {
            DebugSymbol s{};
            s.name = name;
            s.type = type;
            s.value = offset;
            s.size = size;
            s.tagIndex = tag;
            s.storageClass = coff::kClassMember;
            return s;
        };
        // Tag 10: struct pt {int x; int y; unsigned b:3 at bit 33;}, 48 bits (int of 16 bits).
        addTag(10, 48, {member("_x", kInt, 0, 16), member("_y", kInt, 16, 16), member("_b", kUInt, 33, 3)});
        // Tag 20: union {short w; unsigned char bt;}.
        addTag(20, 16, {member("_w", kShort, 0, 16), member("_bt", kUChar, 0, 8)});
        // Tag 30: enum colour.
        addTag(30, 16, {member("_red", kInt, 0, 16), member("_blue", kInt, 2, 16)});
        // Tag 40: struct bits {int f3:3; unsigned g5:5;}.
        addTag(40, 16, {member("_f3", kInt, 0, 3), member("_g5", kUInt, 3, 5)});

        add("_c", kChar, 0x10, 8);
        add("_uc", kUChar, 0x11, 8);
        add("_s", kShort, 0x12, 16);
        add("_us", kUShort, 0x14, 16);
        add("_l", kLong, 0x18, 32);
        add("_ul", kULong, 0x1C, 32);
        add("_f", kFloat, 0x20, 32);
        add("_d", kDouble, 0x24, 32);
        add("_e", kEnum, 0x28, 16, 30);
        add("_v", 0, 0x2A, 0);
        add("_arr", arr(kInt), 0x30, 48).dims[0] = 3;
        add("_pt", kStruct, 0x40, 48, 10);
        add("_u", kUnion, 0x50, 16, 20);
        add("_ps", ptr(kStruct), 0x60, 16, 10);
        add("_pa", arr(kStruct), 0x70, 96, 10).dims[0] = 2;
        add("_pi", ptr(kInt), 0x80, 16);
        add("_idx", kInt, 0x84, 16);
        add("_bits", kStruct, 0x90, 16, 40);
        add("_fn", 0x20 | kInt, 0x1234, 0);
        add("_reg", kInt, 4, 16).storageClass = coff::kClassRegister;
        add("_big", arr(kInt), 0x1000, 40000 * 16).dims[0] = 40000;
        add("_text", arr(kChar), 0x2000, 600 * 8).dims[0] = 600;
        // A pointer in class 1 to an int in class 2.
        add("_pd", ptr(kInt), 0x300, 24).spaceWord = 0x21;
        add("_sp", kStruct, 0x400, 48, 99);  // its tag is missing
        add("_parg", kStruct, 0x8, 48, 10).storageClass = coff::kClassArgument;
        // A pointer to base code 15, which names no value type.
        add("_p15", ptr(15), 0xA0, 16);
    }

    nwb::SymbolLookup find(const char* name) const {
        nwb::SymbolLookup r;
        r.tags = tags_.empty() ? nullptr : &tags_.front();
        auto it = symbols_.find(name);
        if (it == symbols_.end()) return r;
        r.symbol = it->second;
        r.found = true;
        return r;
    }

private:
    DebugSymbol& add(const char* name, uint16_t type, int32_t value, uint32_t size, uint32_t tag = 0) {
        DebugSymbol s{};
        s.name = name;
        s.type = type;
        s.value = value;
        s.size = size;
        s.tagIndex = tag;
        s.storageClass = coff::kClassStatic;
        return symbols_[name] = s;
    }
    void addTag(uint32_t index, uint32_t size, std::vector<DebugSymbol> members) {
        members_.push_back(std::move(members));
        auto& list = members_.back();
        for (std::size_t i = 0; i + 1 < list.size(); ++i) list[i].next = &list[i + 1];
        DebugTag t{};
        t.index = index;
        t.size = size;
        t.members = list.data();
        if (!tags_.empty()) tags_.back().nextAll = nullptr;
        tags_.push_back(t);
        for (std::size_t i = 0; i + 1 < tags_.size(); ++i) tags_[i].nextAll = &tags_[i + 1];
    }
    std::map<std::string, DebugSymbol> symbols_;
    std::deque<std::vector<DebugSymbol>> members_;
    mutable std::deque<DebugTag> tags_;
};

// Little-endian memory of the table's variables (int of 16 bits).
void fillLittle(FakeHost& h, int space) {
    h.put(space, 0x10, {0x41, 200, 0x34, 0x12, 0xFF, 0xFF});
    h.put(space, 0x18, {0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0x80});
    h.put(space, 0x20, {0, 0, 0xC0, 0x3F, 0, 0, 0x20, 0x40});  // 1.5f, 2.5f
    h.put(space, 0x28, {2, 0});
    h.put(space, 0x30, {1, 0, 2, 0, 3, 0});
    h.put(space, 0x40, {5, 0, 0xFA, 0xFF, 0x06, 0});  // x 5, y -6, b 3 at bit 33
    h.put(space, 0x50, {0x34, 0x12});
    h.put(space, 0x60, {0x40, 0});
    h.put(space, 0x70, {1, 0, 2, 0, 0, 0, 3, 0, 4, 0, 0x02, 0});
    h.put(space, 0x80, {0x30, 0});
    h.put(space, 0x84, {1, 0});
    h.put(space, 0x90, {0xAF});  // f3 = 7 (-1), g5 = 21
}

struct Engine {
    FakeHost host;
    Variables vars;
    uint32_t de = 0x0102;
    nwb::ExpressionEngine engine{
        host, [this](const char* name, int64_t, int64_t) { return vars.find(name); },
        [this](int which, uint32_t& v) {
            v = which == 4 ? de : 0;
            return true;
        }};
    explicit Engine(int type) {
        host.emulatorType = type;
        engine.SelectExpressionTarget();
    }
    std::string text(const std::string& expression) {
        auto v = engine.EvaluateExpressionText(expression, 0, 0);
        return nwb::FormatValue(*v);
    }
};

TEST(Watch, ExpressionsGiveTheirTexts) {
    const struct {
        int type;
        const char* expression;
        const char* text;
    } cases[] = {
        // Scalars of every kind (OrvoB: little-endian, int of 16 bits).
        {6, "c", "c = 'A' "},
        {6, "uc", "uc = 200"},
        {6, "s", "s = 4660 "},
        {6, "us", "us = 65535"},
        {6, "l", "l = -2 "},
        {6, "ul", "ul = 2147483649"},
        {6, "f", "f = 1.500000"},
        {6, "d", "d = 2.500000"},  // a 32-bit double shows the float in its bits
        {6, "e", "e = 2"},
        {6, "v", " Type of data is void "},
        {6, "fn", "fn = 1234"},
        // Aggregates, members, elements and pointers.
        {6, "arr", "arr { [0] = 1 [1] = 2 [2] = 3 "},
        {6, "arr[2]", "arr[2] = 3 "},
        {6, "arr[idx]", "arr[idx] = 2 "},
        {6, "pt", "pt { x = 5 y = -6 b = 3"},
        {6, "pt.y", "pt.y = -6 "},
        {6, "pt.b", "pt.b = 3"},
        {6, "u", "u { w = 4660 bt = 52"},
        {6, "ps", "ps = 40"},
        {6, "ps->y", "ps->y = -6 "},
        {6, "(*ps).x", "(*ps).x = 5 "},
        {6, "*pi", "*pi = 1 "},
        {6, "pi[1]", "pi[1] = 2 "},
        {6, "pa", "pa { [0] { x = 1 y = 2 b = 0[1] { x = 3 y = 4 b = 1"},
        {6, "pa[1].y", "pa[1].y = 4 "},
        {6, "bits", "bits { f3 = -1 g5 = 21"},
        {6, "bits.f3", "bits.f3 = -1 "},
        {6, " ( pt ) . x ", " ( pt ) . x  = 5 "},
        // The messages.
        {6, "c.x", " Not a struct or union variable "},
        {6, "pt->x", " Dereferencing a non-pointer expression "},
        {6, "*c", " Dereferencing a non-pointer expression "},
        {6, "pt.zz", " Member of the structure not found "},
        {6, "pi->x", " Not an aggregate pointer "},
        {6, "ps->zz", " Not a member of an aggregate "},
        {6, "c[1]", " Not an array variable "},
        {6, "arr[pi]", " Index is not of type int "},
        {6, "c +", " Expression Error "},
        {6, "arr[", " Expression Error "},
        {6, "", " Expression Error "},
        {6, "nothing", " Unknown variable in the expression "},
        {6, "big", " Expression Error "},      // over 65,536 bytes
        {6, "sp", "sp { "},                    // a tag index naming no tag: no members
        {6, "reg", " Register variable "},     // only OrvoN reads register pairs
        {9, "reg", "reg = 258 "},              // DE
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.expression);
        Engine e(c.type);
        fillLittle(e.host, 65);
        EXPECT_EQ(e.text(c.expression), c.text);
    }
}

TEST(Watch, ByteOrderWidthsAndSpacesPerEmulator) {
    const struct {
        int type;
        std::vector<uint8_t> bytes;  // at 0x12 of the read space
        int space;
        const char* expression;
        const char* text;
    } cases[] = {
        {1, {0x12, 0x34}, 80, "s", "s = 4660 "},             // Velk: big-endian, class 0 in the register file
        {5, {0x12, 0x34}, 80, "s", "s = 4660 "},
        {2, {0x34, 0x12}, 65, "s", "s = 4660 "},             // DalenA: little-endian
        {8, {0x34, 0x12}, 65, "s", "s = 4660 "},
        {9, {0x34, 0x12}, 65, "s", "s = 4660 "},
        {1, {0, 0x12}, 80, "ps", "ps = 12"},                 // 16-bit pointer
        {9, {0x56, 0x34, 0x12, 0x99}, 65, "ps", "ps = 123456"},  // 24-bit pointer
        {8, {0x78, 0x56, 0x34, 0x12}, 65, "ps", "ps = 12345678"},  // 32-bit pointer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.expression);
        Engine e(c.type);
        e.host.put(c.space, std::string(c.expression) == "s" ? 0x12 : 0x60, c.bytes);
        EXPECT_EQ(e.text(c.expression), c.text);
    }

    // A 3-bit field reads one unit on every type.
    Engine v(1);
    v.host.put(80, 0x90, {0xAF});
    EXPECT_EQ(v.text("bits.f3"), "bits.f3 = -1 ");
    EXPECT_EQ(v.host.reads, (std::vector<std::pair<uint32_t, int>>{{1, 80}}));

    // A pointer in class 1 to an int in class 2 on OrvoN: each read in its space (class 2 is
    // the I/O space, which code 108 reaches there).
    Engine e(9);
    e.host.put(65, 0x300, {0x00, 0x05, 0x00});
    e.host.put(108, 0x500, {7, 0, 0});
    EXPECT_EQ(e.text("*pd"), "*pd = 7 ");
    EXPECT_EQ(e.host.reads, (std::vector<std::pair<uint32_t, int>>{{3, 65}, {3, 108}}));

    // Objects over 512 units are read in pieces.
    Engine t(6);
    t.text("text");
    EXPECT_EQ(t.host.reads, (std::vector<std::pair<uint32_t, int>>{{512, 65}, {88, 65}}));

    // A pointer whose base code names no value type points at nothing of any width: its target
    // shows as void and only the pointer is read, on every type.
    for (int type : {1, 6, 9}) {
        SCOPED_TRACE(type);
        Engine n(type);
        n.host.put(type == 1 ? 80 : 65, 0xA0, {0, 0, 0, 0});
        EXPECT_EQ(n.text("*p15"), " Type of data is void ");
        ASSERT_EQ(n.host.reads.size(), 1u);
    }

    // A struct parameter holds the structure's address.
    Engine p(6);
    fillLittle(p.host, 65);
    p.host.put(65, 0x8, {0x40, 0});
    EXPECT_EQ(p.text("parg"), "parg { x = 5 y = -6 b = 3");
}

TEST(Watch, Assignments) {
    const struct {
        int type;
        const char* expression;
        const char* value;
        bool hex;
        bool ok;
        uint32_t address;
        std::vector<uint16_t> units;
        int space;
    } cases[] = {
        {6, "s", "-2", false, true, 0x12, {0xFE, 0xFF}, 71},
        {6, "us", "10", true, true, 0x14, {0x10, 0x00}, 71},
        {6, "c", "200", false, false, 0, {}, 0},           // above a signed char
        {6, "c", "-128", false, true, 0x10, {0x80}, 71},
        {6, "c", "A", false, true, 0x10, {0x41}, 71},       // a character
        {6, "uc", "255", false, true, 0x11, {0xFF}, 71},
        {6, "uc", "300", false, false, 0, {}, 0},          // bits above the field
        {6, "bits.f3", "-1", false, true, 0x90, {0xAF}, 71},  // -1 in a 3-bit field writes 7
        {6, "bits.f3", "2", false, true, 0x90, {0xAA}, 71},
        {6, "bits.f3", "4", false, false, 0, {}, 0},
        {6, "bits.g5", "1", false, true, 0x90, {0x0F}, 71},
        {6, "f", "2.5", false, true, 0x20, {0x00, 0x00, 0x20, 0x40}, 71},  // IEEE single, target order
        {1, "f", "2.5", false, true, 0x20, {0x40, 0x20, 0x00, 0x00}, 81},
        {1, "s", "4660", false, true, 0x12, {0x12, 0x34}, 81},            // types 1 and 5 mirror the reads
        {9, "s", "4660", false, true, 0x12, {0x34, 0x12}, 71},
        {6, "ps", "64", false, true, 0x60, {0x40, 0x00}, 71},
        {6, "d", "1.25", false, true, 0x24, {0x00, 0x00, 0xA0, 0x3F}, 71},  // a 32-bit double
        {6, "e", "1", false, true, 0x28, {0x01, 0x00}, 71},                 // an enumeration as an int
        {6, "e", "-3", false, true, 0x28, {0xFD, 0xFF}, 71},
        {6, "e", "ffffffff", true, true, 0x28, {0xFF, 0xFF}, 71},
        // Hexadecimal is the field's bit pattern: a negative one as it shows, sign-extended.
        {6, "s", "ffff8000", true, true, 0x12, {0x00, 0x80}, 71},
        {6, "s", "8000", true, true, 0x12, {0x00, 0x80}, 71},
        {6, "l", "ffffffff", true, true, 0x18, {0xFF, 0xFF, 0xFF, 0xFF}, 71},
        {6, "c", "ffffff80", true, true, 0x10, {0x80}, 71},
        {6, "c", "ffffffffffffff80", true, true, 0x10, {0x80}, 71},
        {6, "bits.f3", "fffffffc", true, true, 0x90, {0xAC}, 71},
        {9, "s", "ffff8000", true, true, 0x12, {0x00, 0x80}, 71},
        {1, "s", "ffff8000", true, true, 0x12, {0x80, 0x00}, 81},
        {6, "s", "10000", true, false, 0, {}, 0},      // a bit above the field
        {6, "s", "ffff7000", true, false, 0, {}, 0},   // not the sign of the field
        {6, "us", "ffff8000", true, false, 0, {}, 0},  // an unsigned field has no sign to extend
        {6, "uc", "ffffff80", true, false, 0, {}, 0},
        {6, "pt.y", "7", false, true, 0x42, {0x07, 0x00}, 71},
        {6, "pt", "1", false, false, 0, {}, 0},
        {6, "nothing", "1", false, false, 0, {}, 0},
        {6, "s", "abc", false, false, 0, {}, 0},
        {9, "reg", "1", false, false, 0, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.expression + " := " + c.value);
        Engine e(c.type);
        fillLittle(e.host, c.type == 1 ? 80 : 65);
        EXPECT_EQ(e.engine.AssignExpressionValue(c.expression, c.value, c.hex, 0, 0).written, c.ok);
        if (!c.ok) {
            EXPECT_TRUE(e.host.writes.empty());
            continue;
        }
        ASSERT_EQ(e.host.writes.size(), 1u);
        EXPECT_EQ(e.host.writes[0].address, c.address);
        EXPECT_EQ(e.host.writes[0].units, c.units);
        EXPECT_EQ(e.host.writes[0].space, c.space);
    }
}

TEST(Watch, AnAssignmentThatWritesNothingSaysWhy) {
    const struct {
        const char* expression;
        const char* value;
        bool hex;
        const char* reason;
    } cases[] = {
        {"pt", "1", false, nwb::kMsgNotWritable},
        {"fn", "1", false, nwb::kMsgNotWritable},
        {"nothing", "1", false, nwb::kMsgUnknownVariable},
        {"pt.", "1", false, nwb::kMsgExpressionError},
        {"s", "abc", false, nwb::kMsgValueNotValid},
        {"s", "xyz", true, nwb::kMsgValueNotValid},
        {"c", "200", false, nwb::kMsgValueOutOfRange},
        {"us", "-1", false, nwb::kMsgValueOutOfRange},
        {"v", "1", false, nwb::kMsgNotWritable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " := " + c.value);
        Engine e(6);
        fillLittle(e.host, 65);
        const nwb::AssignResult r = e.engine.AssignExpressionValue(c.expression, c.value, c.hex, 0, 0);
        EXPECT_FALSE(r.written);
        EXPECT_EQ(r.reason, c.reason);
        EXPECT_TRUE(e.host.writes.empty());
    }
    Engine r(9);
    EXPECT_EQ(r.engine.AssignExpressionValue("reg", "1", false, 0, 0).reason, nwb::kMsgRegisterVariable);
}

}  // namespace
