// Reading an object module's symbol and string tables, and the names the
// archive index takes from them; damaged modules give a status, never a read
// past their bytes.
#include <gtest/gtest.h>

#include <functional>

#include "coff/archive.h"
#include "coff/coffreader.h"
#include "objectfixture.h"

namespace {

using coff::Bytes;
using coff::CoffReadStatus;
using qlibtest::makeObject;
using qlibtest::ObjectLayout;
using qlibtest::ObjectPlan;

// Overwrites four bytes in place, lowest first: 0x10000 becomes 00 00 01 00. The caller must make
// sure that at + 3 is inside the buffer.
void putLe32At(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// One plan with each kind of symbol, so the tests can tell which ones reach the index. It mixes
// names of up to 8 characters, which fit the symbol's own name field, with longer ones that need
// the string table.
ObjectPlan richSpec() {
    ObjectPlan plan;
    plan.publics = {"_main", "a_rather_long_public_name", "x"};
    plan.externs = {"_printf", "an_external_long_name"};
    plan.statics = {"local_static_thing"};
    plan.absolutes = {"ABSVAL"};
    return plan;
}

TEST(CoffReader, ReadsSymbolsAuxEntriesAndLongNames) {
    ObjectLayout layout;
    Bytes object = makeObject(richSpec(), &layout);
    coff::CoffObjectSymbols symbols;
    ASSERT_EQ(coff::readCoffSymbols(coff::ByteSpan(object), symbols), CoffReadStatus::Ok);
    EXPECT_EQ(symbols.header.magic, coff::kProcOrvoB);
    // The header's count includes aux entries, so it is 11 here although only 9 symbols come out.
    EXPECT_EQ(symbols.header.symbolCount, layout.symbolCount);
    // .file, .text, 1 static, 3 publics, 1 absolute, 2 externals; the first two with one aux each.
    ASSERT_EQ(symbols.symbols.size(), 9u);
    EXPECT_EQ(symbols.symbols[0].aux.size(), 1u);
    // Indexes count table entries, not symbols. .file and its aux take 0 and 1, .text and its aux
    // 2 and 3, so the static after them is number 4.
    EXPECT_EQ(symbols.symbols[1].index, 2u);
    EXPECT_EQ(symbols.symbols[1].aux[0].u32At(0), 10u);  // section size in units
    EXPECT_EQ(symbols.symbols[2].index, 4u);
    EXPECT_TRUE(symbols.hasStringTable);
    std::vector<std::string> names;
    for (const coff::CoffSymbolEntry& e : symbols.symbols) {
        names.emplace_back(*symbols.nameOf(e.symbol));
    }
    EXPECT_EQ(names, (std::vector<std::string>{".file", ".text", "local_static_thing", "_main",
                                               "a_rather_long_public_name", "x", "ABSVAL", "_printf",
                                               "an_external_long_name"}));
}

TEST(CoffReader, IndexNamesAreDefinedExternalsOnly) {
    Bytes object = makeObject(richSpec());
    std::vector<std::string> names;
    ASSERT_EQ(coff::archiveMemberSymbols(coff::ByteSpan(object), names), CoffReadStatus::Ok);
    // The static, the absolute and the two undefined externals are left out, and the rest keep the
    // order of the symbol table.
    EXPECT_EQ(names, (std::vector<std::string>{"_main", "a_rather_long_public_name", "x"}));
}

TEST(CoffReader, EveryProcessorIdIncludingTolqIsRead) {
    // Runs over the library's own list, so an id added there is covered without a change here.
    for (std::uint16_t id : coff::kProcessorIds) {
        ObjectPlan plan;
        plan.processor = id;
        plan.publics = {"entry"};
        std::vector<std::string> names;
        Bytes object = makeObject(plan);
        EXPECT_EQ(coff::archiveMemberSymbols(coff::ByteSpan(object), names), CoffReadStatus::Ok) << std::hex << id;
        EXPECT_EQ(names, std::vector<std::string>{"entry"});
    }
}

TEST(CoffReader, ForeignFilesAreNotCoff) {
    ObjectPlan plan;
    // The object is well formed apart from this id, so the id alone must cause the rejection.
    plan.processor = 0x014C;
    plan.publics = {"entry"};
    Bytes foreign = makeObject(plan);
    // Filled beforehand to show that a failed call empties the caller's list and leaves no names
    // of an earlier module in it.
    std::vector<std::string> names{"stale"};
    EXPECT_EQ(coff::archiveMemberSymbols(coff::ByteSpan(foreign), names), CoffReadStatus::NotCoff);
    EXPECT_TRUE(names.empty());
    // Long enough for a header, so the status must come from the first two bytes and not from a
    // lack of data.
    std::string text = "just some text, long enough for a header";
    Bytes textBytes(text.begin(), text.end());
    coff::CoffObjectSymbols symbols;
    EXPECT_EQ(coff::readCoffSymbols(coff::ByteSpan(textBytes), symbols), CoffReadStatus::NotCoff);
}

// Cut anywhere after its magic, a module is never read as whole, except where
// it ends right after its symbol table (a module may have no string table).
TEST(CoffReader, EveryTruncationIsRejected) {
    ObjectLayout layout;
    Bytes object = makeObject(richSpec(), &layout);
    for (std::size_t length = 0; length < object.size(); ++length) {
        Bytes cut(object.begin(), object.begin() + static_cast<long>(length));
        coff::CoffObjectSymbols symbols;
        CoffReadStatus status = coff::readCoffSymbols(coff::ByteSpan(cut), symbols);
        // Nothing follows the last symbol here, which counts as having no string table. One byte
        // more is the start of an incomplete table size, and that is Truncated again.
        if (length == layout.stringTableOffset) {
            EXPECT_EQ(status, CoffReadStatus::Ok);
            // Long names then have no table: the index calls them "blanksym".
            std::vector<std::string> names;
            ASSERT_EQ(coff::archiveMemberSymbols(coff::ByteSpan(cut), names), CoffReadStatus::Ok);
            // "_main" and "x" survive because they are stored inside their symbols.
            EXPECT_EQ(names, (std::vector<std::string>{"_main", "blanksym", "x"}));
        } else if (length < 2) {
            EXPECT_EQ(status, CoffReadStatus::NotCoff);  // no magic to go by
        } else {
            EXPECT_EQ(status, CoffReadStatus::Truncated) << "length " << length;
        }
    }
}

TEST(CoffReader, InconsistentTablesGiveStatus) {
    ObjectLayout layout;
    const Bytes good = makeObject(richSpec(), &layout);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        CoffReadStatus expected;
    };
    // The header holds the symbol table's offset at byte 8 and the symbol count at byte 12.
    // Symbols take 18 bytes each, with the aux count in byte 17. Both header values are near the
    // 32-bit limit, so 18 * count or offset + size would wrap if added up in 32 bits and might
    // look valid. Three aux entries claimed by the last entry overrun the table though the file
    // has its full length, hence Corrupt and not Truncated.
    const std::vector<Case> cases = {
        {"symbol count beyond the file", [](Bytes& b) { putLe32At(b, 12, 0xFFFFFFFF); }, CoffReadStatus::Truncated},
        {"symbol table offset beyond the file", [](Bytes& b) { putLe32At(b, 8, 0xFFFFFFF0); }, CoffReadStatus::Truncated},
        {"aux count past the table's end",
         [&](Bytes& b) { b[layout.symbolTableOffset + 18 * (layout.symbolCount - 1) + 17] = 3; },
         CoffReadStatus::Corrupt},
        {"string table size beyond the file",
         [&](Bytes& b) { putLe32At(b, layout.stringTableOffset, 0x10000); }, CoffReadStatus::Truncated},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        c.damage(bad);
        coff::CoffObjectSymbols symbols;
        EXPECT_EQ(coff::readCoffSymbols(coff::ByteSpan(bad), symbols), c.expected) << c.what;
        std::vector<std::string> names;
        // The index builder has to hand on the reader's status unchanged instead of returning
        // names from a damaged module.
        EXPECT_EQ(coff::archiveMemberSymbols(coff::ByteSpan(bad), names), c.expected) << c.what;
    }
    // A long name whose offset lies outside the string table cannot be named.
    Bytes bad = good;
    // Six entries come before it: two for .file, two for .text, one static and "_main", which
    // makes 108 bytes.
    std::size_t longPublic = layout.symbolTableOffset + 18 * 6;  // after .file+aux, .text+aux, static, _main
    // A long name has its string table offset in the second half of the 8-byte name field, hence +
    // 4. The table bounds all remain valid, and only this one reference leads nowhere.
    putLe32At(bad, longPublic + 4, 0x7000);
    std::vector<std::string> names;
    EXPECT_EQ(coff::archiveMemberSymbols(coff::ByteSpan(bad), names), CoffReadStatus::Corrupt);
}

TEST(CoffReader, IndexNameRulesForInlineAndLongNames) {
    // Built by hand without any object bytes, so the naming rules are tested apart from the
    // reader.
    coff::CoffObjectSymbols object;
    object.hasStringTable = true;
    const std::string longName(150, 'L');
    const std::uint32_t longOffset = object.strings.add(longName);
    const std::uint32_t normalOffset = object.strings.add("normal_long_name");
    struct Case {
        coff::CoffName field;
        const char* expected;
    };
    // An inline name ends at a zero byte, at a byte outside printable ASCII, or after all 8
    // characters, when no zero byte follows. The row starting with a zero is still inline, since
    // 'x' makes its first half nonzero, and gives an empty name instead of a table lookup.
    const Case cases[] = {
        {{'a', 'b', 'c', 0, 'z', 'z', 'z', 'z'}, "abc"},
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, "abcdefgh"},
        {{'a', 'b', 0x1F, 'c', 0, 0, 0, 0}, "ab"},
        {{'a', 'b', 0x7F, 'c', 0, 0, 0, 0}, "ab"},
        {{'a', 'b', 0x80, 'c', 0, 0, 0, 0}, "ab"},
        {{'a', 0xFF, 'c', 0, 0, 0, 0, 0}, "a"},
        {{0, 'x', 0, 0, 0, 0, 0, 0}, ""},
        {coff::coffLongName(normalOffset), "normal_long_name"},
    };
    for (const Case& c : cases) {
        coff::CoffSymbol symbol;
        symbol.name = c.field;
        EXPECT_EQ(coff::archiveSymbolName(object, symbol), std::string(c.expected));
    }
    coff::CoffSymbol symbol;
    symbol.name = coff::coffLongName(longOffset);
    // Names from the table are cut too: of the 150 characters, 132 remain.
    EXPECT_EQ(coff::archiveSymbolName(object, symbol), std::string(132, 'L'));
    // The table's size is the first offset outside it, so this tests the exact limit. The result
    // is no value at all, which differs from the empty name above.
    symbol.name = coff::coffLongName(object.strings.size());
    EXPECT_FALSE(coff::archiveSymbolName(object, symbol));
    // The strings are still in the object, so the flag alone decides. Without a table a long name
    // gets the fixed substitute and is no error.
    object.hasStringTable = false;
    symbol.name = coff::coffLongName(4);
    EXPECT_EQ(coff::archiveSymbolName(object, symbol), std::string("blanksym"));
}

}  // namespace
