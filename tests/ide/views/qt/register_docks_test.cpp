// The register windows as docks offscreen, one per family: offline "?", the
// values of a stop, red after a step, grey and green typed rows, bank tabs
// with their captions, a digit typed with QTest reaching the target, and Backspace, Delete and
// Ctrl+X clearing one.
// Screenshots under build/<config>/screenshots.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <functional>
#include <set>

#include "../register_access_fake.h"
#include "common/screenshot.h"
#include "ide/views/qt/register_dock.h"

namespace {

using nwb::RegisterWindowKind;
using regtest::FakeAccess;

// One row of the parametrised test. The target function fills the fake and the config before the
// dock is configured. The step function runs between two reads and must change exactly one value
// in view, because the test counts exactly one red run.
struct DockCase {
    const char* name;
    int slot;
    // Chooses the spec together with slot. Slot 18 stands in the table twice: as OrvoNInternalIo
    // its write is expected as "io write", as Standard it is expected as "ext write".
    nwb::SlotVariant variant;
    std::function<void(FakeAccess&, nwb::RegisterWindowConfig&)> target;
    std::function<void(FakeAccess&)> step;  // changes a value the window shows
    int row;                                // a writable row of the mask in view
    // Compared with whole log lines, so it must match the fake's wording to the letter. A value in
    // it is the one shown after step with its first digit replaced: velk register ff holds 0x12
    // and becomes 72.
    std::string written;                    // the write the digit "7" there becomes
};

// Mask and index are separate arguments because they need not agree: pc and pch below both have
// mask 1, but index 0 and 1.
nwb::REGISTERDESC Desc(const char* name, uint32_t address, int size, uint32_t mask, int index, int type = 0) {
    nwb::REGISTERDESC d;
    d.name = name;
    d.address = address;
    d.size = size;
    d.mask = mask;
    d.index = index;
    d.type = type;
    return d;
}

void VelkTables(FakeAccess& a, nwb::RegisterWindowConfig& c) {
    c.system[0] = Desc("pc", 0, 2, 1, 0);
    c.system[1] = Desc("pch", 0, 1, 1, 1);
    const char* names[] = {"flgs", "rp", "sph", "spl", "ipr", "irq", "imr", "sio"};
    // Address, bit and index all come from i: flgs gets address 255, mask 2 and index 2, sio gets
    // address 248, mask 0x100 and index 9. As pc and pch share bit 0, the nine bits of 0x1FF cover
    // all ten rows.
    for (int i = 0; i < 8; ++i) c.system[2 + i] = Desc(names[i], static_cast<uint32_t>(255 - i), 1, 1u << (1 + i), 2 + i, i == 4 ? 1 : 0);
    c.registerMask = 0x1FF;
    c.ports[0] = Desc("p0", 0, 1, 1, 1);
    c.ports[1] = Desc("p1", 1, 1, 2, 2);
    c.ports[2] = Desc("p01m", 0xF6, 1, 4, 3, 1);
    c.portsMask = 7;
    // The values run from 0x10 to 0x25 without a repeat, so a window that reads the wrong index
    // shows a wrong number instead of a lucky match.
    for (int i = 0; i < 22; ++i) a.velkStandard[i] = static_cast<uint16_t>(0x10 + i);
    a.file[0] = 0x55;
    a.file[253] = 0x10;
    // Sixteen values from file address 0x10, the same number that is stored at 253 above. The
    // working register case relies on this base: it clears file[0x12] and expects a 7 typed in row
    // 2 to be logged as "working 2=70".
    for (uint32_t i = 0; i < 16; ++i) a.file[0x10 + i] = static_cast<uint16_t>(0xa0 + i);
}

void Peripherals(FakeAccess& a, nwb::RegisterWindowConfig& c) {
    // 0x5 has bits 0 and 2 set, the two entries filled below; entry 1 is left out, so the selected
    // peripherals are not consecutive.
    c.peripheralMask = 0x5;
    const char* names[] = {"TMR0_CTL", "TMR0_DR_L", "TMR0_DR_H", "TMR1_CTL", "TMR1_DR_L", "TMR1_DR_H"};
    c.peripherals[0].name = "Timers";
    c.peripherals[0].registerMask = 0x3F;
    // The addresses run from 0x80 to 0x85, one for each of the six bits in 0x3F. A register added
    // here needs its bit in registerMask as well.
    for (int i = 0; i < 6; ++i) c.peripherals[0].registers[static_cast<size_t>(i)] = Desc(names[i], 0x80 + static_cast<uint32_t>(i), 1, 0, i);
    c.peripherals[2].name = "UART0";
    c.peripherals[2].registerMask = 0x3;
    c.peripherals[2].registers[0] = Desc("UART0_RBR", 0xC0, 1, 0, 0);
    c.peripherals[2].registers[1] = Desc("UART0_LSR", 0xC5, 1, 0, 1, 1);
    // Address 0x81 starts as 0x11. The step of the orvon case makes it 0x99, and the typed 7 then
    // gives the 79 of the expected write.
    for (uint32_t i = 0; i < 6; ++i) a.io[0x80 + i] = static_cast<uint16_t>(i * 0x11);
    a.io[0xC5] = 0x60;
    // Data for the orvob case, whose step and expected write go to external memory instead of io:
    // external[0] is 0x21 and becomes 71.
    for (int i = 0; i < 6; ++i) a.external[i] = static_cast<uint16_t>(0x21 + i);
}

// An Xtensa group's table as the database has it: each row's address its selection bit.
nwb::RegisterTable XtensaTable(std::initializer_list<const char*> names) {
    nwb::RegisterTable table;
    int i = 0;
    for (const char* name : names) {
        // The place of a name in the list becomes its row, its index and its bit. Since 1u << i
        // must stay below bit 32, a group can hold at most 32 names.
        table[static_cast<size_t>(i)] = Desc(name, 1u << i, 4, 0, i);
        ++i;
    }
    return table;
}

void XtensaCore(FakeAccess& a, nwb::RegisterWindowConfig& c) {
    c.peripherals[1].registers = XtensaTable({"pc", "ps", "sar", "lbeg", "lend", "lcount", "litbase", "sr176"});
    // Two 16-bit halves per register, high half first: 0x4000 and 0x1000 make pc = 40001000.
    // Sixteen halves serve the eight names above, so a name added there needs two more here. The
    // step changes element 1, the low half of pc alone.
    a.xtensa[1] = {0x4000, 0x1000, 0, 0x1f, 0, 5, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0};
}

void XtensaAr(FakeAccess& a, nwb::RegisterWindowConfig& c) {
    std::vector<std::string> names;
    for (int i = 0; i < 32; ++i) names.push_back("ar" + std::to_string(i));
    for (int i = 0; i < 32; ++i) c.peripherals[12].registers[static_cast<size_t>(i)] = Desc(names[static_cast<size_t>(i)].c_str(), 1u << i, 4, 0, i);
    for (int i = 0; i < 32; ++i) {
        // The high half repeats every four registers and the low half is the register's number,
        // which makes each value unique: ar5 is 10000005 and ar31 is 3000001f. The step's element
        // 7 is therefore the low half of ar3.
        a.xtensa[12].push_back(static_cast<uint16_t>(0x1000 * (i % 4)));
        a.xtensa[12].push_back(static_cast<uint16_t>(i));
    }
}

// Several expected lines carry no value: orvon, orvob and dalena standard registers give just a
// mask, and orvod just a number. For these the test proves that a write of the right registers
// went out, not what was in it.
const DockCase kCases[] = {
    {"xtensa_core_group", 29, nwb::SlotVariant::Standard, XtensaCore,
     [](FakeAccess& a) { a.xtensa[1][1] = 0x1003; }, 2, "xt write 1 2=70000005"},
    {"xtensa_ar0_to_ar31", 40, nwb::SlotVariant::Standard, XtensaAr,
     [](FakeAccess& a) { a.xtensa[12][7] = 0x99; }, 5, "xt write 12 5=70000005"},
    {"orvon_standard_registers", 42, nwb::SlotVariant::Standard,
     [](FakeAccess& a, nwb::RegisterWindowConfig&) {
         a.orvoN.reg[0] = 0x1234;
         a.orvoN.reg[1] = 0x00abcdef;
         a.orvoN.reg[12] = 0x0100;
         a.orvoN.reg[15] = 1;
     },
     [](FakeAccess& a) { a.orvoN.reg[12] = 0x0104; }, 2, "orvon mask=2"},
    {"orvon_internal_io", 18, nwb::SlotVariant::OrvoNInternalIo, Peripherals,
     [](FakeAccess& a) { a.io[0x81] = 0x99; }, 1, "io write 81=79 mask=2"},
    {"orvob_standard_registers", 17, nwb::SlotVariant::Standard,
     [](FakeAccess& a, nwb::RegisterWindowConfig& c) {
         c.registerMask = targetconn::orvob_mask::kAll;
         a.orvoB.a = 0x12;
         a.orvoB.sp = 0xfff0;
         // The program counter is row 21 of this window, which is why the expected mask is 200000,
         // or 1 << 21. The resize test for these registers reads it from Values()[21] too.
         a.orvoB.pc = 0x0100;
     },
     [](FakeAccess& a) { a.orvoB.pc = 0x0103; }, 21, "orvob mask=200000"},
    {"orvob_internal_io", 18, nwb::SlotVariant::Standard,
     [](FakeAccess& a, nwb::RegisterWindowConfig& c) {
         // This case shares its tables with orvon_internal_io. The emulator type and the slot
         // variant differ, and the accesses are expected in external memory.
         a.emulatorType = 8;
         Peripherals(a, c);
     },
     [](FakeAccess& a) { a.external[1] = 0x77; }, 0, "ext write 0=71 mask=1000"},
    {"dalena_cpu_registers", 12, nwb::SlotVariant::Standard,
     [](FakeAccess& a, nwb::RegisterWindowConfig& c) {
         // Bit 10 is the one clear bit below bit 13, so the window is also tried with a gap in its
         // selection.
         c.registerMask = 0x3BFF;
         a.dalenA.a = 0x123456;
         a.dalenA.pc = 0x0040;
         a.dalenA.sr = 0x2003;
         a.dalenA.ext[0] = 0xbeef;
         a.data0[0] = 0x1111;
     },
     [](FakeAccess& a) { a.dalenA.pc = 0x0041; }, 2, "dalena mask=4"},
    {"dalena_external_registers", 15, nwb::SlotVariant::Standard,
     [](FakeAccess& a, nwb::RegisterWindowConfig& c) {
         a.emulatorType = 2;
         c.expandedBankMask = 0x000B;
         // Row 1 holds 0x1001, so the typed 7 gives 7001. The step uses index 3 and leaves that
         // row alone.
         for (int i = 0; i < 8; ++i) a.external[i] = static_cast<uint16_t>(0x1000 + i);
     },
     [](FakeAccess& a) { a.external[3] = 0x2222; }, 1, "ext write 1=7001 mask=2000"},
    {"velk_standard_registers", 13, nwb::SlotVariant::Standard, VelkTables,
     [](FakeAccess& a) { a.velkStandard[0] = 0x40; }, 2, "velk ff=72"},
    {"velkplus_standard_registers", 19, nwb::SlotVariant::Standard, VelkTables,
     [](FakeAccess& a) { a.velkStandard[3] = 0x40; }, 3, "velk fe=70"},
    {"velk_ports_registers", 20, nwb::SlotVariant::Standard, VelkTables,
     [](FakeAccess& a) { a.file[0] = 0x56; }, 0, "file 0=76 bank 0"},
    {"velk_working_registers", 22, nwb::SlotVariant::Standard, VelkTables,
     [](FakeAccess& a) { a.file[0x12] = 0; }, 2, "working 2=70"},
    {"velk_expanded_registers", 14, nwb::SlotVariant::Standard,
     [](FakeAccess& a, nwb::RegisterWindowConfig& c) {
         c.expandedBankMask = 0x0006;
         // Register 3 starts as 3, but the step makes it 0x80 before the digit is typed. The
         // expected write is therefore 70 and not 73.
         for (int i = 0; i < 48; ++i) a.expanded[i] = static_cast<uint16_t>(i);
     },
     [](FakeAccess& a) { a.expanded[3] = 0x80; }, 3, "expanded write bank 0 r3=70"},
    {"orvod_working_registers", 24, nwb::SlotVariant::Standard,
     [](FakeAccess& a, nwb::RegisterWindowConfig& c) {
         c.registerMask = 0x1FF;
         a.orvoD[0].reg[0] = 0x1234;
         a.orvoD[0].reg[6] = 0xfff0;
         // The fake keeps the program counter outside the register sets, so the step can change it
         // without touching a register of a set.
         a.orvoDPc = 0x0200;
     },
     [](FakeAccess& a) { a.orvoDPc = 0x0204; }, 1, "orvod write 0"},
    {"orvod_register_sets", 27, nwb::SlotVariant::Standard,
     [](FakeAccess& a, nwb::RegisterWindowConfig& c) {
         c.registerMask = 0x3F;
         a.orvoD[0].reg[1] = 0x1111;
     },
     [](FakeAccess& a) { a.orvoD[0].reg[1] = 0x2222; }, 1, "orvod write 0"},
};

// GoogleTest finds this overload through the argument's namespace, so it must stay in the
// namespace of DockCase. With it a failing case is reported by name and not as a dump of bytes.
void PrintTo(const DockCase& c, std::ostream* os) { *os << c.name; }

// Holds no state on purpose: each case builds its own fake, config and window, so no logged access
// or changed value can leak into the next one.
class RegisterDocks : public testing::TestWithParam<DockCase> {};

// QTextCursor::charFormat gives the format of the character before the cursor. To learn the colour
// of the character at a position, the cursor has to stand one further on.
QColor ForegroundAt(nwb::qt::MaskEdit& edit, int position) {
    QTextCursor cursor(edit.document());
    cursor.setPosition(position + 1);
    return cursor.charFormat().foreground().color();
}

// Runs one window through its life in a fixed order: configured, offline, read, stepped, typed
// into, cleared. Later parts depend on earlier ones, since the digit is typed over the values the
// step left behind.
TEST_P(RegisterDocks, ShowReadMarkAndWrite) {
    const DockCase& c = GetParam();
    FakeAccess access;
    nwb::RegisterWindowConfig config;
    c.target(access, config);
    const nwb::SlotSpec& spec = nwb::SlotSpecOf(c.slot, c.variant);
    const auto kind = nwb::RegisterWindowKindOf(spec);
    ASSERT_TRUE(kind);
    QMainWindow window;
    window.resize(760, 420);
    // The window owns the dock as its parent. The fake is declared before the window and so is
    // destroyed after it, which keeps the reference the dock was given valid for the dock's whole
    // life.
    auto* dock = new nwb::qt::RegisterDock(spec, *kind, access, &window);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    window.setCentralWidget(new QWidget);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    dock->Configure(config);
    // One name for the window, wherever a screen reader meets it: the dock, its header, its mask or tab strip.
    EXPECT_EQ(dock->accessibleName().toStdString(), spec.title);
    EXPECT_EQ(dock->Header().accessibleName().toStdString(), spec.title);
    // Banked windows have a tab strip and the others a single edit, so the widget that carries the
    // name differs. The cast gives both branches of the conditional a common type.
    QWidget* body = dock->Tabs() ? static_cast<QWidget*>(dock->Tabs()) : dock->CurrentEdit();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->accessibleName().toStdString(), spec.title);

