// A memory window offscreen over a fake target memory: the dump's layout in
// the real control, keys and typed digits through Qt events, the address bar,
// the scroll bar over the whole range, red marks, offline cells, accessible
// names, and pictures of each state.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QTextBlock>

#include "common/idle_memory_services.h"
#include "common/screenshot.h"
#include "ide/views/qt/memory_dock.h"
#include "write_recorder.h"

namespace {

using nwb::qt::MemoryDock;

// Stands in for the target: the dock under test reads and writes `units` through the two
// overrides, while the tests change or inspect the same array directly, which the dock is not told
// about.
class DockMemory final : public nwbtest::IdleMemoryServices {
public:
    explicit DockMemory(uint32_t size) : units(size) {
        // Each unit's value follows from its address, cut to 16 bits, so a dump row can be checked
        // by eye: unit 1 holds 0x0101, unit 2 holds 0x0202, unit 0x100 holds 0x0100.
        for (uint32_t i = 0; i < size; ++i) units[i] = static_cast<uint16_t>(i * 0x101);
    }
    bool ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int) override {
        ++reads;
        // The sum is taken in 64 bits because a 32-bit one could wrap: address 0xFFFFFFFF with
        // count 1 would give 0 and pass. A refused read leaves `out` untouched.
        if (static_cast<uint64_t>(address) + count > units.size()) return false;
        std::copy_n(units.begin() + address, count, out);
        return true;
    }
    bool WriteTargetMemory(const uint16_t* in, uint32_t address, uint32_t count, int) override {
        std::copy_n(in, count, units.begin() + address);
        return true;
    }
    std::string ProjectFolder() override { return "/p/"; }

    std::vector<uint16_t> units;
    int reads = 0;
};

class MemoryDockTest : public testing::Test {
protected:
    // The window is shown and the dock widened before the dump is filled, since the expectations
    // on rows and pages depend on the laid-out size. Length, cell size and online state are set
    // before the one Refresh that fills the dump each test starts from.
    void SetUp() override {
        dock_ = new MemoryDock(nwb::SlotSpecOf(nwb::slot::kCodeMemory), memory_, nullptr, &window_);
        window_.addDockWidget(Qt::RightDockWidgetArea, dock_);
        window_.setCentralWidget(new QWidget(&window_));
        window_.resize(900, 420);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        window_.resizeDocks({dock_}, {620}, Qt::Horizontal);
        QTest::qWait(20);  // the docks laid out
        dock_->SetLength(0x10000);
        dock_->SetCellSize(4);
        dock_->SetOffline(false);
        dock_->Refresh();
    }
    QString Line(int block) const { return dock_->Dump().document()->findBlockByNumber(block).text(); }
    // Uses the dump's own scroll bar value as a block number, so it counts rows. The dock's
    // ScrollBar() is a different bar that counts target units.
    QString FirstShown() const { return Line(dock_->Dump().verticalScrollBar()->value()); }

    // Declared before `window_`, so it is destroyed after the window and the dock the window owns,
    // which works on this memory by reference. It is 0x40 units longer than the 0x10000 set as the
    // dock's length.
    DockMemory memory_{0x10040};
    QMainWindow window_;
    MemoryDock* dock_ = nullptr;
};

