// The disassembly listing over a fake code memory and a disassembler entry
// of the test's own: the line layout (address column, ten unit columns of an
// instruction of up to fifteen units, the text), undecoded lines, scrolling
// that never decodes backwards, the scroll range, going to and showing
// addresses, the PC marker, typing, offline and the change marks.
#include "ide/views/code_mem_mask.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "common/idle_memory_services.h"
#include "ide/debug/commands/disassembly.h"
#include "listing_host_fake.h"

namespace {

using nwb::MaskKey;
using nwb::NrCodeMemMask;
using nwbtest::ListingHost;
using nwb::ScrollCode;

// Unit v decodes to an instruction of v & 0xF units (0: nothing decodes), text "op<v>".
uint32_t FakeDisassemble(uint32_t* flags, uint32_t, const uint16_t* code, char* text) {
    *flags = 0;
    if (text) std::snprintf(text, 60, "op%x", code[0]);
    return code[0] & 0xF;
}

class ListingServices final : public nwbtest::IdleMemoryServices, public nwb::DisassemblyServices {
public:
    // Every unit a one-unit instruction.
    explicit ListingServices(uint32_t size) : units(size, 1) {}
    bool ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int) override {
        ++reads;
        if (static_cast<uint64_t>(address) + count > units.size()) {
            const uint32_t have = address < units.size() ? static_cast<uint32_t>(units.size()) - address : 0;
            std::copy_n(units.begin() + address, have, out);
            return true;
        }
        std::copy_n(units.begin() + address, count, out);
        return true;
    }
    bool WriteTargetMemory(const uint16_t* in, uint32_t address, uint32_t count, int code) override {
        writes.push_back({address, in[0], code});
        std::copy_n(in, count, units.begin() + address);
        return true;
    }
    // DisassemblyServices
    uint32_t ReadPC() override { return pc; }
    bool IsDebugging() override { return pc != kNoPc; }
    int GetEmulatorType() override { return emulatorType; }
    // No bank register: the program's addresses are the memory's.
    nwb::TargetMemory& ProgramCode() override { return *this; }
    int DisassembleXtensa(std::vector<nwb::DisassemblyLine>& lines, uint32_t address, const uint16_t* code,
                          uint32_t count) override {
        ++xtensaCalls;
        lines.clear();
        for (uint32_t i = 0; i + 1 < count && i < 4; i += 2) lines.push_back({address + i, "xt", 2, {code[i], code[i + 1]}});
        return static_cast<int>(lines.size());
    }

    struct Write {
        uint32_t address;
        uint16_t value;
        int code;
        bool operator==(const Write&) const = default;
    };
    std::vector<uint16_t> units;
    std::vector<Write> writes;
    int reads = 0;
    uint32_t pc = kNoPc;
    int emulatorType = 1;
    int xtensaCalls = 0;
};

class ListingTest : public testing::Test {
public:
    explicit ListingTest(uint32_t size = 0x1000) : services(size) {
        listing.SetRangeSize(size);
        host.listing = &listing;
        binding.BindEntry(FakeDisassemble);
        listing.SetDisassembly(&binding);
        listing.SetOffline(false);
    }
    void Show() { listing.RefreshListing(); }
    uint32_t FirstAddress() { return listing.Lines()[static_cast<size_t>(host.first)].address; }
    std::string Line(int n) { return listing.LineText(n); }
    // The address and units of a line, without the padding and the text.
    std::string Head(int n) {
        std::string line = Line(n).substr(0, static_cast<size_t>(listing.TextColumn()));
        while (!line.empty() && line.back() == ' ') line.pop_back();
        return line;
    }
    std::string Text(int n) {
        std::string text = Line(n).substr(static_cast<size_t>(listing.TextColumn()));
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }

    ListingServices services;
    ListingHost host;
    nwb::MaskModel model{host};
    NrCodeMemMask listing{model, host, services, services};
    nwb::NrDisassembly binding;
};