    // Offline: every value a "?", typing refused.
    dock->SetOffline(true);
    dock->Refresh();
    nwb::qt::MaskEdit* edit = dock->CurrentEdit();
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->toPlainText().contains('?')) << edit->toPlainText().toStdString();
    for (const std::string& v : dock->Model().CurrentMask()->Values()) EXPECT_EQ(v, std::string(v.size(), '?'));
    SaveScreenshot(&window, (std::string(c.name) + "_offline").c_str());

    // At a stop: the values read; after a step the changed one red.
    dock->SetOffline(false);
    dock->Refresh();
    dock->SetValuesValid(true);
    // A copy, because the next Refresh replaces the mask's values. It serves the failure message,
    // which can then show both sides of the step.
    const std::vector<std::string> before = dock->Model().CurrentMask()->Values();
    c.step(access);
    dock->Refresh();
    nwb::RegisterMask& mask = *dock->Model().CurrentMask();
    int red = 0;
    for (const nwb::ColourRun& run : mask.Colours()) {
        // Runs in other colours are passed over, so rows that are coloured for another reason do
        // not disturb the count.
        if (run.rgb != nwb::kChangedColour) continue;
        ++red;
        EXPECT_EQ(ForegroundAt(*edit, run.position), QColor::fromRgb(nwb::kChangedColour));
    }
    // None would mean the change was missed, more than one that an unchanged value was marked too.
    EXPECT_EQ(red, 1) << testing::PrintToString(before) << " -> " << testing::PrintToString(mask.Values());
    EXPECT_TRUE(edit->accessibleDescription().contains("changed")) << edit->accessibleDescription().toStdString();
    if (dock->Tabs()) {
        EXPECT_EQ(dock->Tabs()->objectName(), "59648");
        EXPECT_EQ(dock->Tabs()->tabText(dock->Tabs()->currentIndex()).toStdString(),
                  dock->Model().Caption(dock->Model().Tabs().CurrentBank(-1)));
    }
    SaveScreenshot(&window, (std::string(c.name) + "_stop").c_str());

    // A digit typed at a register's first digit reaches the target.
    const int at = mask.ValuePosFromRow(c.row);
    // A negative position would mean that the row is not in the mask. The test has to stop here,
    // as the cursor is placed from this number.
    ASSERT_GE(at, 0);
    edit->setFocus();
    QTextCursor cursor(edit->document());
    cursor.setPosition(edit->ToDocument(at));
    edit->setTextCursor(cursor);
    // Drops the reads of the refreshes above, so that whatever is found in the log was caused by
    // the key.
    access.log.clear();
    QTest::keyClicks(edit, "7");
    ASSERT_FALSE(access.log.empty());
    EXPECT_NE(std::find(access.log.begin(), access.log.end(), c.written), access.log.end())
        << testing::PrintToString(access.log);

    // Backspace after a digit that is not 0, Delete on it, and Ctrl+X with it selected clear it and
    // write the register as shown; the cut digit is on the clipboard. (Some of these fake targets
    // keep no write: the read after it shows their values as they were; a register of theirs that
    // reads 0 has no digit to clear.)
    const int cell = nwb::CellAtPosition(mask.Picture(), at);
    const struct Clear {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Equal offsets make a bare caret: 1 and 1 stand behind the digit for Backspace, 0 and 0
        // in front of it for Delete. Offsets 0 and 1 select that single digit for the cut.
        int anchor, caret;  // the selection, from the digit
    } clears[] = {{"Backspace", Qt::Key_Backspace, Qt::NoModifier, 1, 1},
                  {"Delete", Qt::Key_Delete, Qt::NoModifier, 0, 0},
                  {"Ctrl+X", Qt::Key_X, Qt::ControlModifier, 0, 1}};
    for (const Clear& clear : clears) {
        SCOPED_TRACE(clear.name);
        cursor.setPosition(edit->ToDocument(at));
        edit->setTextCursor(cursor);
        // Each round types the 7 again, because the round before has cleared a digit and might
        // have left the register at 0.
        QTest::keyClicks(edit, "7");
        const std::string& value = mask.Values()[static_cast<size_t>(cell)];
        // Finds a digit whose clearing can be seen: in "0100" it is at index 1, so the position
        // used below is the value's start plus 1. If all digits are 0 there is none, and the round
        // is skipped.
        const size_t digit = value.find_first_not_of('0');
        if (digit == std::string::npos) continue;
        const QString cleared = QString::fromStdString(value.substr(digit, 1));
        const int on = mask.Picture().valueStart[static_cast<size_t>(cell)] + static_cast<int>(digit);
        cursor.setPosition(edit->ToDocument(on + clear.anchor));
        cursor.setPosition(edit->ToDocument(on + clear.caret), QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
        // A marker that is no hex digit. If the cut copied nothing, the clipboard would still hold
        // it and the comparison below would fail.
        QGuiApplication::clipboard()->setText("-");
        access.log.clear();
        QTest::keyClick(edit, clear.key, clear.modifiers);
        // Takes the first log line that is neither a read nor a bank selection. The bank test
        // looks at the start of the line alone, so a write such as "file 0=76 bank 0" still counts
        // as a write.
        const auto written = std::find_if(access.log.begin(), access.log.end(), [](const std::string& line) {
            return line.find("read") == std::string::npos && line.rfind("bank ", 0) != 0;
        });
        EXPECT_NE(written, access.log.end()) << "the cleared digit is written: " << testing::PrintToString(access.log);
        // Compares the whole text and not just the changed digit, so a control that drifted from
        // its mask anywhere is caught. Letter case is left out of it.
        EXPECT_EQ(edit->toPlainText().toLower(), QString::fromStdString(mask.Picture().shown).toLower())
            << "the control shows the mask";
        if (clear.anchor != clear.caret) {
            EXPECT_EQ(QGuiApplication::clipboard()->text().toLower(), cleared.toLower()) << "the cut digit";
        }
    }
}

