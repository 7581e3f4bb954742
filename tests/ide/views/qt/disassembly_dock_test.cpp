// The disassembly view offscreen over a fake code memory holding the start of
// the OrvoN sample, listed through the qdisorvon module: the listing in the
// real control, the PC marker column and its text for a screen reader, keys
// and a typed digit through Qt events (told to the other windows), the scroll bar in steps of ten
// addresses, offline lines, accessible names, and pictures of each state.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QTextBlock>

#include "common/gui_events.h"
#include "common/idle_memory_services.h"
#include "common/screenshot.h"
#include "ide/debug/commands/disassembly.h"
#include "ide/views/qt/disassembly_dock.h"
#include "write_recorder.h"
#include "platform/paths.h"

namespace {

using nwb::qt::DisassemblyDock;

// The first bytes of the sample program, one byte a code unit.
constexpr uint16_t kSample[] = {0x31, 0x61, 0x00, 0x21, 0x3B, 0x00, 0x06, 0x04, 0x11, 0x00, 0x00, 0x7E, 0xC5, 0xE5,
                                0x4F, 0xAF, 0xCD, 0x33, 0x00, 0x3C, 0xB9, 0x20, 0xF9, 0xE1, 0xC1, 0x23, 0x10, 0xEF};
constexpr uint32_t kCallAddress = 0x10;

class DockTarget final : public nwbtest::IdleMemoryServices, public nwb::DisassemblyServices {
public:
    DockTarget() : units(0x10000, 0) { std::copy(std::begin(kSample), std::end(kSample), units.begin()); }
    bool ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int) override {
        if (static_cast<uint64_t>(address) + count > units.size()) return false;
        std::copy_n(units.begin() + address, count, out);
        return true;
    }
    bool WriteTargetMemory(const uint16_t* in, uint32_t address, uint32_t count, int) override {
        std::copy_n(in, count, units.begin() + address);
        return true;
    }
    std::string ProjectFolder() override { return "/p/"; }
    uint32_t ReadPC() override { return pc; }
    bool IsDebugging() override { return true; }
    int GetEmulatorType() override { return 3; }
    // No bank register: the program's addresses are the memory's.
    nwb::TargetMemory& ProgramCode() override { return *this; }
    int DisassembleXtensa(std::vector<nwb::DisassemblyLine>&, uint32_t, const uint16_t*, uint32_t) override {
        return 0;
    }

    std::vector<uint16_t> units;
    uint32_t pc = kCallAddress;
};

class DisassemblyDockTest : public testing::Test {
protected:
    void SetUp() override {
        static int anchor;
        binding_.SetProgramFolder(platform::folderOfCode(&anchor));
        binding_.SetLibraryName("qdisorvon");
        ASSERT_EQ(binding_.Load(), 1);
        dock_ = new DisassemblyDock(nwb::SlotSpecOf(nwb::slot::kDisassembly), target_, target_, nullptr, &window_);
        window_.addDockWidget(Qt::RightDockWidgetArea, dock_);
        window_.setCentralWidget(new QWidget(&window_));
        dock_->SetLength(0x10000);
        dock_->SetDisassembly(&binding_);
        // The window as large as the view asks to be in the machine's font, and a stretch beside it.
        const QSize wanted = dock_->sizeHint();
        window_.resize(wanted.width() + kBeside, wanted.height());
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        Settle();  // the docks laid out
        dock_->SetOffline(false);
        dock_->Refresh();
    }
    static constexpr int kBeside = 240;
    QString Line(int block) const { return dock_->Listing().document()->findBlockByNumber(block).text(); }
    QString FirstShown() const { return Line(dock_->Listing().verticalScrollBar()->value()); }

    nwb::NrDisassembly binding_;
    DockTarget target_;
    QMainWindow window_;
    DisassemblyDock* dock_ = nullptr;
};