TEST_F(ListingTest, LinesShowTheAddressTenUnitColumnsAndTheText) {
    // 0: a two-unit instruction, 2: one of fifteen units, 0x11: one unit, 0x12: nothing decodes.
    services.units[0] = 0x2;
    services.units[1] = 0xABCD;
    services.units[2] = 0xF;
    for (int i = 3; i < 0x11; ++i) services.units[static_cast<size_t>(i)] = static_cast<uint16_t>(0x100 + i);
    services.units[0x11] = 0x21;
    services.units[0x12] = 0;
    Show();
    ASSERT_GE(listing.Lines().size(), 8u);
    EXPECT_EQ(listing.LineLength(), 7 + 50 + 60 + 1);
    EXPECT_EQ(Head(0), "000000 0002 ABCD");
    EXPECT_EQ(Text(0), "OP2");
    // Fifteen units kept in the line, ten shown; the next line starts after all of them.
    EXPECT_EQ(listing.Lines()[1].code.size(), 15u);
    EXPECT_EQ(Head(1), "000002 000F 0103 0104 0105 0106 0107 0108 0109 010A 010B");
    EXPECT_EQ(listing.LastDigitColumn(1), 7 + 10 * 5 - 2);
    EXPECT_EQ(Head(2), "000011 0021");
    // Nothing decodes at 0x12: the rest of the visible rows are undecoded lines of one unit.
    for (int n = 3; n < 8; ++n) {
        char head[32];
        std::snprintf(head, sizeof head, "%06X %04X", 0x12 + n - 3, services.units[static_cast<size_t>(0x12 + n - 3)]);
        EXPECT_EQ(Head(n), head) << n;
        EXPECT_EQ(Text(n), "????") << n;
    }
    EXPECT_EQ(listing.Lines().size(), 8u) << "undecoded lines fill the visible rows only";
    EXPECT_EQ(host.max, 0x1000u / 10 - 1);
    EXPECT_EQ(host.pageStep, 8u);
}

// The undecoded lines after the decoded ones start after every unit of the last instruction.
TEST_F(ListingTest, UndecodedLinesStartAfterTheLastInstructionsLastUnit) {
    services.units[0] = 0x3;  // three units: 0 to 2
    services.units[1] = 0x100;
    services.units[2] = 0x101;
    services.units[3] = 0;  // nothing decodes from here
    Show();
    EXPECT_EQ(Head(0), "000000 0003 0100 0101");
    EXPECT_EQ(Head(1), "000003 0000");
    EXPECT_EQ(Text(1), "????");
    EXPECT_EQ(Head(2), "000004 0001");
}

TEST_F(ListingTest, TextsAreCutToSixtyCharactersAndUnprintableCharactersShowAsQuestionMarks) {
    const auto entry = [](uint32_t* flags, uint32_t, const uint16_t*, char* text) -> uint32_t {
        *flags = 0;
        if (text) std::snprintf(text, 60, "ld\ta,\x7f%s", std::string(70, 'x').c_str());
        return 1;
    };
    binding.BindEntry(entry);
    Show();
    EXPECT_EQ(Text(0), "LD A,?" + std::string(53, 'X'));
    EXPECT_EQ(Line(1).size(), static_cast<size_t>(listing.LineLength() - 1)) << "the next line keeps its layout";
    EXPECT_EQ(Head(1), "000001 0001");
}

TEST_F(ListingTest, WithoutABindingOrOfflineTheLinesAreUndecoded) {
    listing.SetDisassembly(nullptr);
    Show();
    EXPECT_EQ(Head(0), "000000 0001");
    EXPECT_EQ(Text(0), "????");
    EXPECT_EQ(listing.Lines().size(), 8u);
    listing.SetOffline(true);
    const int reads = services.reads;
    Show();
    EXPECT_EQ(services.reads, reads) << "offline reads nothing";
    EXPECT_EQ(Head(0), "000000 ????");
    // The Xtensa simulator lists through the frame.
    listing.SetOffline(false);
    services.emulatorType = 7;
    Show();
    EXPECT_EQ(services.xtensaCalls, 1);
    EXPECT_EQ(Head(0), "000000 0001 0001");
    EXPECT_EQ(Text(0), "XT");
}

