// The debugger windows' docks offscreen against scripted services: the call stack's colours and
// source opening, the C-symbol watch tabs (rows, red changes, drops, offline refusals, the radix),
// the watch variables list with its menu and both dialogs, and the factory's docks and layout
// file. Screenshots under build/<config>/screenshots.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeWidget>
#include <fstream>
#include <map>
#include <sys/stat.h>

#include "common/scratch_folder.h"
#include "ide/views/qt/c_watch_dock.h"
#include "ide/views/qt/call_stack_dock.h"
#include "ide/views/qt/qt_window_set_docks.h"
#include "ide/views/qt/watch_variables_dock.h"
#include "window_gate_checks.h"
#include "modal_helper.h"
#include "common/bounded_call.h"
#include "common/scratch_folder.h"
#include "common/screenshot.h"

namespace {

using nwb::ExprValue;

// The frame: int variables, watch symbols, files that open, and the messages shown.
class ScriptedServices final : public nwb::WatchWindowServices {
public:
    // An unknown name still gives an object, with its text set but no value, and the caller has to
    // look at its kind. The watch window turns that into its "not found" row.
    std::unique_ptr<ExprValue> EvaluateExpression(const std::string& text) override {
        auto v = std::make_unique<ExprValue>();
        v->text = text;
        const auto it = ints.find(text);
        if (it == ints.end()) return v;  // kind 17
        v->kind = nwb::kValueInt;
        v->value[0] = it->second;
        v->address = 0x100;
        return v;
    }
    nwb::AssignResult AssignExpression(const std::string& path, const std::string& value, bool) override {
        // Assigning to an unknown name creates it. std::stoul reads decimal here and throws when
        // the text does not start with a number.
        ints[path] = static_cast<uint32_t>(std::stoul(value));
        return {true, {}};
    }
    void RefreshAfterValueEdit() override {}
    void ReportRefusedEdit(const std::string& text) override { messages.push_back(text); }
    // Returns false for an unknown symbol and leaves the caller's variable as it was. Otherwise
    // type, address, section and value are all filled.
    bool ReadWatchVariable(nwb::WATCHVARIABLE* v) override {
        const auto it = symbols.find(v->symbol);
        if (it == symbols.end()) return false;
        v->typeByte = static_cast<uint8_t>(it->second.first);
        v->address = 0x80;
        v->sectionName = "data";
        // Lowest byte first: total's 4660 is 0x1234 and is stored as 34 12 00 00.
        // WriteWatchVariable puts the bytes together in the same order, and the two loops must
        // stay in step.
        for (int i = 0; i < 4; ++i) v->value[i] = static_cast<uint8_t>(it->second.second >> (8 * i));
        return true;
    }
    bool WriteWatchVariable(const nwb::WATCHVARIABLE& v) override {
        // Checked before anything is stored, so after a refusal a test can still find the old
        // number in symbols.
        if (refusesWrites) return false;
        uint32_t n = 0;
        // The cast comes before the shift so that the top byte moves within an unsigned 32-bit
        // number and not into the sign of an int.
        for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(v.value[i]) << (8 * i);
        symbols[v.symbol].second = n;
        return true;
    }
    bool refusesWrites = false;  // the target takes no write
    void ShowSourceOfAddress(int64_t) override {}
    std::vector<std::string> SymbolNames() override { return {"total", "count", "start", "big"}; }
    // The request is recorded before its result is decided, so a file that fails to open also
    // appears in opened.
    bool OpenSourceAt(const std::string& file, int line) override {
        opened.push_back(file + ":" + std::to_string(line));
        return file != "/missing.c";
    }
    // Notes which line was asked for and hands the text to ParseCallStackLine, so the tests use
    // the program's own parsing of "line no =" and not a copy of it.
    std::optional<nwb::StackLinePosition> CallStackLinePosition(int index, const std::string& line) override {
        positionsAsked.push_back(index);
        return nwb::ParseCallStackLine(line);
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    // The index counts the two stored widths and not the list's columns: width 1 belongs to the
    // list's column 2. Anything but 0 or 1 would reach outside the array.
    int WatchColumnWidth(int column) override { return widths[static_cast<size_t>(column)]; }
    void SetWatchColumnWidth(int column, int width) override { widths[static_cast<size_t>(column)] = width; }

    // Expressions and watch variables have separate stores, and the same name differs between
    // them: total is 5 here and 4660 in symbols. A window that asked the wrong service would show
    // it.
    std::map<std::string, uint32_t> ints{{"total", 5}, {"count", 2}};
    // Each entry pairs a type byte with a raw 32-bit value. The type decides the display: total
    // appears as WORD, start is a label without an editable value, and big's 0xFFFFFFFF reads as
    // -1.
    std::map<std::string, std::pair<int, uint32_t>> symbols{{"total", {2, 4660}}, {"count", {1, 7}}, {"start", {0, 0}},
                                                          {"big", {4, 0xFFFFFFFF}}};
    std::vector<std::string> opened, messages;
    std::vector<int> positionsAsked;
    std::array<int, 2> widths{120, 90};
};

// The cursor starts at the beginning of the line and moves one to the right, because charFormat
// describes the character before it. The line must exist and must not be empty.
QColor LineColour(QTextEdit& pane, int line) {
    QTextCursor cursor(pane.document()->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::Right);
    return cursor.charFormat().foreground().color();
}

// Every control that takes the focus has a name a screen reader can say.
void ExpectNamed(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // Controls hidden within root are passed over. The check is made relative to root, so it
        // does not depend on root itself being on screen.
        if (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(root)) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        // A failed ASSERT leaves this helper but not the test that called it, so the remaining
        // controls go unchecked while the test continues.
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty())
            << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
}

// Members are destroyed in reverse order, so the window and the docks it still owns go before the
// services they were given.
class DebugDocks : public testing::Test {
protected:
    ScriptedServices services_;
    QMainWindow window_;
};

TEST_F(DebugDocks, CallStackColoursTheCurrentFrameAndOpensSources) {
    // Lives on the stack although the window is its parent. It is destroyed before the fixture's
    // window and leaves the parent's list of children by itself, so it is not deleted twice.
    nwb::qt::CallStackDock dock(nwb::SlotSpecOf(nwb::slot::kCallStack), services_, &window_);
    window_.addDockWidget(Qt::BottomDockWidgetArea, &dock);
    window_.resize(700, 300);
    window_.show();
    EXPECT_EQ(dock.objectName(), "26");
    EXPECT_EQ(dock.windowTitle(), "Call Stack Window");
    EXPECT_EQ(dock.Pane().objectName(), "3073");
    EXPECT_TRUE(dock.Pane().isReadOnly());
    // Listed from the outermost frame in: the function the program stands in is the last line.
    const std::vector<std::string> lines{"start( )", "main( )  line no = 30  /p/main.c",
                                         "count( n = 3 )  line no = 12  /p/main.c"};
    // The number beside the lines is the zero-based index of the current frame, here the last
    // line.
    dock.SetText({lines, 2});
    EXPECT_EQ(dock.Pane().toPlainText().toStdString(),
              "start( )\nmain( )  line no = 30  /p/main.c\ncount( n = 3 )  line no = 12  /p/main.c\n");
    EXPECT_EQ(LineColour(dock.Pane(), 2), QColor(0, 150, 0));
    EXPECT_EQ(LineColour(dock.Pane(), 0), QColor(Qt::black));
    EXPECT_EQ(LineColour(dock.Pane(), 1), QColor(Qt::black));
    EXPECT_EQ(dock.CurrentLine(), 2);
    EXPECT_TRUE(dock.Pane().accessibleDescription().contains("count( n = 3 )"));
    SaveScreenshot(&window_, "call_stack_window");
    // A double click on the second line opens its file at its line and makes it the current frame.
    QTextCursor second(dock.Pane().document()->findBlockByNumber(1));
    dock.Pane().setTextCursor(second);
    // The click position comes from the cursor's rectangle in viewport coordinates, so it hits the
    // second line whatever the font size.
    QTest::mouseDClick(dock.Pane().viewport(), Qt::LeftButton, {}, dock.Pane().cursorRect(second).center());
    EXPECT_EQ(services_.opened, std::vector<std::string>{"/p/main.c:30"});
    // The window passes the index of the line along with its text, and it asks once per double
    // click.
    EXPECT_EQ(services_.positionsAsked, std::vector<int>{1});
    EXPECT_EQ(LineColour(dock.Pane(), 1), QColor(0, 150, 0));
    EXPECT_EQ(LineColour(dock.Pane(), 2), QColor(Qt::black));
    // A refresh marks the current function again.
    dock.SetText({lines, 2});
    EXPECT_EQ(LineColour(dock.Pane(), 2), QColor(0, 150, 0));
    EXPECT_EQ(LineColour(dock.Pane(), 1), QColor(Qt::black));
    // Enter on a line without a source position: "Failed reading file"; on the empty last line nothing.
    QTextCursor first(dock.Pane().document()->findBlockByNumber(0));
    dock.Pane().setTextCursor(first);
    QTest::keyClick(&dock.Pane(), Qt::Key_Return);
    EXPECT_EQ(services_.messages, std::vector<std::string>{"Failed reading file"});
    // The text ends with a line break, which leaves an empty fourth line at index 3. Opening it
    // must not add a second message.
    dock.OpenLine(3);
    EXPECT_EQ(services_.messages.size(), 1u);
    // Here the position is found but the services cannot open the file. That failure has to end in
    // a message too.
    dock.SetText({{"f( )  line no = 4  /missing.c"}, 0});
    dock.OpenLine(0);
    EXPECT_EQ(services_.messages.size(), 2u);
    // An empty stack gives an empty pane without the trailing line break, and no current line,
    // which is -1.
    dock.SetText({});
    EXPECT_EQ(dock.Pane().toPlainText(), "");
    EXPECT_EQ(dock.CurrentLine(), -1);
    window_.removeDockWidget(&dock);
}

TEST_F(DebugDocks, CSymbolWatchTabsShowEditAndMarkValues) {
    auto* dock = new nwb::qt::CSymbolWatchDock(nwb::SlotSpecOf(nwb::slot::kCSymbolWatch), services_, &window_);
    window_.addDockWidget(Qt::BottomDockWidgetArea, dock);
    window_.resize(700, 320);
    window_.show();
    EXPECT_EQ(dock->objectName(), "25");
    EXPECT_EQ(dock->Tabs().objectName(), "59648");
    ASSERT_EQ(dock->Tabs().count(), 4);
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(dock->Tabs().tabText(t), QString("Watch%1").arg(t));
        EXPECT_EQ(dock->List(t).objectName(), QString::number(200 + t));
        EXPECT_EQ(dock->List(t).accessibleName(), QString("Watch%1").arg(t));
        EXPECT_EQ(dock->List(t).columnWidth(0), 120);
        EXPECT_EQ(dock->List(t).columnWidth(2), 90);
    }
    // One list of names per tab, four in all. The names alone show no values; UpdateValues
    // evaluates them.
    dock->SetExpressions({{{"total", "nothing"}, {}, {"count"}, {}}});
    dock->UpdateValues();
    QTreeWidget& list = dock->List(0);
    ASSERT_EQ(list.topLevelItemCount(), 2);
    EXPECT_EQ(list.topLevelItem(0)->text(1), "5");
    EXPECT_EQ(list.topLevelItem(0)->text(2), "0X100");
    EXPECT_EQ(list.topLevelItem(1)->text(1), "Error: symbol \" nothing \" not found");
    // 5 becomes 6 and so turns red. The row with the error reads the same as before and must stay
    // unmarked, which the third check below confirms.
    services_.ints["total"] = 6;
    dock->UpdateValues();
    EXPECT_EQ(list.topLevelItem(0)->foreground(1).color(), QColor(255, 0, 0));
    EXPECT_EQ(list.topLevelItem(0)->data(1, Qt::AccessibleDescriptionRole).toString(), "changed");
    EXPECT_NE(list.topLevelItem(1)->foreground(1).color(), QColor(255, 0, 0));
    SaveScreenshot(&window_, "c_symbol_watch_window");
    // The radix switch marks nothing new.
    dock->SwitchRadix();
    EXPECT_EQ(list.topLevelItem(0)->text(1), "0x6");
    dock->SwitchRadix();
    dock->UpdateValues();
    EXPECT_NE(list.topLevelItem(0)->foreground(1).color(), QColor(255, 0, 0));
    // A three-line drop adds three rows to the active tab, and a second drop before it is handled too.
    dock->Tabs().setCurrentIndex(1);
    dock->PostDrop("total\ncount\nnew\n");
    // Both drops are posted before events are processed, so they wait together and must arrive in
    // order. The line break at the end of the first one adds no empty row.
    dock->PostDrop("count");
    QApplication::processEvents();
    EXPECT_EQ(dock->GetExpressions()[1], (std::vector<std::string>{"total", "count", "new", "count"}));
    // Offline: Insert adds nothing, Delete still removes.
    dock->SetOffline(true);
    QTreeWidget& second = dock->List(1);
    second.setFocus();
    second.setCurrentItem(second.topLevelItem(0));
    QTest::keyClick(&second, Qt::Key_Insert);
    EXPECT_EQ(second.topLevelItemCount(), 4);
    QTest::keyClick(&second, Qt::Key_Delete);
    EXPECT_EQ(second.topLevelItemCount(), 3);
    // Online, Insert opens a new row's name for editing; an empty name takes the row away again.
    dock->SetOffline(false);
    // The same key that did nothing offline now adds a row. Its editor takes the focus, so the
    // Escape below is sent to the focus widget and not to the list.
    QTest::keyClick(&second, Qt::Key_Insert);
    EXPECT_EQ(second.topLevelItemCount(), 4);
    EXPECT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The row left without a name goes away once pending events have run, so the count is taken
    // after this.
    QApplication::processEvents();
    EXPECT_EQ(second.topLevelItemCount(), 3);
    ExpectNamed(dock);
    // Taken out of the layout first and then deleted by hand, while the services and the window it
    // refers to still exist.
    window_.removeDockWidget(dock);
    delete dock;
}