TEST_F(DisassemblyDockTest, ListsTheCodeAndMarksThePcLine) {
    EXPECT_EQ(dock_->objectName(), "1");
    EXPECT_EQ(dock_->windowTitle(), "Disassembly Viewer");
    EXPECT_EQ(dock_->Header().objectName(), "3095");
    EXPECT_EQ(dock_->Header().text(), "Disassembly Address:");
    EXPECT_EQ(dock_->AddressBar().objectName(), "3096");
    EXPECT_EQ(dock_->Listing().objectName(), "2789");
    EXPECT_EQ(dock_->Marker().objectName(), "3097");
    EXPECT_TRUE(Line(0).startsWith("000000 0031 0061 0000")) << Line(0).toStdString();
    EXPECT_EQ(Line(0).mid(dock_->Mask().TextColumn()).trimmed(), "LD  SP , 61H");
    EXPECT_TRUE(Line(5).startsWith("00000C 00C5")) << Line(5).toStdString();
    EXPECT_EQ(dock_->ScrollBar().maximum(), 0x10000 / 10 - 1);

    // After a stop: the PC's line selected and a red ">" beside it, also as text.
    ASSERT_GE(dock_->Mask().VisibleRows(), 10) << "the call's line in view from the top";
    dock_->ShowCodeAddress(kCallAddress, false);
    const int row = dock_->Mask().PcMarkerRow();
    ASSERT_EQ(row, 9);
    EXPECT_EQ(dock_->Marker().toPlainText(), QString(" \n").repeated(row) + ">");
    const QTextBlock markerRow = dock_->Marker().document()->findBlockByNumber(row);
    EXPECT_EQ(markerRow.begin().fragment().charFormat().foreground().color(), QColor(200, 30, 30));
    EXPECT_EQ(dock_->Marker().accessibleName(), "PC marker");
    EXPECT_TRUE(dock_->Marker().accessibleDescription().startsWith("PC: 000010 00CD 0033 0000"))
        << dock_->Marker().accessibleDescription().toStdString();
    EXPECT_TRUE(dock_->Marker().accessibleDescription().endsWith("CALL  33H"));
    EXPECT_EQ(dock_->Listing().textCursor().selectedText().left(6), "000010");
    EXPECT_EQ(dock_->Listing().horizontalScrollBar()->value(), 0) << "the PC line from its left edge";
    EXPECT_EQ(dock_->AddressBar().toPlainText(), "00000010");
    SaveScreenshot(&window_, "disassembly_window_pc_marker");

    // A scroll clears the marker; Show Current PC Address brings the PC's line back with it.
    QTest::keyClick(&dock_->Listing(), Qt::Key_PageDown);
    QTest::keyClick(&dock_->Listing(), Qt::Key_PageDown);
    EXPECT_TRUE(dock_->Marker().toPlainText().isEmpty());
    EXPECT_FALSE(FirstShown().startsWith("000000"));
    dock_->ShowCurrentPcAddress();
    EXPECT_TRUE(dock_->Marker().toPlainText().endsWith(">"));
    EXPECT_TRUE(Line(dock_->Listing().verticalScrollBar()->value() + dock_->Mask().PcMarkerRow())
                    .startsWith("000010"));
    // Home goes back to address 0.
    QTest::keyClick(&dock_->Listing(), Qt::Key_Home);
    EXPECT_TRUE(FirstShown().startsWith("000000"));
}