TEST_F(MemoryDockTest, ShowsTheRangeAndScrollsOverIt) {
    EXPECT_EQ(dock_->objectName(), "0");
    EXPECT_EQ(dock_->windowTitle(), "Code Memory Viewer");
    EXPECT_EQ(dock_->Header().objectName(), "3095");
    EXPECT_EQ(dock_->Header().text(), "Code Address:");
    EXPECT_EQ(dock_->AddressBar().objectName(), "3096");
    EXPECT_EQ(dock_->Dump().objectName(), "2789");
    // With no units per row, `page` below would be 0 and the paging checks would prove nothing, so
    // the test stops here.
    ASSERT_GT(dock_->Mask().UnitsPerRow(), 0);
    EXPECT_TRUE(Line(0).startsWith("000000  0000 0101 0202")) << Line(0).toStdString();
    EXPECT_EQ(dock_->AddressBar().toPlainText(), "00000000");
    // Every row fits the control's width.
    EXPECT_LE(QFontMetrics(dock_->Dump().font()).horizontalAdvance(Line(0)), dock_->Dump().viewport()->width());
    QScrollBar& bar = dock_->ScrollBar();
    const int page = dock_->Mask().VisibleRows() * dock_->Mask().UnitsPerRow();
    EXPECT_EQ(bar.pageStep(), page);
    // The highest position is the one whose page ends on the last unit. With a page of 0x140
    // units, for example, it would be 0xFEC0.
    EXPECT_EQ(bar.maximum(), 0x10000 - page);

    dock_->Dump().setFocus();
    QTest::keyClick(&dock_->Dump(), Qt::Key_PageDown);
    const uint32_t second = static_cast<uint32_t>(page);
    EXPECT_EQ(dock_->Mask().ScrollPosition(), second);
    EXPECT_EQ(bar.value(), page);
    EXPECT_EQ(dock_->AddressBar().toPlainText().toStdString(), nwb::FormatAddressText(second));
    // The address text has eight digits but a dump row begins with six, hence the last six are
    // compared.
    EXPECT_TRUE(FirstShown().startsWith(QString::fromStdString(nwb::FormatAddressText(second)).right(6)));
    // The wheel does not scroll.
    QWheelEvent wheel(QPointF(50, 50), dock_->Dump().mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -360),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(dock_->Dump().viewport(), &wheel);
    EXPECT_EQ(dock_->Mask().ScrollPosition(), second);
    // The scroll bar's page step goes through the dump's own scrolling.
    bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(dock_->Mask().ScrollPosition(), 2 * second);
    EXPECT_EQ(bar.value(), 2 * page);
    QTest::keyClick(&dock_->Dump(), Qt::Key_End);
    const QString last = dock_->Dump().document()->findBlockByNumber(dock_->Mask().LoadedRows() - 1).text();
    EXPECT_TRUE(last.startsWith("00FF")) << last.toStdString();
    // 0xFFFF * 0x101 is 0x100FEFF, of which the fake keeps the low 16 bits, FEFF.
    EXPECT_TRUE(last.endsWith("FEFF")) << last.toStdString();  // the unit at 0xFFFF
    QTest::keyClick(&dock_->Dump(), Qt::Key_Home);
    EXPECT_EQ(dock_->Mask().ScrollPosition(), 0u);
    SaveScreenshot(&window_, "memory_window_online");
}

TEST_F(MemoryDockTest, TypedDigitsWriteAndChangesShowRed) {
    // Each digit written is told, so that the other windows read it.
    viewtest::WriteRecorder writes;
    dock_->SetTargetWrites(&writes);
    const nwb::DebugBar* self = dock_;
    dock_->Dump().setFocus();
    for (int i = 0; i < 4; ++i) QTest::keyClick(&dock_->Dump(), Qt::Key_Right);  // a digit at a time: the second cell
    // The two digits replace the upper half of 0101 one at a time, giving B101 and then BE01. Each
    // is a write of its own, so the recorder expects the dock twice.
    QTest::keyClicks(&dock_->Dump(), "be");
    EXPECT_EQ(memory_.units[1], 0xBE01);
    EXPECT_TRUE(Line(0).startsWith("000000  0000 be01")) << Line(0).toStdString();
    EXPECT_EQ(writes.writers, (std::vector<const nwb::DebugBar*>{self, self}));
    QTest::keyClicks(&dock_->Dump(), "?");  // never typed
    EXPECT_EQ(memory_.units[1], 0xBE01);
    EXPECT_EQ(writes.writers.size(), 2u);
    // After a stop, changed units are red.
    memory_.units[static_cast<size_t>(dock_->Mask().UnitsPerRow()) + 1] = 0x7777;
    // The unit was changed directly in the fake after the dock had shown its old value, so this
    // refresh has a difference to mark.
    dock_->SetValuesValid(true);
    dock_->RefreshView();
    QTextCursor c(dock_->Dump().document()->findBlockByNumber(1));
    // Column of the second cell in a row: in "000000  0000 0101" it is 13. The 5 steps over the
    // first cell's four digits and the blank after it.
    const int cell = dock_->Mask().AddressWidth() + 1 + 5;
    // A text cursor's charFormat() describes the character before it, so the cursor goes one past
    // the cell's first digit.
    c.setPosition(c.position() + cell + 1);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(dock_->Dump().document()->findBlockByNumber(1).text().mid(cell, 4), "7777");
    SaveScreenshot(&window_, "memory_window_red_marks");
}