// The case name becomes part of the test name, where GoogleTest accepts letters, digits and
// underscores and wants no duplicates. It also names the two screenshots.
INSTANTIATE_TEST_SUITE_P(Families, RegisterDocks, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DockCase>& info) { return std::string(info.param.name); });

TEST(RegisterDocksTabs, FollowTheBanksAndReadTheChosenOne) {
    FakeAccess access;
    access.emulatorType = 2;
    // Marks the first word of each bank with the bank's number; banks are 512 words apart. Bank 7
    // starts at index 3584 and holds 0x0700, which the test expects to see after choosing its tab.
    for (int b = 0; b < 16; ++b) access.external[b * 512] = static_cast<uint16_t>(0x100 * b);
    QMainWindow window;
    const nwb::SlotSpec& spec = nwb::SlotSpecOf(15);
    auto* dock = new nwb::qt::RegisterDock(spec, RegisterWindowKind::DalenAExternal, access, &window);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    window.show();
    QTabWidget& tabs = *dock->Tabs();
    EXPECT_EQ(tabs.count(), 16);
    nwb::RegisterWindowConfig config;
    config.expandedBankMask = 0x00F0;
    dock->Configure(config);
    // The second Configure must replace the tabs of the first and not add to them: 0x00F0 stands
    // for banks 4 to 7, 0x00A0 for banks 5 and 7.
    config.expandedBankMask = 0x00A0;
    dock->Configure(config);
    ASSERT_EQ(tabs.count(), 2);
    EXPECT_EQ(tabs.tabText(0), "Bank 5");
    EXPECT_EQ(tabs.tabText(1), "Bank 7");
    // Edit and Mask are addressed by bank number, the tab strip by position. With two tabs left,
    // position 1 is bank 7.
    EXPECT_EQ(tabs.widget(1), &dock->Edit(7));
    dock->SetOffline(false);
    access.log.clear();
    tabs.setCurrentIndex(1);
    EXPECT_EQ(dock->Model().GetCurrentBank(), 7);
    // The bank has to be selected before anything is read, or the words of another bank would be
    // shown under this tab.
    EXPECT_EQ(access.log.front(), "bank 7");
    EXPECT_EQ(dock->Model().Mask(7).Values()[0], "0700");
    // Brings back all sixteen tabs although the last config named two banks. Position and bank
    // number then agree again.
    dock->RebuildBankTabs();
    EXPECT_EQ(tabs.count(), 16);
    EXPECT_EQ(tabs.tabText(5), "Bank 5");
}

