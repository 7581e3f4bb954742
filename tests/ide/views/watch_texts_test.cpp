// The watch windows' texts: values by kind and radix, watch-variable rows, the radix switch,
// typed values packed for a write, expression paths, and the call-stack lines.
#include "ide/views/watch_texts.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ide/views/call_stack_text.h"

namespace {

using nwb::FormatValue;

// Copying the bytes keeps the bit pattern, where a cast would convert the number: 2.5f cast to
// uint32_t is 2. The cases need the pattern, because FormatValue takes even real numbers as 32-bit
// words.
uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

TEST(FormatValue, PerKindAndRadix) {
    // A value reaches FormatValue as two 32-bit words, so a double is split. Here the low word is
    // 0 and the high word 0x3FE00000, so a formatter that ignored the high word would print
    // 0.000000.
    const uint64_t half = 0x3FE0000000000000ULL;  // 0.5 as a double
    struct Case {
        int kind;
        uint32_t low, high;
        const char* decimal;
        const char* hex;
    };
    // The same word reads differently by kind. Kind 1 takes the low 16 bits as signed, so 0x8000
    // is -32768, and its hexadecimal text shows the value widened to 32 bits, 0xffff8000. Kind 11
    // cuts 0xFFFFFFFF to 65535, while 12 and 13 keep all 32 bits. Kind 14 is hexadecimal in both
    // radixes, and kinds 6 and 17 give no text. For kind 10, 0x110000 lies just past the last code
    // point and 0xD800 is a surrogate, so both show the replacement character U+FFFD.
    const Case cases[] = {
        {0, 65, 0, "65  'A'", "0x41  'A'"},
        {0, 0, 0, "0  ' '", "0x0  ' '"},
        {0, 0xE9, 0, "233  '\xC3\xA9'", "0xe9  '\xC3\xA9'"},  // Latin-1 e acute
        {0, 10, 0, "10  ' '", "0xa  ' '"},                    // a control character shows as a blank
        {10, 0x20AC, 0, "8364  '\xE2\x82\xAC'", "0x20ac  '\xE2\x82\xAC'"},
        {10, 0x110000, 0, "1114112  '\xEF\xBF\xBD'", "0x110000  '\xEF\xBF\xBD'"},  // not a code point
        {10, 0xD800, 0, "55296  '\xEF\xBF\xBD'", "0xd800  '\xEF\xBF\xBD'"},
        {1, 0xFFFFFFFF, 0, "-1", "0xffffffff"},
        {1, 0x8000, 0, "-32768", "0xffff8000"},
        {2, 0xFFFFFFFF, 0, "-1", "0xffffffff"},
        {3, 0xFFFFFFFF, 0, "-1", "0xffffffff"},
        {3, 0x7FFFFFFF, 0, "2147483647", "0x7fffffff"},
        {4, FloatBits(1.5f), 0, "1.500000", "1.500000"},
        {5, static_cast<uint32_t>(half), static_cast<uint32_t>(half >> 32), "0.500000", "0.500000"},
        {8, 7, 0, "7", "0x7"},
        {11, 0xFFFFFFFF, 0, "65535", "0xffff"},
        {12, 0xFFFFFFFF, 0, "4294967295", "0xffffffff"},
        {13, 0xFFFFFFFF, 0, "4294967295", "0xffffffff"},
        {14, 0x1234, 0, "0x1234", "0x1234"},
        {6, 1, 0, "", ""},
        {17, 1, 0, "", ""},
    };
    for (const Case& c : cases) {
        // The fourth argument is the size in bits, and 0 leaves it unstated. The kind alone then
        // decides the layout: kind 4 reads the low word as a float, and kind 5 joins both words
        // into a double.
        EXPECT_EQ(FormatValue(c.kind, c.low, c.high, 0, false), c.decimal) << "kind " << c.kind << " " << c.low;
        EXPECT_EQ(FormatValue(c.kind, c.low, c.high, 0, true), c.hex) << "kind " << c.kind << " " << c.low;
    }
    // A real number shows the value of as many bits as its value says it has.
    EXPECT_EQ(FormatValue(5, FloatBits(2.5f), 0, 32, false), "2.500000");
    // A stated size overrules the kind: with 32 bits, kind 5 reads the low word 0xBF400000 as a
    // float, -0.75. The radix flag has no effect on a real number.
    EXPECT_EQ(FormatValue(5, FloatBits(-0.75f), 0, 32, true), "-0.750000");
    EXPECT_EQ(FormatValue(4, FloatBits(1.5f), 0, 32, false), "1.500000");
    EXPECT_EQ(FormatValue(5, static_cast<uint32_t>(half), static_cast<uint32_t>(half >> 32), 64, false), "0.500000");
    // 48 bits is neither a float nor a double, so the text says so instead of showing a number
    // made from the wrong layout.
    EXPECT_EQ(FormatValue(5, 1, 2, 48, false), "(a real number of 48 bits cannot be shown)");
    EXPECT_EQ(nwb::SymbolNotFoundText("foo"), "Error: symbol \" foo \" not found");
    EXPECT_EQ(nwb::AddressText(2, 0x1f00), "0X1F00");
    EXPECT_EQ(nwb::AddressText(17, 0x1f00), "");
}

// Parts are joined with a dot, except that an element such as [3] follows its parent directly. The
// result must be an expression the evaluator can read again.
TEST(ExpressionPath, MembersAndElements) {
    EXPECT_EQ(nwb::ExpressionPath({"v", "s", "y"}), "v.s.y");
    EXPECT_EQ(nwb::ExpressionPath({"a", "[3]"}), "a[3]");
    EXPECT_EQ(nwb::ExpressionPath({"p", "[1]", "x"}), "p[1].x");
    EXPECT_EQ(nwb::ExpressionPath({"total"}), "total");
    // A parent that is not a postfix expression is bracketed, so the member is read of it.
    EXPECT_EQ(nwb::ExpressionPath({"*ps", "i"}), "(*ps).i");
    // An index binds tighter than a star, just as a dot does, so the parent is bracketed before
    // [1] too. The leading blank of the typed text stays inside the brackets.
    EXPECT_EQ(nwb::ExpressionPath({" **pps", "[1]", "x"}), "( **pps)[1].x");
    // A parent already in brackets gets no second pair, and ps->s below needs none because it is a
    // postfix expression.
    EXPECT_EQ(nwb::ExpressionPath({"(*ps)", "i"}), "(*ps).i");
    EXPECT_EQ(nwb::ExpressionPath({"ps->s", "i"}), "ps->s.i");
}

TEST(WatchRow, TextsPerKindRadixAndState) {
    const uint8_t minusOne[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // The last two bytes are filler: a WORD must take only the first two, low byte first, giving
    // 0x1234 or 4660. Reading further would bring 0xEE into the text.
    const uint8_t word[4] = {0x34, 0x12, 0xEE, 0xEE};
    float f = 2.5f;
    uint8_t floatBytes[4];
    std::memcpy(floatBytes, &f, 4);
    struct Case {
        int kind;
        const uint8_t* value;
        bool hex, offline;
        const char* text;
        const char* type;
    };
    // A BYTE is unsigned, so 0xFF is 255, while a LONG is signed, so four 0xFF bytes are -1.
    // Hexadecimal texts here carry no 0x prefix. The last row shows that being offline hides the
    // value but keeps the type name.
    const Case cases[] = {
        {1, minusOne, false, false, "255", "BYTE"},     {1, minusOne, true, false, "FF", "BYTE"},
        {2, word, false, false, "4660", "WORD"},        {2, word, true, false, "1234", "WORD"},
        {4, minusOne, false, false, "-1", "LONG"},      {4, minusOne, true, false, "FFFFFFFF", "LONG"},
        {5, floatBytes, false, false, "2.500000", "FLOAT"}, {5, floatBytes, true, false, "2.500000", "FLOAT"},
        {0, word, false, false, "????", "LABEL"},       {3, word, false, false, "????", "UNKNOWN"},
        {4, minusOne, false, true, "????", "LONG"},
    };
    for (const Case& c : cases) {
        const nwb::WatchRowTexts row = nwb::WatchRowOf(c.kind, c.value, 0xabc, "data", c.hex, c.offline);
        EXPECT_EQ(row.value, c.text) << c.kind << " hex " << c.hex;
        EXPECT_EQ(row.type, c.type);
        // The address is padded to six digits, and the section name given as "data" comes back in
        // capitals.
        EXPECT_EQ(row.address, "0X000ABC");
        EXPECT_EQ(row.section, "DATA");
    }
    const nwb::WatchRowTexts unknown = nwb::UnknownWatchRow();
    EXPECT_EQ(unknown.value + unknown.type + unknown.address + unknown.section, "????????????????");
}

// The switch works on the text already shown, without reading the target. Hexadecimal text stands
// for a 32-bit two's complement number, which is why FFFFFFFF goes back to -1 and not to
// 4294967295. Text that is no number passes through unchanged.
TEST(WatchRow, RadixSwitchRoundTrips) {
    EXPECT_EQ(nwb::DecimalToHexText("-1"), "FFFFFFFF");
    EXPECT_EQ(nwb::HexToDecimalText("FFFFFFFF"), "-1");
    EXPECT_EQ(nwb::DecimalToHexText("4660"), "1234");
    EXPECT_EQ(nwb::HexToDecimalText("1234"), "4660");
    EXPECT_EQ(nwb::DecimalToHexText("????"), "????");
    EXPECT_TRUE(nwb::ConvertsOnRadixSwitch("LONG", "12"));
    EXPECT_FALSE(nwb::ConvertsOnRadixSwitch("FLOAT", "1.000000"));
    EXPECT_FALSE(nwb::ConvertsOnRadixSwitch("BYTE", "????"));
}

TEST(PackWatchValue, TypedValuesAndRefusals) {
    using Bytes = std::array<uint8_t, 4>;
    struct Case {
        int kind;
        const char* text;
        bool decimal;
        // An empty optional means the text is refused and there is nothing to write.
        std::optional<Bytes> bytes;
    };
    const float f = 1.25f;
    Bytes floatBytes;
    std::memcpy(floatBytes.data(), &f, 4);
    // A number may be typed by its signed or unsigned reading, so 255 and -1 both pack to 0xFF in
    // a BYTE. Values are stored low byte first and the unused bytes are zero: 4660 is 0x1234,
    // packed as 34 12 00 00. The limit is on the value, not on the digits: hexadecimal 100 is 256
    // and does not fit a BYTE. Text such as 12a is refused whole, not cut to 12.
    const Case cases[] = {
        {1, "255", true, Bytes{0xFF, 0, 0, 0}},
        {1, "-1", true, Bytes{0xFF, 0, 0, 0}},
        {1, "256", true, std::nullopt},     // a BYTE cannot hold it
        {1, "-129", true, std::nullopt},
        {1, "FF", false, Bytes{0xFF, 0, 0, 0}},
        {1, "100", false, std::nullopt},
        {2, "4660", true, Bytes{0x34, 0x12, 0, 0}},
        {2, "65536", true, std::nullopt},
        {2, "abcd", false, Bytes{0xCD, 0xAB, 0, 0}},
        {4, "-1", true, Bytes{0xFF, 0xFF, 0xFF, 0xFF}},
        {4, "12345678", false, Bytes{0x78, 0x56, 0x34, 0x12}},
        {4, "4294967295", true, Bytes{0xFF, 0xFF, 0xFF, 0xFF}},
        {4, "4294967296", true, std::nullopt},
        {4, "100000000", false, std::nullopt},
        {5, "1.25", true, floatBytes},
        {5, "x", true, std::nullopt},
        {4, "", true, std::nullopt},
        {4, "12a", true, std::nullopt},
        {4, "-", true, std::nullopt},
        {0, "1", true, std::nullopt},  // a label has no value to write
    };
    for (const Case& c : cases) EXPECT_EQ(nwb::PackWatchValue(c.kind, c.text, c.decimal), c.bytes) << c.kind << " " << c.text;
    EXPECT_TRUE(nwb::IsWholeNumber("-12", true));
    // A minus sign counts only in decimal.
    EXPECT_FALSE(nwb::IsWholeNumber("-12", false));
    EXPECT_FALSE(nwb::IsWholeNumber("1.5", true));
    EXPECT_TRUE(nwb::IsWholeNumber("FACE", false));
}

TEST(CallStackText, LinesJoinedAndPositionsRead) {
    EXPECT_EQ(nwb::JoinCallStack({}), "");
    // Each line ends with a newline, the last one too, so an empty stack gives empty text and not
    // a single newline.
    EXPECT_EQ(nwb::JoinCallStack({"main( )", "start( )"}), "main( )\nstart( )\n");
    struct Case {
        std::string line;
        std::optional<std::string> file;
        int number;
    };
    // The name is 310 characters long (3 + 300 + 7), which would show up a reader that copies into
    // a short fixed buffer.
    const std::string longName = "/p/" + std::string(300, 'd') + "/main.c";
    // The file name is everything after the blanks that follow the number, so it may hold a blank
    // itself, as in a file.c. A position counts only when both number and name are present, and
    // 99999999999 is refused because it does not fit a 32-bit int.
    const Case cases[] = {
        {"count( n = 3 )  line no = 12  /p/main.c", "/p/main.c", 12},
        {"f( )  line no = 7  " + longName, longName, 7},  // read whole, however long
        {"f( )  line no = 7  a file.c", "a file.c", 7},
        {"f( )", std::nullopt, 0},                        // no source position
        {"f( )  line no =   x.c", std::nullopt, 0},       // no number
        {"f( )  line no = 7", std::nullopt, 0},           // no file name
        {"f( )  line no = 7 ", std::nullopt, 0},
        {"f( )  line no = 99999999999  x.c", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        // A failed ASSERT_EQ leaves the test at once, so past it both sides agree on whether there
        // is a position. The check after it skips lines that rightly have none, since reading an
        // empty optional is undefined.
        const auto at = nwb::ParseCallStackLine(c.line);
        ASSERT_EQ(at.has_value(), c.file.has_value()) << c.line;
        if (!at) continue;
        EXPECT_EQ(at->file, *c.file);
        EXPECT_EQ(at->line, c.number);
    }
}

}  // namespace
