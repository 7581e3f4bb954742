// The debug dialogs offscreen: typed inputs -> the record, or the message and
// the focused field, for the three memory dialogs; the Breakpoints dialog and
// its Add sheet over a fake chain; the emulator configuration with no port;
// accessible names and keyboard reach. Screenshots under build/<config>/screenshots.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/required.h"
#include "common/scratch_folder.h"
#include "../breakpoint_source_fake.h"
#include "ide/debug/debug_utils.h"
#include "common/screenshot.h"
#include "ide/project/ui_services.h"
#include "ide/views/qt/breakpoints_dialog_qt.h"
#include "ide/views/qt/emulator_config_qt.h"
#include "ide/views/qt/memory_dialogs_qt.h"

namespace {

using namespace nwb;
using namespace nwb::qt;

// Runs the real dialogs against fakes that answer at once, so no test waits for a person. A test
// fills a model, builds the dialog over it, shows it without a modal loop, then clicks and types
// through Qt events. Controls are found by their object name, which is the control id in decimal.
// After the click the test reads the dialog's result, the recorded message texts and the focused
// field, and takes the accepted values back from the model or its record. The model and the fakes
// are declared before the dialog, so they outlive it.
class RecordingUi final : public NullUiServices {
public:
    // Returns at once, so the click that caused the message also returns and the test can go on to
    // check the focus. Texts are kept in order; icon and buttons are dropped.
    MsgAnswer MessageBox(const std::string& text, MsgIcon, MsgButtons) override {
        boxes.push_back(text);
        return MsgAnswer::Ok;
    }
    std::vector<std::string> boxes;
};

class ScriptedPicker final : public FilePicker {
public:
    // The request is stored before answering, so a test can check title, folder and filters
    // afterwards.
    std::optional<std::string> PickFile(const FilePickRequest& request) override {
        requests.push_back(request);
        return answer;
    }
    // Holds no value until a test sets it, and then serves each later request as well.
    std::optional<std::string> answer;
    std::vector<FilePickRequest> requests;
};

// The lookup needs both the class and the id to match: a control with the right id but another
// class is not found. The default QWidget accepts any class.
template <class W = QWidget>
W* Find(QWidget* dialog, unsigned id) {
    return &testreq::Required(dialog->findChild<W*>(QString::number(id)), "control " + std::to_string(id));
}

// Sends key events rather than setting the text, so the field's own input handling runs as it does
// for a user. The old content is cleared first because typed keys are inserted at the caret; an
// empty text therefore leaves the field empty.
void Type(QWidget* dialog, unsigned id, const char* text) {
    auto* e = Find<QLineEdit>(dialog, id);
    e->clear();
    QTest::keyClicks(e, text);
}

// The field that has (or takes as soon as its window is active) the focus.
std::string FocusedId(QWidget* window) {
    QWidget* w = window->focusWidget();
    // An empty name stands for no focused child, so a comparison with an id fails instead of
    // crashing.
    return w ? w->objectName().toStdString() : "";
}

// Every enabled, visible control can take the focus from the keyboard and has a name to read.
void ExpectReachableAndNamed(QWidget* dialog) {
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        // Visibility is asked relative to the dialog, so controls on a sheet's hidden pages are
        // skipped and only the page in front is checked.
        if (!w->isVisibleTo(dialog) || !w->isEnabled()) continue;
        // QAbstractButton covers push buttons and radio buttons alike; labels and containers fall
        // through.
        const bool control = qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) ||
                             qobject_cast<QComboBox*>(w) || qobject_cast<QTreeWidget*>(w);
        if (!control) continue;
        // The TabFocus bit is also part of StrongFocus, so both policies pass; a control that
        // takes focus by click alone does not.
        EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus) << w->objectName().toStdString();
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << w->objectName().toStdString();
    }
}

class DebugDialogsQt : public ::testing::Test {
protected:
    RecordingUi ui_;
    ScriptedPicker picker_;
};