// The banks read by a resize and by the focus, in the order the log holds them.
std::vector<int> BanksRead(const std::vector<std::string>& log) {
    std::vector<int> banks;
    // The number starts at character 5, so "bank 3" gives 3. Repeats are kept, and the resize test
    // removes them with a set.
    for (const std::string& line : log)
        if (line.rfind("bank ", 0) == 0) banks.push_back(std::stoi(line.substr(5)));
    return banks;
}

TEST(RegisterDocksResize, ReadsEveryBankWithATabAndFocusReadsTheBankAgain) {
    FakeAccess access;
    access.emulatorType = 2;
    QMainWindow window;
    window.resize(1000, 360);
    window.setCentralWidget(new QWidget);
    const nwb::SlotSpec& spec = nwb::SlotSpecOf(15);
    auto* dock = new nwb::qt::RegisterDock(spec, RegisterWindowKind::DalenAExternal, access, &window);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    auto* other = new QLineEdit(&window);
    other->setObjectName("other");
    window.show();
    window.activateWindow();
    // Qt delivers focus events just to widgets of the active window, and the second half of this
    // test depends on them. Being exposed would not be enough.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    nwb::RegisterWindowConfig config;
    config.expandedBankMask = 0x000B;  // banks 0, 1 and 3
    dock->Configure(config);
    dock->SetOffline(false);
    // Positions count the tabs present, so index 1 is the second tab, here bank 1. Bank 3 stays
    // out of view and can prove that hidden banks are read as well.
    dock->Model().Tabs().SetActiveIndex(1);
    dock->Refresh();

    // A bank not in view changes on the target; a wider window shows it without a stop.
    access.external[3 * 512 + 2] = 0x3333;
    access.log.clear();
    // The user drags the dock's edge.
    window.resizeDocks({dock}, {dock->width() + 200}, Qt::Horizontal);
    QTest::qWait(50);
    ASSERT_FALSE(access.log.empty());
    const std::vector<int> resized = BanksRead(access.log);
    // One drag may cause several resize events, each with its own reads. Order and repeats are
    // therefore left open, and what counts is that no bank with a tab is missing and no other is
    // read.
    EXPECT_EQ(std::set<int>(resized.begin(), resized.end()), (std::set<int>{0, 1, 3}));
    EXPECT_EQ(dock->Model().Mask(3).Values()[2], "3333");
    EXPECT_TRUE(dock->Edit(3).toPlainText().contains("3333")) << dock->Edit(3).toPlainText().toStdString();
    SaveScreenshot(&window, "dalena_external_registers_resized");

    // Giving the bank in view the focus selects its bank and reads it again.
    other->setFocus();
    // Lets the focus leave the dock before the log is cleared, so the exact comparison below sees
    // nothing but the accesses of the focus coming back.
    QTest::qWait(20);
    access.external[1 * 512 + 4] = 0x4141;
    access.log.clear();
    nwb::qt::MaskEdit* edit = dock->CurrentEdit();
    ASSERT_EQ(edit, &dock->Edit(1));
    edit->setFocus(Qt::MouseFocusReason);
    QTest::qWait(20);
    // Exact, unlike the resize: the bank is selected first, then read once, and the other banks
    // are left alone.
    EXPECT_EQ(access.log, (std::vector<std::string>{"bank 1", "ext read 32"}));
    EXPECT_TRUE(edit->toPlainText().contains("4141")) << edit->toPlainText().toStdString();

    // Offline, neither a resize nor the focus reads.
    dock->SetOffline(true);
    // The edit still has the focus from above, and setting it again would send no event. Moving it
    // away first makes the later setFocus a real change.
    other->setFocus();
    access.log.clear();
    window.resizeDocks({dock}, {dock->width() - 100}, Qt::Horizontal);
    QTest::qWait(20);
    edit->setFocus();
    QTest::qWait(20);
    EXPECT_TRUE(access.log.empty()) << testing::PrintToString(access.log);
}