// Reload drops what the window holds of the target (a download or a fill wrote it behind the
// window): a unit changed behind it is shown at the next Refresh.
TEST_F(MemoryDockTest, AfterReloadARefreshShowsAUnitChangedBehindTheWindow) {
    ASSERT_TRUE(Line(0).startsWith("000000  0000 0101")) << Line(0).toStdString();
    // Set directly in the array, not through WriteTargetMemory, so nothing tells the dock that its
    // copy is old.
    memory_.units[1] = 0x4242;
    // The window reads through what it holds: without a Reload the change is not seen.
    dock_->Refresh();
    ASSERT_TRUE(Line(0).startsWith("000000  0000 0101")) << Line(0).toStdString();
    dock_->Reload();
    dock_->Refresh();
    EXPECT_TRUE(Line(0).startsWith("000000  0000 4242")) << Line(0).toStdString();
}

TEST_F(MemoryDockTest, AddressBarGoesToTheTypedAddress) {
    auto& bar = dock_->AddressBar();
    bar.setFocus();
    // Selected so that the typed digits replace the "00000000" already in the bar.
    bar.selectAll();
    QTest::keyClicks(&bar, "1000");
    QTest::keyClick(&bar, Qt::Key_Return);
    EXPECT_TRUE(FirstShown().startsWith("001000")) << FirstShown().toStdString();
    EXPECT_EQ(bar.toPlainText(), "00001000\n");
    // Nothing is selected this time: the second address is typed into the bar just as the first
    // Return left it, line break included, and must still be understood.
    QTest::keyClicks(&bar, "2000");
    QTest::keyClick(&bar, Qt::Key_Return);
    EXPECT_TRUE(FirstShown().startsWith("002000")) << FirstShown().toStdString();
    bar.setPlainText("12x");
    QTest::keyClick(&bar, Qt::Key_Return);
    EXPECT_EQ(memory_.warnings, (std::vector<std::string>{"Invalid Address Expression"}));
    // Addresses are read as hexadecimal, so this is 0x10000, the first one past the dock's length.
    // The fake's own units run on to 0x1003F.
    bar.setPlainText("10000");
    QTest::keyClick(&bar, Qt::Key_Return);
    EXPECT_EQ(memory_.warnings.back(), "Address Out of Range.");
    // A refused address leaves the dump at the last good one.
    EXPECT_TRUE(FirstShown().startsWith("002000"));
}

TEST_F(MemoryDockTest, OfflineShowsQuestionMarksAndEveryControlIsNamed) {
    dock_->SetOffline(true);
    dock_->Refresh();
    EXPECT_TRUE(Line(0).startsWith("000000  ???? ????")) << Line(0).toStdString();
    dock_->Dump().setFocus();
    QTest::keyClicks(&dock_->Dump(), "5");
    EXPECT_TRUE(Line(0).startsWith("000000  ???? ????"));
    // Unit 0 started as 0, and an accepted 5 in its first digit would have made it 0x5000.
    EXPECT_EQ(memory_.units[0], 0);
    SaveScreenshot(&window_, "memory_window_offline");
    for (QWidget* w : dock_->findChildren<QWidget*>()) {
        // Only widgets that can take the focus and are not hidden within the dock need a name of
        // their own.
        if (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(dock_)) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << w->metaObject()->className();
    }
    EXPECT_EQ(dock_->AddressBar().accessibleName(), "Code Address:");
    EXPECT_EQ(dock_->Dump().accessibleName(), "Code Memory Viewer");
}

}  // namespace