// Edit value's OK with the target refusing the write: the row keeps the value the target holds,
// the refusal is said once and the dialog stays with the typed value.
TEST_F(DebugDocks, WatchEditValueRefusedByTheTargetKeepsTheHeldValue) {
    auto* dock = new nwb::qt::WatchVariablesDock(nwb::SlotSpecOf(nwb::slot::kWatch), services_, &window_);
    window_.addDockWidget(Qt::BottomDockWidgetArea, dock);
    window_.show();
    dock->SetSymbolNames({"total"});
    services_.refusesWrites = true;
    dock->RunCommand(nwb::qt::watchvarcmd::kEditValue, 0);
    // QPointer turns null when the dialog is deleted, so the checks after OK can tell a dialog
    // that stayed from one that closed itself.
    QPointer<nwb::qt::WatchEditDialog> edit(dock->EditDialog());
    ASSERT_FALSE(edit.isNull());
    edit->findChild<QLineEdit*>("1002")->setText("99");
    edit->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(services_.messages, std::vector<std::string>{nwb::kValueNotWritten});
    ASSERT_EQ(dock->Model().Rows().size(), 1u);
    // The row must show what the target holds and not the 99 typed. It would otherwise report a
    // write that never took place.
    EXPECT_EQ(dock->Model().Rows()[0].texts.value, "4660");
    ASSERT_FALSE(edit.isNull());
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->findChild<QLineEdit*>("1002")->text(), "99");
    edit->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    QApplication::processEvents();
    EXPECT_EQ(dock->List().topLevelItem(0)->text(1), "4660");
    // 0x1234 is 4660, the value from before the edit.
    EXPECT_EQ(services_.symbols["total"].second, 0x1234u);
    window_.removeDockWidget(dock);
    delete dock;
}