TEST_F(DisassemblyDockTest, ATypedDigitGoesToTheTargetAndOfflineShowsQuestionMarks) {
    // The operand of "ld b,4": the unit at address 7 (line 2, second unit, last digit).
    dock_->Listing().setFocus();
    QTextCursor at(dock_->Listing().document());
    const int position = 2 * dock_->Mask().LineLength() + dock_->Mask().UnitColumn(1) + 3;
    at.setPosition(dock_->Listing().ToDocument(position));
    dock_->Listing().setTextCursor(at);
    // Each digit written is told, so that the other open windows read the target again.
    viewtest::WriteRecorder writes;
    dock_->SetTargetWrites(&writes);
    const nwb::DebugBar* self = dock_;
    QTest::keyClicks(&dock_->Listing(), "9");
    EXPECT_EQ(target_.units[7], 0x09);
    EXPECT_EQ(writes.writers, (std::vector<const nwb::DebugBar*>{self}));
    EXPECT_TRUE(Line(2).startsWith("000006 0006 0009")) << Line(2).toStdString();
    // The last digit of the line: the caret goes on to the next line's first unit.
    EXPECT_EQ(dock_->Listing().ToModel(dock_->Listing().textCursor().position()),
              3 * dock_->Mask().LineLength() + dock_->Mask().UnitColumn(0));
    SaveScreenshot(&window_, "disassembly_window_online");

    dock_->SetOffline(true);
    dock_->Refresh();
    EXPECT_TRUE(Line(0).startsWith("000000 ????")) << Line(0).toStdString();
    EXPECT_TRUE(Line(1).startsWith("000001 ????"));
    QTest::keyClicks(&dock_->Listing(), "5");
    EXPECT_EQ(target_.units[0], 0x31);
    EXPECT_EQ(writes.writers.size(), 1u) << "nothing written offline, nothing told";
    SaveScreenshot(&window_, "disassembly_window_offline");
    for (QWidget* w : dock_->findChildren<QWidget*>()) {
        if (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(dock_)) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << w->metaObject()->className();
    }
    EXPECT_EQ(dock_->AddressBar().accessibleName(), "Disassembly Address:");
    EXPECT_EQ(dock_->Listing().accessibleName(), "Disassembly Viewer");
}

// The view asks for the family's widest row and a dozen rows in the font in use, whatever font the
// machine gives it: the cell font as it comes, and half as large again and twice as large. It
// opens that wide in a window with room for it; given that height too beside another window in
// the dock area, it shows exactly the rows asked for and the whole row without a sideways scroll.
TEST_F(DisassemblyDockTest, AsksForTheFamilysWidestRowInTheFontInUse) {
    const QFont cell = dock_->Listing().font();
    for (const double scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        QMainWindow window;
        window.setCentralWidget(new QWidget(&window));
        auto* dock = new DisassemblyDock(nwb::SlotSpecOf(nwb::slot::kDisassembly), target_, target_, nullptr, &window);
        QFont font = cell;
        font.setPointSizeF(cell.pointSizeF() * scale);
        dock->Listing().setFont(font);
        dock->Marker().setFont(font);
        dock->SetLength(0x10000);
        binding_.SetMaxInstructionSize(5);  // the OrvoN family's longest instruction, as the database holds it
        dock->SetDisassembly(&binding_);
        // Below it a window of its own, so that its height can be set as well as its width.
        auto* below = new QDockWidget("below", &window);
        below->setWidget(new QWidget(below));
        window.addDockWidget(Qt::RightDockWidgetArea, dock);
        window.addDockWidget(Qt::RightDockWidgetArea, below);
        const QSize wanted = dock->sizeHint();
        EXPECT_EQ(wanted, dock->SizeFor(12));
        window.resize(wanted.width() + kBeside, wanted.height() + kBeside);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        Settle();
        EXPECT_EQ(dock->width(), wanted.width()) << "the view opens at the width it asks for";
        // The pair's heights add up to the area's (the toolkit scales sizes that do not).
        const int both = dock->height() + below->height();
        window.resizeDocks({dock, below}, {wanted.height(), both - wanted.height()}, Qt::Vertical);
        Settle();
        ASSERT_EQ(dock->size(), wanted) << "the window too small for the view's size";
        dock->SetOffline(false);
        dock->Refresh();
        EXPECT_EQ(dock->Mask().VisibleRows(), 12);
        // The listing's rows are its widest: the address, the OrvoN's five unit columns, the text.
        const int row = dock->Mask().LineLength() - 1;
        EXPECT_EQ(row, 7 + 5 * 5 + 60);
        EXPECT_EQ(dock->Listing().horizontalScrollBar()->maximum(), 0) << "the row cut";
        const QFontMetrics fm(font);
        EXPECT_LT(dock->Listing().viewport()->width(), fm.horizontalAdvance(QString(row + 2, QLatin1Char('0'))))
            << "more than the row";
        // The header's text whole in its own font.
        EXPECT_GE(dock->Header().width(), dock->Header().fontMetrics().horizontalAdvance(dock->Header().text()));
        SaveScreenshot(&window, ("disassembly_window_font_" + std::to_string(static_cast<int>(scale * 10))).c_str());
    }
}

}  // namespace