TEST_F(DebugDialogsQt, FillMemoryRefusesAndFocusesOrAnswersTheRecord) {
    struct Case {
        const char *start, *end, *value;
        // True picks the Other button and types the value; false picks a preset and leaves the
        // value field alone.
        bool other;
        const char* message;  // empty: accepted
        const char* focus;
    };
    const Case cases[] = {
        {"100", "1ff", "a5", true, "", ""},
        {"0", "1ff", "a5", true, "Address range selected not valid. ", "1207"},
        {"100", "100000", "a5", true, "Address range selected not valid. ", "1003"},
        {"100", "1ff", "", true, "Value selected not valid. ", "1183"},
        {"200", "100", "", false, "", ""},  // a start above the end passes; the 00 preset fills the value
    };
    for (const Case& c : cases) {
        ui_.boxes.clear();
        FillMemoryDialogModel model;
        // Addresses run from 100 to FFFF hex, so in the table a start of 0 lies below the range
        // and an end of 100000 above it. The last argument goes with two-digit presets here, and
        // with four-digit ones where it is 4.
        model.SetRequest({}, 0x100, 0xFFFF, 2);
        FillMemoryDialog dialog(model, ui_, nullptr);
        dialog.show();
        Find<QRadioButton>(&dialog, memdlg::kSelection)->click();
        // The preset buttons have consecutive ids, so kPresetFF + 2 is the third one, the 00 that
        // the record is checked for below.
        Find<QRadioButton>(&dialog, c.other ? memdlg::kOther : memdlg::kPresetFF + 2)->click();
        Type(&dialog, memdlg::kStart, c.start);
        Type(&dialog, memdlg::kEnd, c.end);
        if (c.other) Type(&dialog, memdlg::kValue, c.value);
        Find<QPushButton>(&dialog, 1)->click();
        // The message is a C string, so its first character tells whether the case expects
        // acceptance.
        if (*c.message == 0) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.start;
            EXPECT_TRUE(ui_.boxes.empty());
            FillRecord out;
            model.GetRequest(out);
            EXPECT_EQ(out.startText, QString(c.start).toUpper().toStdString());
            EXPECT_FALSE(out.wholeRange);
            EXPECT_EQ(out.valueChoice, c.other ? kFillValueOther : kFillValue00);
            if (!c.other) {
                EXPECT_EQ(out.valueText, "00");
            }
        } else {
            EXPECT_TRUE(dialog.isVisible()) << c.start;
            // Comparing the whole list proves that exactly one message came, not just that the
            // right one was among them.
            EXPECT_EQ(ui_.boxes, std::vector<std::string>{c.message});
            EXPECT_EQ(FocusedId(&dialog), c.focus);
            // The input stays as typed.
            EXPECT_EQ(Find<QLineEdit>(&dialog, memdlg::kStart)->text().toStdString(), c.start);
        }
    }
}

TEST_F(DebugDialogsQt, FillMemoryLooksRightWithWordPresets) {
    FillMemoryDialogModel model;
    FillRecord record;
    record.wholeRange = true;
    model.SetRequest(record, 0, 0xFFFF, 4);
    FillMemoryDialog dialog(model, ui_, nullptr);
    dialog.show();
    EXPECT_EQ(Find<QRadioButton>(&dialog, memdlg::kPresetFF)->text(), "FFFF");
    EXPECT_EQ(Find<QRadioButton>(&dialog, memdlg::kPresetFF + 1)->text(), "7FFF");
    EXPECT_TRUE(Find<QRadioButton>(&dialog, memdlg::kAll)->isChecked());
    // The address fields start enabled whichever range button is checked.
    EXPECT_TRUE(Find<QLineEdit>(&dialog, memdlg::kStart)->isEnabled());
    // The end field is filled in from the upper bound given to the model.
    EXPECT_EQ(Find<QLineEdit>(&dialog, memdlg::kEnd)->text(), "FFFF");
    ExpectReachableAndNamed(&dialog);
    SaveScreenshot(&dialog, "fill_memory_dialog");
}