// The watch windows ask their window's gate: refused (another command waits for the target), their
// menus show every entry disabled, their keys and commands do nothing and the Edit value dialog's
// OK writes nothing; let through, the same run.
TEST(DebugDocksGate, TheWatchWindowsCommandsAskTheGate) {
    ScriptedServices services;
    GatedWindow<QMainWindow> window;
    auto* watch = new nwb::qt::WatchVariablesDock(nwb::SlotSpecOf(nwb::slot::kWatch), services, &window);
    auto* symbols = new nwb::qt::CSymbolWatchDock(nwb::SlotSpecOf(nwb::slot::kCSymbolWatch), services, &window);
    window.addDockWidget(Qt::BottomDockWidgetArea, watch);
    window.addDockWidget(Qt::BottomDockWidgetArea, symbols);
    window.show();
    // Offline, Insert would add nothing anyway. Only an online window shows that it is the gate
    // that stops the key.
    symbols->SetOffline(false);
    auto* tree = symbols->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    const int treeRows = tree->topLevelItemCount();
    watch->SetSymbolNames({"total"});
    watch->List().setCurrentItem(watch->List().topLevelItem(0));
    watch->RunCommand(nwb::qt::watchvarcmd::kEditValue, 0);
    QPointer<nwb::qt::WatchEditDialog> edit(watch->EditDialog());
    ASSERT_FALSE(edit.isNull());
    // The dialog is opened and filled while the gate still lets commands through. This covers a
    // dialog that is already open when the wait begins.
    edit->findChild<QLineEdit*>("1002")->setText("99");

    window.mayRun = false;
    ExpectContextMenuDisabled(&watch->List());
    ExpectContextMenuDisabled(tree);
    QTest::keyClick(&watch->List(), Qt::Key_Insert);
    QTest::keyClick(&watch->List(), Qt::Key_Delete);
    watch->RunCommand(nwb::qt::watchvarcmd::kRemoveAll, std::nullopt);
    QTest::keyClick(tree, Qt::Key_Insert);
    EXPECT_EQ(watch->GetSymbolNames(), std::vector<std::string>{"total"});
    EXPECT_EQ(tree->topLevelItemCount(), treeRows);
    // The buttons follow the gate when their states are updated, so this call is needed after each
    // change of mayRun before they are looked at.
    edit->UpdateStates();
    EXPECT_FALSE(edit->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
    EXPECT_FALSE(edit->findChild<QPushButton*>("1181")->isEnabled());
    SaveScreenshot(edit, "watch_edit_value_inside_a_wait");
    // QAbstractButton::click does nothing on a disabled button. The checks below confirm that no
    // value was written, no message was shown and the dialog stayed open.
    edit->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(services.symbols["total"].second, 4660u);
    ASSERT_EQ(watch->Model().Rows().size(), 1u);
    EXPECT_EQ(watch->Model().Rows()[0].texts.value, "4660");
    EXPECT_TRUE(services.messages.empty());
    ASSERT_FALSE(edit.isNull());
    EXPECT_TRUE(edit->isVisible());

    window.mayRun = true;
    edit->UpdateStates();
    // The same click as before now writes the 99 that was kept in the field, so what changed the
    // outcome was the gate alone.
    edit->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(services.symbols["total"].second, 99u);
    QTest::keyClick(&watch->List(), Qt::Key_Delete);
    EXPECT_TRUE(watch->GetSymbolNames().empty());
    QTest::keyClick(tree, Qt::Key_Insert);
    EXPECT_EQ(tree->topLevelItemCount(), treeRows + 1);
}

TEST_F(DebugDocks, WatchVariablesListMenuAndDialogs) {
    auto* dock = new nwb::qt::WatchVariablesDock(nwb::SlotSpecOf(nwb::slot::kWatch), services_, &window_);
    window_.addDockWidget(Qt::BottomDockWidgetArea, dock);
    window_.resize(760, 300);
    window_.show();
    EXPECT_EQ(dock->objectName(), "16");
    EXPECT_EQ(dock->List().objectName(), "145");
    // The list shows the names in reverse: the last one given, total, is in row 0 and big is in
    // row 3. The row numbers below depend on this.
    dock->SetSymbolNames({"big", "start", "count", "total"});
    QTreeWidget& list = dock->List();
    ASSERT_EQ(list.topLevelItemCount(), 4);
    EXPECT_EQ(list.topLevelItem(0)->text(0), "total");
    EXPECT_EQ(list.topLevelItem(0)->text(1), "4660");
    EXPECT_EQ(list.topLevelItem(0)->text(2), "WORD");
    EXPECT_EQ(list.topLevelItem(0)->text(3), "0X000080");
    EXPECT_EQ(list.topLevelItem(0)->text(4), "DATA");
    EXPECT_EQ(list.topLevelItem(3)->text(1), "-1");
    SaveScreenshot(&window_, "watch_variables_window");
    dock->RunCommand(nwb::qt::watchvarcmd::kHexadecimal, std::nullopt);
    EXPECT_EQ(list.topLevelItem(3)->text(1), "FFFFFFFF");
    // The command is a switch, so the second run returns to decimal. The Edit value dialog later
    // expects 4660 and not hex digits.
    dock->RunCommand(nwb::qt::watchvarcmd::kHexadecimal, std::nullopt);
    // Delete removes the selected row.
    list.setFocus();
    list.setCurrentItem(list.topLevelItem(2));
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(dock->GetSymbolNames(), (std::vector<std::string>{"total", "count", "big"}));

    // Symbol List: the dialog lists the program's symbols; its result replaces the rows.
    dock->SetAddDialogRunner([](nwb::qt::WatchAddDialog& dialog) -> std::optional<std::vector<std::string>> {
        dialog.show();
        EXPECT_EQ(dialog.objectName(), "226");
        auto* symbols = dialog.findChild<QListWidget*>("1180");
        auto* watch = dialog.findChild<QListWidget*>("1010");
        EXPECT_EQ(symbols->count(), 4);
        EXPECT_EQ(watch->count(), 3);
        // The watch list goes from three names to four: only start was missing, and names already
        // there are not added twice.
        dialog.findChild<QPushButton*>("1177")->click();  // Add All
        EXPECT_EQ(watch->count(), 4);
        watch->setCurrentRow(0);
        dialog.findChild<QPushButton*>("1176")->click();  // Remove "big"
        SaveScreenshot(&dialog, "watch_variables_dialog");
        ExpectNamed(&dialog);
        return dialog.Result();
    });
    dock->RunCommand(nwb::qt::watchvarcmd::kSymbolList, std::nullopt);
    EXPECT_EQ(dock->GetSymbolNames(), (std::vector<std::string>{"count", "start", "total"}));

    // Edit value: a modeless Edit Symbol dialog; a value the kind cannot hold is refused.
    dock->RunCommand(nwb::qt::watchvarcmd::kEditValue, 2);
    nwb::qt::WatchEditDialog* edit = dock->EditDialog();
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->isModal());
    EXPECT_EQ(edit->windowTitle(), "Edit Symbol");
    auto* value = edit->findChild<QLineEdit*>("1002");
    EXPECT_EQ(value->text(), "4660");
    EXPECT_TRUE(value->isEnabled());
    SaveScreenshot(edit, "edit_symbol_dialog");
    ExpectNamed(edit);
    // A WORD goes up to 65535, so 70000 has to be refused with the message, and the old value
    // stays.
    value->setText("70000");
    edit->findChild<QPushButton*>("1181")->click();
    EXPECT_EQ(services_.messages, std::vector<std::string>{"Value selected not valid. "});
    edit->findChild<QRadioButton*>("1184")->click();  // Hex: 70000 becomes 11170
    EXPECT_EQ(value->text(), "11170");
    // Read in the radio button's base: as hex, BEEF is 48879 and fits in 16 bits.
    value->setText("BEEF");
    edit->findChild<QPushButton*>("1181")->click();
    EXPECT_EQ(services_.symbols["total"].second, 0xBEEFu);
    // A second Edit value closes the dialog, which deletes itself.
    QPointer<nwb::qt::WatchEditDialog> watched(edit);
    dock->RunCommand(nwb::qt::watchvarcmd::kEditValue, 2);
    QApplication::processEvents();
    // processEvents does not carry out deferred deletions posted at this level of the event loop,
    // so they are sent explicitly before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(dock->EditDialog(), nullptr);
    // A label's value cannot be edited.
    dock->RunCommand(nwb::qt::watchvarcmd::kEditValue, 1);
    ASSERT_NE(dock->EditDialog(), nullptr);
    EXPECT_FALSE(dock->EditDialog()->findChild<QLineEdit*>("1002")->isEnabled());
    ExpectNamed(dock);
    window_.removeDockWidget(dock);
    delete dock;
}