TEST(RegisterDocksResize, StandardWindowsReadOnResizeButNotOnFocus) {
    FakeAccess access;
    QMainWindow window;
    window.resize(1000, 360);
    window.setCentralWidget(new QWidget);
    auto* dock = new nwb::qt::RegisterDock(nwb::SlotSpecOf(17), RegisterWindowKind::OrvoBStandard, access, &window);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    auto* other = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    dock->SetOffline(false);
    dock->Refresh();
    access.orvoB.pc = 0x4321;
    window.resizeDocks({dock}, {dock->width() + 150}, Qt::Horizontal);
    QTest::qWait(50);
    EXPECT_EQ(dock->Model().CurrentMask()->Values()[21], "4321");
    other->setFocus();
    // Changed while the focus is elsewhere, so the old 4321 stays in view unless the focus itself
    // causes a read.
    access.orvoB.pc = 0x1111;
    dock->CurrentEdit()->setFocus();
    QTest::qWait(20);
    EXPECT_EQ(dock->Model().CurrentMask()->Values()[21], "4321") << "the focus does not read these registers";
}

TEST(XtensaGroupDocks, NamesHeaderTypingAndAFailedRead) {
    FakeAccess access;
    nwb::RegisterWindowConfig config;
    XtensaCore(access, config);
    config.peripherals[4].registers =
        XtensaTable({"windowbase", "windowstart", "a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7"});
    for (int i = 0; i < 10; ++i) {
        access.xtensa[4].push_back(0);
        // The high half is 0 throughout. Row 1, windowstart, holds 1, while the others hold 0x100
        // plus their row.
        access.xtensa[4].push_back(static_cast<uint16_t>(i == 1 ? 1 : 0x100 + i));
    }
    XtensaAr(access, config);
    QMainWindow window;
    window.resize(1000, 620);
    window.setCentralWidget(new QWidget);
    std::vector<nwb::qt::RegisterDock*> docks;
    for (const int slot : {29, 32, 40}) {
        const nwb::SlotSpec& spec = nwb::SlotSpecOf(slot);
        auto* dock = new nwb::qt::RegisterDock(spec, RegisterWindowKind::XtensaGroup, access, &window);
        window.addDockWidget(Qt::RightDockWidgetArea, dock, Qt::Vertical);
        docks.push_back(dock);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Wide enough for several registers a line.
    QCoreApplication::processEvents();
    window.resizeDocks({docks[0]}, {640}, Qt::Horizontal);
    QCoreApplication::processEvents();
    for (auto* dock : docks) {
        dock->Configure(config);
        dock->SetOffline(false);
        dock->Refresh();
    }
    SaveScreenshot(&window, "xtensa_group_windows");

    // Accessible names read back: the window and its header by the window's title, the rows as text.
    nwb::qt::RegisterDock& core = *docks[0];
    EXPECT_EQ(core.accessibleName().toStdString(), "Core Group Register Viewer");
    EXPECT_EQ(core.Header().objectName(), "3097");
    EXPECT_EQ(core.Header().text(), "Core Register Window");
    EXPECT_EQ(core.Header().accessibleName(), "Core Group Register Viewer");
    nwb::qt::MaskEdit& edit = *core.CurrentEdit();
    EXPECT_EQ(edit.objectName(), "3073");
    EXPECT_EQ(edit.accessibleName().toStdString(), "Core Group Register Viewer");
    EXPECT_TRUE(edit.accessibleDescription().startsWith("pc = 40001000; ps = 0000001f; sar = 00000005"))
        << edit.accessibleDescription().toStdString();
    EXPECT_EQ(docks[1]->Header().accessibleName(), "Windowed Group Register Viewer");
    EXPECT_EQ(docks[2]->accessibleName(), "AR0 to AR31 Register Viewer");
    EXPECT_TRUE(docks[2]->CurrentEdit()->accessibleDescription().contains("ar31 = 3000001f"))
        << docks[2]->CurrentEdit()->accessibleDescription().toStdString();

    // A digit typed into ps reaches the target by group and row; the modified mark clears.
    nwb::RegisterMask& mask = *core.Model().CurrentMask();
    QTextCursor cursor(edit.document());
    // Offset 7 is the last of eight digits. In ps, 0000001f, the typed e replaces the f, which
    // gives the 1e in the write below.
    cursor.setPosition(edit.ToDocument(mask.ValuePosFromRow(1) + 7));
    edit.setFocus();
    edit.setTextCursor(cursor);
    access.log.clear();
    QTest::keyClicks(&edit, "e");
    // The group read again after the write: the window shows what the target holds.
    EXPECT_EQ(access.log, (std::vector<std::string>{"xt write 1 1=1e", "xt read 1"}));
    EXPECT_FALSE(edit.Model().Modified());
    EXPECT_TRUE(edit.toPlainText().contains("ps=0000001e", Qt::CaseInsensitive)) << edit.toPlainText().toStdString();

    // A read that fails: every value "?", and typing refused.
    access.ok = false;
    core.Refresh();
    EXPECT_TRUE(edit.toPlainText().contains("pc=????????", Qt::CaseInsensitive)) << edit.toPlainText().toStdString();
    for (const std::string& v : mask.Values()) EXPECT_EQ(v, "????????");
    access.log.clear();
    edit.setTextCursor(cursor);
    // The log stays empty because the key is refused before the target is asked. A write based on
    // a value nobody could read would otherwise go out.
    QTest::keyClicks(&edit, "1");
    EXPECT_TRUE(access.log.empty()) << testing::PrintToString(access.log);
    SaveScreenshot(&window, "xtensa_group_failed_read");
}

}  // namespace