TEST_F(DebugDialogsQt, DownloadFileFormatsPadAndBrowse) {
    DownloadFileDialogModel model;
    model.SetRequest({"", "/p/prog.hex", kFileFormHex, kPadNone}, 2, false);
    DownloadFileDialog dialog(model, ui_, picker_, nullptr);
    dialog.show();
    EXPECT_FALSE(Find<QRadioButton>(&dialog, memdlg::kFormatCoff)->isEnabled());
    Find<QRadioButton>(&dialog, memdlg::kFormatBinary)->click();
    // Switching the format rewrites the extension in the name field: prog.hex becomes prog.bin.
    EXPECT_EQ(Find<QLineEdit>(&dialog, memdlg::kFileName)->text(), "/p/prog.bin");
    Find<QRadioButton>(&dialog, memdlg::kOther)->click();
    // The x is not a hex digit, so the pad value is refused while the file name still fits the
    // format.
    Type(&dialog, memdlg::kValue, "x1");
    Find<QPushButton>(&dialog, 1)->click();
    EXPECT_EQ(ui_.boxes, std::vector<std::string>{"Value selected not valid. "});
    EXPECT_EQ(FocusedId(&dialog), "1183");
    Type(&dialog, memdlg::kValue, "a5");
    // The pad value is good by now, which leaves the extension as the one thing to refuse: .ld
    // does not belong to the Binary format.
    Type(&dialog, memdlg::kFileName, "/p/prog.ld");
    Find<QPushButton>(&dialog, 1)->click();
    EXPECT_EQ(ui_.boxes.back(),
              "File extension from [File Name ] does not match file extension from [File Format]");
    EXPECT_EQ(FocusedId(&dialog), "1209");
    // A name ending in .obj fits the Binary format, so the OK further down goes through with the
    // picked file.
    picker_.answer = "/q/data.obj";
    Find<QPushButton>(&dialog, memdlg::kBrowse)->click();
    ASSERT_EQ(picker_.requests.size(), 1u);
    EXPECT_EQ(picker_.requests[0].title, "File Name to Download");
    // The picker opens in the folder of the name now in the field, /p/prog.ld, even though that
    // name was just refused.
    EXPECT_EQ(picker_.requests[0].folder, "/p/");
    EXPECT_EQ(picker_.requests[0].filters.front().first, "Binary Files (*.obj)");
    ExpectReachableAndNamed(&dialog);
    SaveScreenshot(&dialog, "download_file_dialog");
    Find<QPushButton>(&dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    DownloadRecord out;
    model.GetRequest(out);
    EXPECT_EQ(out.fileName, "/q/data.obj");
    EXPECT_EQ(out.fileFormat, kFileFormBinary);
    EXPECT_EQ(out.padChoice, kPadOther);
    // The pad text comes back in upper case: a5 was typed.
    EXPECT_EQ(out.padValueText, "A5");
}

TEST_F(DebugDialogsQt, UploadRefusesAnEndBelowTheStartAndAnswersNumbers) {
    UploadDialogModel model;
    // 0x20000 is a size here, not a last address: the end field shows 1FFFF, one less.
    model.SetRequest({"/p/up.hex", true, true, 0, 0}, 0, 0x20000, ".hex");
    UploadDialog dialog(model, ui_, picker_, nullptr);
    dialog.show();
    // With the whole range chosen the address fields are disabled and would take no keys, so
    // Selection has to be clicked before anything is typed.
    EXPECT_FALSE(Find<QLineEdit>(&dialog, memdlg::kStart)->isEnabled());
    EXPECT_EQ(Find<QLineEdit>(&dialog, memdlg::kEnd)->text(), "1FFFF");
    Find<QRadioButton>(&dialog, memdlg::kSelection)->click();
    // The pair tells a numeric comparison from a textual one. As numbers 10010 is above FFF0 and
    // must be refused, though as text "10010" sorts before "fff0". The swapped pair below must
    // pass for the same reason.
    Type(&dialog, memdlg::kStart, "10010");
    Type(&dialog, memdlg::kEnd, "fff0");
    Find<QPushButton>(&dialog, 1)->click();
    EXPECT_EQ(ui_.boxes, std::vector<std::string>{"Address range selected not valid. "});
    EXPECT_EQ(FocusedId(&dialog), "1003");
    Type(&dialog, memdlg::kStart, "fff0");
    Type(&dialog, memdlg::kEnd, "10010");
    Find<QRadioButton>(&dialog, memdlg::kFormatBinary)->click();
    ExpectReachableAndNamed(&dialog);
    SaveScreenshot(&dialog, "upload_memory_dialog");
    Find<QPushButton>(&dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    UploadRecord out;
    model.GetRequest(out);
    EXPECT_EQ(out.start, 0xFFF0u);
    EXPECT_EQ(out.end, 0x10010u);
    EXPECT_FALSE(out.hexFormat);
    EXPECT_EQ(out.fileName, "/p/up.bin");
}

TEST_F(DebugDialogsQt, BreakpointsListAddRemoveAndEditCode) {
    FakeSource source;
    source.Entry("/p/a.asm").breakpoints = {{3, kBreakpointSet, 1, 0x10}};
    source.Entry("").breakpoints = {{0, kBreakpointSet, 1, 0x50}};
    BreakpointsDialogModel model(source, 0x10000);
    model.FillList();
    BreakpointsDialog dialog(model, source, ui_, picker_, nullptr);
    dialog.show();
    QTreeWidget* list = dialog.List();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "??????");
    EXPECT_EQ(list->topLevelItem(1)->text(2), "0x000010");
    EXPECT_FALSE(Find<QPushButton>(&dialog, bpdlg::kRemove)->isEnabled());
    // This row also supplies the presets of the Add sheet: its file on the Line page and its
    // address on the next one.
    list->topLevelItem(1)->setSelected(true);
    EXPECT_TRUE(Find<QPushButton>(&dialog, bpdlg::kEditCode)->isEnabled());

    // Add: the sheet opens on the Line page preset from the selected row; a file outside the
    // project is refused on leaving it, then a good one goes in.
    bool sheetShot = false;
    // The runner takes the place of a modal run of the sheet. It is called inside the click on
    // Add, and the result it returns tells the dialog how the sheet ended.
    dialog.SetSheetRunner([&](AddBreakpointSheet& sheet) {
        sheet.show();
        EXPECT_EQ(sheet.ActiveIndex(), 0);
        EXPECT_EQ(Find<QLineEdit>(&sheet, bpdlg::kLineFile)->text(), "/p/a.asm");
        Type(&sheet, bpdlg::kLineFile, "b.c");
        Type(&sheet, bpdlg::kLineNumber, "8");
        // Leaving a page checks its input first; a refusal keeps the page in front and puts the
        // focus on the file field.
        EXPECT_FALSE(sheet.SetActivePage(1));
        EXPECT_EQ(ui_.boxes, std::vector<std::string>{kFileNotInProject});
        EXPECT_EQ(FocusedId(&sheet), "1148");
        Type(&sheet, bpdlg::kLineFile, "sub/b.c");
        EXPECT_TRUE(sheet.SetActivePage(1));
        EXPECT_EQ(Find<QLineEdit>(&sheet, bpdlg::kAddress)->text(), "000010");
        // The model was given 0x10000 addresses, so the last valid one is FFFF and 10000 is the
        // first one refused.
        Type(&sheet, bpdlg::kAddress, "10000");
        sheet.OkButton()->click();
        EXPECT_EQ(ui_.boxes.back(), kInvalidAddress);
        EXPECT_EQ(FocusedId(&sheet), "1211");
        Type(&sheet, bpdlg::kAddress, "20");
        if (!sheetShot) {
            ExpectReachableAndNamed(&sheet);
            SaveScreenshot(&sheet, "add_breakpoint_sheet");
            sheetShot = true;
        }
        sheet.OkButton()->click();
        return sheet.result();
    });
    Find<QPushButton>(&dialog, bpdlg::kAdd)->click();
    // Both pages were filled in, so one OK adds two breakpoints: 2 + 2 = 4. The new ones stand
    // above the two old rows, which move down to 2 and 3.
    ASSERT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(list->topLevelItem(0)->text(2), "0x000020");
    EXPECT_EQ(list->topLevelItem(1)->text(0), "/p/sub/b.c");
    ExpectReachableAndNamed(&dialog);
    SaveScreenshot(&dialog, "breakpoints_dialog");

    // Without this the earlier selection could stay, and the buttons would not answer for the
    // address-only row alone.
    list->clearSelection();
    list->topLevelItem(2)->setSelected(true);  // the address-only one
    EXPECT_FALSE(Find<QPushButton>(&dialog, bpdlg::kEditCode)->isEnabled()) << "no source line to open";
    EXPECT_TRUE(Find<QPushButton>(&dialog, bpdlg::kRemove)->isEnabled());
    Find<QPushButton>(&dialog, bpdlg::kRemove)->click();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // The removed row stood below this one, so b.c keeps its index 1.
    list->topLevelItem(1)->setSelected(true);
    // Edit Code closes the dialog as accepted and leaves file and line in the model for the caller
    // to open.
    Find<QPushButton>(&dialog, bpdlg::kEditCode)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(model.EditFile(), "/p/sub/b.c");
    EXPECT_EQ(model.EditLine(), 8);
}

TEST_F(DebugDialogsQt, BreakpointLimitRefusesAdd) {
    FakeSource source;
    source.max = 0;
    BreakpointsDialogModel model(source, 0x10000);
    BreakpointsDialog dialog(model, source, ui_, picker_, nullptr);
    // Fails the test if the sheet is opened at all; the returned number only satisfies the
    // runner's signature.
    dialog.SetSheetRunner([](AddBreakpointSheet&) {
        ADD_FAILURE() << "no sheet at the limit";
        return 2;
    });
    dialog.OnAdd();
    EXPECT_EQ(ui_.boxes, std::vector<std::string>{"Only 0 breakpoints allowed for Vexi!"});
}

TEST_F(DebugDialogsQt, EmulatorConfigurationWithoutPortsKeepsTheRecordsPort) {
    targetconn::NrEmulConfig record;
    record.SetCommPort("/dev/ttyS7");
    record.SetBaudRate(19200);
    // The model works on this very record, which is read back after OK, so the record must outlive
    // the model.
    EmulatorConfigModel model(record, {});
    EmulatorConfigDialog dialog(model, nullptr);
    dialog.show();
    EXPECT_EQ(Find<QComboBox>(&dialog, emucfg::kPort)->count(), 0);
    EXPECT_EQ(Find<QComboBox>(&dialog, emucfg::kBaud)->currentText(), "19200");
    EXPECT_FALSE(Find<QPushButton>(&dialog, emucfg::kHelp)->isEnabled());
    // Index 3 is 57600 in the rate list, as the last check shows.
    Find<QComboBox>(&dialog, emucfg::kBaud)->setCurrentIndex(3);
    Find<QPushButton>(&dialog, 1)->click();
    EXPECT_TRUE(model.IsChanged());
    // An empty port list offers nothing to choose, so OK must leave the record's port alone
    // instead of storing an empty name.
    EXPECT_EQ(record.GetCommPort(), "/dev/ttyS7");
    EXPECT_EQ(record.GetBaudRate(), 57600u);
}

TEST_F(DebugDialogsQt, EmulatorConfigurationListsAPortHeldOpen) {
    const std::filesystem::path dev = std::filesystem::path(ProgramTempDir()) / "emucfg_dev";
    // Clears what an earlier run may have left, so that the listing finds just the two files made
    // here.
    std::filesystem::remove_all(dev);
    std::filesystem::create_directories(dev);
    for (const char* name : {"ttyS0", "ttyUSB1"}) std::ofstream(dev / name) << "";
    // Another program holds the port the project names.
    const int held = ::open((dev / "ttyUSB1").c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    std::vector<std::string> ports;
    EnumerateCommPorts(ports, dev.string());
    targetconn::NrEmulConfig record;
    record.SetCommPort("ttyUSB1");
    record.SetBaudRate(9600);
    EmulatorConfigModel model(record, ports);
    EmulatorConfigDialog dialog(model, nullptr);
    dialog.show();
    EXPECT_EQ(Find<QComboBox>(&dialog, emucfg::kPort)->currentText(), "ttyUSB1");
    Find<QPushButton>(&dialog, 1)->click();
    // OK without an edit must not mark the record as changed.
    EXPECT_FALSE(model.IsChanged());
    EXPECT_EQ(record.GetCommPort(), "ttyUSB1");
    ::close(held);
}

TEST_F(DebugDialogsQt, EmulatorConfigurationLooksRight) {
    targetconn::NrEmulConfig record;
    record.SetCommPort("/dev/ttyUSB0");
    record.SetBaudRate(57600);
    EmulatorConfigModel model(record, {"/dev/ttyS0", "/dev/ttyUSB0"});
    EmulatorConfigDialog dialog(model, nullptr);
    dialog.show();
    EXPECT_EQ(Find<QComboBox>(&dialog, emucfg::kPort)->currentText(), "/dev/ttyUSB0");
    ExpectReachableAndNamed(&dialog);
    SaveScreenshot(&dialog, "emulator_configuration_dialog");
    // Button 2 closes the dialog without taking anything over, as button 1 does on accepting.
    Find<QPushButton>(&dialog, 2)->click();
    EXPECT_FALSE(model.IsChanged());
}

}  // namespace