TEST_F(DebugDocks, FactoryDocksHiddenWindowsAndKeepsTheLayout) {
    nwb::qt::QtWindowSetDocks factory(window_, services_);
    EXPECT_TRUE(factory.Offers(nwb::WindowKind::CallStack));
    EXPECT_FALSE(factory.Offers(nwb::WindowKind::Memory));
    window_.resize(800, 500);
    window_.show();
    nwb::CallStackWindow* stack = factory.CreateCallStackWindow(nwb::SlotSpecOf(26));
    nwb::WatchVariableWindow* watch = factory.CreateWatchWindow(nwb::SlotSpecOf(16));
    ASSERT_TRUE(stack && watch);
    // The factory returns window interfaces, which are not widgets by type. The cast reaches the
    // dock behind one of them, to ask the main window about it.
    auto* stackDock = dynamic_cast<QDockWidget*>(stack);
    EXPECT_EQ(window_.dockWidgetArea(stackDock), Qt::BottomDockWidgetArea);
    EXPECT_FALSE(factory.IsWindowVisible(stack));
    factory.ShowControlBar(stack, true);
    factory.ShowControlBar(watch, true);
    // Tabbed behind another dock it is still open.
    window_.tabifyDockWidget(stackDock, dynamic_cast<QDockWidget*>(watch));
    EXPECT_TRUE(factory.IsWindowVisible(stack));
    EXPECT_TRUE(factory.IsWindowVisible(watch));
    const std::string path = ProgramTempDir() + "layout.wsp";
    ASSERT_TRUE(factory.SaveLayout(path).done);
    // The layout was saved with both windows open. Hiding one first means that its return can come
    // from nowhere but the loaded file.
    factory.ShowControlBar(stack, false);
    EXPECT_FALSE(factory.IsWindowVisible(stack));
    EXPECT_EQ(factory.LoadLayout(path).problem, "");
    EXPECT_TRUE(factory.IsWindowVisible(stack));
    // A file the window refuses is ignored.
    std::ofstream(path) << "not a layout";
    // Hidden again, so that a window coming back would show that part of the bad file had been
    // applied.
    factory.ShowControlBar(stack, false);
    EXPECT_FALSE(factory.LoadLayout(path).done);
    EXPECT_FALSE(factory.IsWindowVisible(stack));
    // No file is no layout, and nothing to say.
    const nwb::LayoutOutcome none = factory.LoadLayout(path + ".none");
    EXPECT_FALSE(none.done);
    EXPECT_EQ(none.problem, "");
    // A FIFO (no writer) or an endless device at the layout's path is refused
    // at once; opening the FIFO blocking would hold the project's open for good.
    ScratchFolder scratch("nwb-layout-");
    const std::string fifo = scratch.path().string() + "/pipe.wsp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& odd : {fifo, std::string("/dev/zero")}) {
        // Runs the load under a time limit. If it does not finish, the result is empty and
        // value_or supplies the text that makes the comparison fail, so the test run itself does
        // not hang.
        const auto loaded = nvtest::CallBounded([&] { return std::string(factory.LoadLayout(odd).done ? "loaded" : "refused"); });
        EXPECT_EQ(loaded.value_or("blocked or read without end"), "refused") << odd;
    }
    factory.DestroyWindow(stack);
    factory.DestroyWindow(watch);
    // Checked without processing events in between, so DestroyWindow must remove the docks at once
    // and not leave them for a later deletion.
    EXPECT_TRUE(window_.findChildren<QDockWidget*>().isEmpty());
}

}  // namespace