TEST(ListingAddressColumn, IsAsWideAsTheRangeNeedsAndAtLeastSixDigits) {
    struct Case {
        uint32_t size;
        int width;  // the column with its blank
    };
    for (const Case c : {Case{0x100, 7}, Case{0x1000000, 7}, Case{0x1000010, 8}}) {
        ListingServices services(std::min<uint32_t>(c.size, 0x10000));
        ListingHost host;
        nwb::MaskModel model(host);
        NrCodeMemMask listing(model, host, services, services);
        host.listing = &listing;
        listing.SetRangeSize(c.size);
        listing.SetOffline(false);
        listing.RefreshListing();
        EXPECT_EQ(listing.AddressWidth(), c.width) << std::hex << c.size;
        EXPECT_EQ(listing.UnitColumn(0), c.width);
        EXPECT_EQ(listing.LineText(1).substr(0, static_cast<size_t>(c.width + 4)),
                  std::string(static_cast<size_t>(c.width - 2), '0') + "1 0001");
    }
}

// Scrolling: a sequence of requests and where the listing stands after it.
TEST_F(ListingTest, ScrollingNeverDecodesBackwards) {
    struct Case {
        const char* name;
        std::function<void(ListingTest&)> act;
        uint32_t firstAddress;  // of the first visible line
        uint32_t windowStart;
    };
    const Case cases[] = {
        {"line up on the first loaded line", [](ListingTest& t) { t.listing.Scroll(ScrollCode::kLineUp); }, 0, 0},
        {"line down within the loaded lines", [](ListingTest& t) { t.listing.Scroll(ScrollCode::kLineDown); }, 1, 0},
        {"page down within the loaded lines", [](ListingTest& t) { t.listing.Scroll(ScrollCode::kPageDown); }, 7, 0},
        {"page down past them reloads at the last visible line",
         [](ListingTest& t) {
             t.listing.Scroll(ScrollCode::kPageDown);
             t.listing.Scroll(ScrollCode::kPageDown);
         },
         14, 14},
        {"line up after a reload does nothing",
         [](ListingTest& t) {
             t.listing.Scroll(ScrollCode::kPageDown);
             t.listing.Scroll(ScrollCode::kPageDown);
             t.listing.Scroll(ScrollCode::kLineUp);
         },
         14, 14},
        {"page up within the loaded lines",
         [](ListingTest& t) {
             t.listing.Scroll(ScrollCode::kPageDown);
             t.listing.Scroll(ScrollCode::kPageUp);
         },
         0, 0},
        {"the thumb onto a line of the first page scrolls",
         [](ListingTest& t) {
             t.listing.Scroll(ScrollCode::kLineDown);
             t.listing.Scroll(ScrollCode::kThumb, 0);
         },
         0, 0},
        {"the thumb onto a line below the first page reloads",
         [](ListingTest& t) { t.listing.Scroll(ScrollCode::kThumb, 1); }, 10, 10},
        {"the thumb beyond them reloads at its step", [](ListingTest& t) { t.listing.Scroll(ScrollCode::kThumb, 30); },
         300, 300},
        {"End goes to the last step", [](ListingTest& t) { t.listing.HandleKeyDown(MaskKey::kEnd, false); },
         (0xFFF / 10) * 10, (0xFFF / 10) * 10},
        {"Home after End", [](ListingTest& t) {
             t.listing.HandleKeyDown(MaskKey::kEnd, false);
             t.listing.HandleKeyDown(MaskKey::kHome, false);
         },
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listing.SetWindowStart(0);
        Show();
        c.act(*this);
        EXPECT_EQ(FirstAddress(), c.firstAddress);
        EXPECT_EQ(listing.WindowStart(), c.windowStart);
        EXPECT_EQ(host.barAddress, c.firstAddress) << "the address bar follows";
        EXPECT_EQ(host.bar, c.firstAddress / 10) << "the scroll bar follows";
    }
}

TEST(ListingRange, NotAMultipleOfTenScrollsToItsLastStep) {
    ListingServices services(0x1005);
    ListingHost host;
    nwb::MaskModel model(host);
    NrCodeMemMask listing(model, host, services, services);
    host.listing = &listing;
    listing.SetRangeSize(0x1005);
    listing.SetOffline(false);
    listing.RefreshListing();
    EXPECT_EQ(host.max, 0x1005u / 10 - 1);
    listing.HandleKeyDown(MaskKey::kEnd, false);
    EXPECT_EQ(listing.WindowStart(), (0x1004u / 10) * 10);
    // The range ends before the visible rows do: lines up to its last address only.
    EXPECT_EQ(listing.Lines().back().address, 0x1004u);
    listing.Scroll(ScrollCode::kLineDown);
    EXPECT_EQ(listing.Lines().front().address, (0x1004u / 10) * 10) << "nothing past the range";
}

TEST_F(ListingTest, GoingToAnAddressListsFromItAndRefusesOneBeyondTheRange) {
    services.units[29] = 0x3;  // 29..31 is one instruction
    Show();
    ASSERT_TRUE(listing.GoToAddress(29));
    EXPECT_EQ(FirstAddress(), 29u) << "decoded from the address asked for";
    EXPECT_EQ(listing.Lines()[1].address, 32u);
    EXPECT_EQ(host.bar, 2u);
    // The thumb at a step lists from its multiple of ten, here inside that instruction.
    listing.Scroll(ScrollCode::kThumb, 10);
    listing.Scroll(ScrollCode::kThumb, 3);
    EXPECT_EQ(FirstAddress(), 30u);
    EXPECT_EQ(listing.Lines()[1].address, 31u);
    EXPECT_FALSE(listing.GoToAddress(0x1000));
    EXPECT_EQ(services.warnings, std::vector<std::string>{"Address Out of Range."});
    EXPECT_EQ(FirstAddress(), 30u);
}

TEST_F(ListingTest, ThePcMarkerStandsBesideThePcLineAndScrollingClearsIt) {
    struct Case {
        uint32_t pc;
        const char* marker;  // "unset": never drawn
        int selectedLine;
    };
    const Case cases[] = {
        {0x0, ">", 0},
        {0x3, " \n \n \n>", 3},
        {0x7, " \n \n \n \n \n \n \n>", 7},
        // Not visible: the ">" below the last visible row.
        {0x9, " \n \n \n \n \n \n \n \n>", 8},
        {0x1001, "unset", -1},  // beyond the range
        {nwb::DisassemblyServices::kNoPc, "unset", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pc);
        Show();
        host.marker = "unset";
        services.pc = c.pc;
        listing.ShowPcMarker();
        EXPECT_EQ(host.marker, c.marker);
        if (c.selectedLine >= 0) {
            EXPECT_EQ(model.SelStart(), c.selectedLine * listing.LineLength());
            EXPECT_EQ(model.SelEnd(), (c.selectedLine + 1) * listing.LineLength() - 1);
            EXPECT_EQ(host.barAddress, c.pc);
        }
    }
    // A scroll clears it; it comes back when the PC line is still visible afterwards.
    services.pc = 3;
    Show();
    listing.ShowPcMarker();
    listing.Scroll(ScrollCode::kLineDown);
    EXPECT_EQ(host.marker, " \n \n>");
    listing.Scroll(ScrollCode::kPageDown);
    EXPECT_EQ(host.marker, "") << "the PC line scrolled out of view";
    EXPECT_EQ(listing.PcMarkerRow(), -1);
}

TEST_F(ListingTest, ShowCurrentPcAddressBringsThePcLineIntoView) {
    Show();
    services.pc = 0x9;  // loaded, below the visible lines
    listing.OnShowCurrentPcAddress();
    EXPECT_EQ(FirstAddress(), 2u) << "scrolled until the PC line is the last visible one";
    EXPECT_EQ(host.marker, " \n \n \n \n \n \n \n>");
    services.pc = 0x400;  // not loaded: the listing goes there
    listing.OnShowCurrentPcAddress();
    EXPECT_EQ(FirstAddress(), 0x400u);
    EXPECT_EQ(host.marker, ">");
    EXPECT_EQ(host.barAddress, 0x400u);
    // Only if visible: an address out of view moves nothing.
    listing.ShowCodeAddress(0x10, true);
    EXPECT_EQ(FirstAddress(), 0x400u);
    services.pc = nwb::DisassemblyServices::kNoPc;
    host.marker = "unset";
    listing.OnShowCurrentPcAddress();
    EXPECT_EQ(host.marker, "unset");
    EXPECT_EQ(FirstAddress(), 0x400u);
}

// A PC beyond the listed range (a stop in code above the ROM range) marks no line and moves
// nothing: the window says where the PC lies and what it lists, by either way of showing the PC;
// the word goes with the next marker drawn, a refresh's valid values, or the run going offline.
TEST_F(ListingTest, APcBeyondTheRangeIsSaidAndMarksNoLine) {
    listing.SetRangeStart(0x100);
    Show();
    services.pc = 0x105;
    listing.ShowCodeAddress(services.pc, false);
    ASSERT_EQ(host.marker, " \n \n \n \n \n>");
    const std::string said = "The PC (0x1100) lies outside the addresses this window lists (0x100-0x10FF).";
    const std::function<void()> shows[] = {
        [&] { listing.ShowCodeAddress(services.pc, false); },
        [&] { listing.ShowCodeAddress(services.pc, true); },
        [&] { listing.OnShowCurrentPcAddress(); },
    };
    for (const auto& show : shows) {
        services.pc = 0x1100;  // one past the range's end
        const uint32_t first = FirstAddress();
        show();
        EXPECT_EQ(host.pcOutside, said);
        EXPECT_EQ(host.marker, "");
        EXPECT_EQ(listing.PcMarkerRow(), -1);
        EXPECT_EQ(FirstAddress(), first);
        // Back inside: the marker, and no word.
        services.pc = 0x102;
        listing.ShowCodeAddress(services.pc, false);
        EXPECT_EQ(host.pcOutside, "");
        EXPECT_EQ(listing.PcMarkerRow(), 2);
    }
    services.pc = 0x80;  // below the range's start
    listing.ShowCodeAddress(services.pc, false);
    EXPECT_EQ(host.pcOutside, "The PC (0x80) lies outside the addresses this window lists (0x100-0x10FF).");
    listing.ClearPcMarker();
    EXPECT_EQ(host.pcOutside, "");
    listing.ShowCodeAddress(services.pc, false);
    listing.ForgetPcOutside();
    EXPECT_EQ(host.pcOutside, "");
    // An offline listing of a session (the target runs) says nothing of a PC.
    listing.SetOffline(true);
    listing.ShowCodeAddress(services.pc, false);
    EXPECT_EQ(host.pcOutside, "");
}

TEST_F(ListingTest, ATypedDigitWritesItsUnitAndTheLastDigitMovesToTheNextLine) {
    services.units[0] = 0x2;
    services.units[1] = 0x1234;
    Show();
    // The second unit's last digit: the unit is written, the caret goes to the next line's first unit.
    model.SetCaret(listing.UnitColumn(1) + 3);
    listing.HandleChar(U'9');
    ASSERT_EQ(services.writes.size(), 1u);
    EXPECT_EQ(services.writes[0], (ListingServices::Write{1, 0x1239, 71}));
    EXPECT_EQ(model.Caret(), listing.LineLength() + listing.UnitColumn(0));
    EXPECT_TRUE(host.valuesValid);
    // A digit in the middle of a unit writes the whole unit and stays on the line.
    listing.HandleChar(U'a');
    EXPECT_EQ(services.writes.back(), (ListingServices::Write{2, 0xA001, 71}));
    EXPECT_EQ(model.Caret(), listing.LineLength() + listing.UnitColumn(0) + 1);
    // "?", the text column, offline and Delete change nothing.
    const auto before = model.Text();
    listing.HandleChar(U'?');
    model.SetCaret(listing.TextColumn() + 2);
    listing.HandleChar(U'5');
    model.SetCaret(listing.UnitColumn(0));
    listing.HandleKeyDown(MaskKey::kDelete, false);
    EXPECT_EQ(model.Text(), before);
    // Offline the units are not known (shown at once, nothing read) and take no digit.
    const int reads = services.reads;
    listing.SetOffline(true);
    const auto offline = model.Text();
    EXPECT_NE(offline.find(U"????"), std::u32string::npos);
    listing.HandleChar(U'5');
    EXPECT_EQ(model.Text(), offline);
    EXPECT_EQ(services.writes.size(), 2u);
    EXPECT_EQ(services.reads, reads);
}

TEST_F(ListingTest, KeysAndClicksKeepTheCaretOnUnitDigits) {
    services.units[0] = 0x2;
    Show();
    // A click in the address or text column lands on a unit digit of that line.
    listing.HandleLButtonDown(0, 16 + 3);
    EXPECT_EQ(model.Caret(), listing.LineLength() + listing.UnitColumn(0));
    listing.HandleLButtonDown(100 * 8, 3);
    EXPECT_EQ(model.Caret(), listing.LastDigitColumn(0));
    // Right at a line's last digit goes to the next line's first unit; Left comes back.
    listing.HandleKeyDown(MaskKey::kRight, false);
    EXPECT_EQ(model.Caret(), listing.LineLength() + listing.UnitColumn(0));
    listing.HandleKeyDown(MaskKey::kLeft, false);
    EXPECT_EQ(model.Caret(), listing.LastDigitColumn(0));
    // Down from the last visible line scrolls one line; Up at address 0 on the first line does nothing.
    model.SetCaret(7 * listing.LineLength() + listing.UnitColumn(0));
    listing.HandleKeyDown(MaskKey::kDown, false);
    EXPECT_EQ(host.first, 1);
    EXPECT_EQ(model.Caret(), 8 * listing.LineLength() + listing.UnitColumn(0));
    listing.Scroll(ScrollCode::kThumb, 0);
    model.SetCaret(listing.UnitColumn(0));
    listing.HandleKeyDown(MaskKey::kUp, false);
    EXPECT_EQ(model.Caret(), listing.UnitColumn(0));
    EXPECT_EQ(host.first, 0);
}

TEST_F(ListingTest, AChangedUnitAndTheTextOfItsLineAreMarked) {
    services.units[3] = 0x2;  // 3..4 one instruction
    Show();
    services.units[1] = 0x7001;  // same length, another unit
    services.units[3] = 0x1;     // 3 and 4 become two lines
    listing.ReloadAndShow(true);
    const auto& styles = model.Styles();
    const int length = listing.LineLength();
    const auto marked = [&](int line, int column) {
        return styles[static_cast<size_t>(line * length + column)] == nwb::kChangedStyle;
    };
    EXPECT_TRUE(marked(1, listing.UnitColumn(0)));
    EXPECT_TRUE(marked(1, listing.TextColumn()));
    EXPECT_FALSE(marked(2, listing.UnitColumn(0)));
    EXPECT_FALSE(marked(2, listing.TextColumn()));
    // Unit 3 changed; unit 4 moved from the end of line 3 to a line of its own.
    EXPECT_TRUE(marked(3, listing.UnitColumn(0)));
    EXPECT_TRUE(marked(3, listing.TextColumn()));
    EXPECT_TRUE(marked(4, listing.TextColumn()));
    EXPECT_FALSE(marked(5, listing.TextColumn()));
}

}  // namespace
