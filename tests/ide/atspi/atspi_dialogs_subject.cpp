// The program the screen-reader test reads from the outside: the program's
// dialogs with drop-down lists (New Project, Change Target, an OrvoN chip's
// Initializations, Options, Find In Files, Emulator Configuration) shown on
// the display it is given, over the shipped database with the dialog tests'
// rows, with the program's own accessibility faces. It says on standard output
// what each window's shown lists show, as a user sees them (the label beside
// the list, the text in it and the entry chosen in its list), and takes
// commands on standard input:
//   choose <window title>\t<list label>\t<entry>   the entry chosen by the keys
//   box                                            the question before a save over a file
//                                                  changed outside stands (its own loop)
//   project box                                    the same question for the project file
//   forward box                                    what the open of a project whose ranges it
//                                                  brought forward says (the program's own box)
//   stack box                                      the same for an OrvoNB start-up SPL
//   device <chip>                                  the chip's device information sheet, active;
//                                                  a line "list\t<tab>\t<list name>\t<row 1>\t..."
//                                                  per list page, each row by its first text
//   pad <digits> <text>                            "Settings Options" on the debugger's Pad Memory
//                                                  page, the unit <digits> wide, "Other" holding
//                                                  <text> (may be empty), the keys in its edit with
//                                                  the text selected; when OK closes it,
//                                                  "saved <value in hex> <mode>"
//   clip <text>                                    the clipboard holds <text>
//   quit                                           ends the program
// After the start and after each command it prints one line per window,
// "<title>\t<label>=<text>=<entry>\t...", then "end"; when a box closes, "answered <n>" with
// the answer's number.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTabBar>
#include <QComboBox>
#include <QLabel>
#include <QSocketNotifier>
#include <QTimer>
#include <QTest>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "../shell/fakes.h"
#include "dialog_fixture.h"
#include "ide/project/chip_display.h"
#include "ide/project/qt/chip_display_sheet.h"
#include "ide/project/qt/initial_settings_dialogs.h"
#include "ide/project/qt/list_ctrl.h"
#include "ide/shell/project_commands.h"
#include "ide/project/project.h"
#include "ide/project/qt/new_project_dialog.h"
#include "ide/res/strings.h"
#include "ide/settings/debugger_pages.h"
#include "ide/settings/qt/settings_sheet_window.h"
#include "ide/shell/nwb_app.h"
#include "ide/shell/qt/find_in_files_dialog.h"
#include "ide/shell/qt/options_sheet.h"
#include "ide/shell/qt/qt_ui_services.h"
#include "ide/views/qt/emulator_config_qt.h"
#include "platform/ui/combo_box_accessible.h"
#include "platform/ui/message_box.h"

namespace {


// What names a list on the screen: the name its dialog gave it (a list under a
// group's title), else the label beside it without its mnemonic mark.
QString LabelOf(const QComboBox* box) {
    if (!box->accessibleName().isEmpty()) return box->accessibleName();
    for (const QLabel* label : box->window()->findChildren<QLabel*>())
        if (label->buddy() == box) {
            QString text = label->text();
            for (int i = 0; i < text.size(); ++i)
                if (text[i] == '&') text.remove(i, 1);  // "&&" keeps one
            return text;
        }
    return {};
}

std::vector<QComboBox*> ShownLists(const QWidget* window) {
    std::vector<QComboBox*> lists;
    for (QComboBox* box : window->findChildren<QComboBox*>())
        if (box->isVisible()) lists.push_back(box);
    return lists;
}

class Subject : public nwbtest::DialogTest {
public:
    Subject() {
        auto newProject = std::make_unique<nwb::qt::NrProjectNewDlg>(ui_, db_, frame_, project_);
        newProject->Initialize();
        windows_.push_back(std::move(newProject));

        std::string family;
        db_.GetFamilyOfTarget("OrvoNB", family);
        target_.SetTarget("OrvoNB", family, "OrvoN Simulator");
        auto changeTarget = std::make_unique<nwb::qt::NrProjectNewDlg>(ui_, db_, frame_, target_);
        changeTarget->SetTargetMode(true);
        changeTarget->Initialize();
        windows_.push_back(std::move(changeTarget));

        windows_.push_back(std::make_unique<nwb::qt::NrORVONInitialSettingDlg>(ui_, db_, nwb::GetStartupValues(frame_),
                                                                               "OrvoNB", false));

        nwb::WriteEditorDefaults(profile_);
        windows_.push_back(std::make_unique<nwb::qt::NrOptionsSheet>(ui_, profile_, failures_));
        windows_.push_back(std::make_unique<nwb::qt::NrFindInFileDlg>(find_, ui_, shellDialogs_));
        windows_.push_back(std::make_unique<nwb::qt::EmulatorConfigDialog>(emulatorModel_, nullptr));
        for (const auto& w : windows_) w->show();
    }
    void TestBody() override {}

    void Say() const {
        for (const auto& w : windows_) {
            std::string line = w->windowTitle().toStdString();
            for (const QComboBox* box : ShownLists(w.get()))
                line += "\t" + LabelOf(box).toStdString() + "=" + box->currentText().toStdString() + "=" +
                        (box->currentIndex() < 0 ? std::string() : box->itemText(box->currentIndex()).toStdString());
            std::cout << line << "\n";
        }
        std::cout << "end" << std::endl;
    }

    // Moves through the list with the arrow keys, as a user does, until `entry` is chosen.
    bool Choose(const std::string& title, const std::string& label, const std::string& entry) {
        for (const auto& w : windows_) {
            if (w->windowTitle().toStdString() != title) continue;
            for (QComboBox* box : ShownLists(w.get())) {
                if (LabelOf(box).toStdString() != label) continue;
                const int index = box->findText(QString::fromStdString(entry));
                if (index < 0) return false;
                w->activateWindow();
                box->setFocus();
                for (int i = 0; i < box->count() && box->currentIndex() != index; ++i)
                    QTest::keyClick(box, box->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
                return box->currentIndex() == index;
            }
        }
        return false;
    }

    // The chip's device information sheet shown and active; its list pages said.
    bool ShowDevice(const std::string& chip) {
        nwb::ChipDisplay display;
        if (!nwb::LoadChipDisplay(db_, chip, display)) return false;
        device_ = std::make_unique<nwb::qt::NrDisplayChipDlg>(display);
        device_->show();
        device_->activateWindow();
        if (!QTest::qWaitForWindowActive(device_.get())) return false;
        for (int page = 0; page < device_->PageCount(); ++page) {
            const nwb::qt::NrListCtrl* list = device_->PageList(page);
            if (!list) continue;
            std::string line = "list\t" + device_->Tabs()->tabText(page).toStdString() + "\t" +
                               list->accessibleName().toStdString();
            for (int row = 0; row < list->topLevelItemCount(); ++row) line += "\t" + list->Text(row, 0).toStdString();
            std::cout << line << "\n";
        }
        return true;
    }

    // "Settings Options" with the debugger's page on Pad Memory, "Other" chosen.
    bool ShowPad(int digits, const std::string& text) {
        debugger_.pad.SetPadSettings({digits == 4 ? 16 : 8, 0, nwb::kPadOther});
        debugger_.pad.valueText = text;
        settingsSheet_.RemoveAllPages();
        settingsSheet_.AddPage(debugger_.Page());
        nwb::qt::SettingsPageContext context;
        context.ui = &ui_;
        settings_ = std::make_unique<nwb::qt::SettingsSheetWindow>(settingsSheet_, dir_ + "demo.nws", context);
        QObject::connect(settings_.get(), &QDialog::finished, [this] {
            nwb::PadSettings pad{8, 0, 0};
            debugger_.pad.GetPadSettings(pad);
            std::cout << "saved " << std::hex << std::uppercase << pad.value << std::dec << " " << pad.mode << std::endl;
        });
        settings_->show();
        settings_->activateWindow();
        if (!QTest::qWaitForWindowActive(settings_.get())) return false;
        auto* edit = settings_->findChild<QLineEdit*>("1183");
        if (!edit || !edit->isEnabled()) return false;
        edit->setFocus();
        edit->selectAll();
        return true;
    }

private:
    nwb::NrProject target_{db_, frame_, tools_, ui_};
    std::unique_ptr<nwb::qt::NrDisplayChipDlg> device_;
    nwb::CSettingsSheet settingsSheet_;
    nwb::DebuggerPages debugger_;
    std::unique_ptr<nwb::qt::SettingsSheetWindow> settings_;
    platform::ProfileStore profile_{dir_ + "nwb.ini"};
    nwb::SettingsWriteFailures failures_;
    std::vector<std::string> findHistory_{"older", "newer"};
    nwb::FindParameters findParameters_{0, 0, 1, "*.s;*.asm;*.c;*.h;*.inc", dir_, "newer"};
    nwb::NrFindInFileDlgState find_{findParameters_, &findHistory_};
    shelltest::ScriptedShellDialogs shellDialogs_;
    targetconn::NrEmulConfig emulator_ = [] {
        targetconn::NrEmulConfig record;
        record.SetBaudRate(19200);
        return record;
    }();
    nwb::EmulatorConfigModel emulatorModel_{emulator_, {"/dev/ttyS0", "/dev/ttyUSB0"}};
    std::vector<std::unique_ptr<QWidget>> windows_;
};

}  // namespace

template <typename Answer>
void Answered(Answer answer) {
    std::cout << "answered " << static_cast<int>(answer) << std::endl;
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::ui::InstallComboBoxAccessibility();
    Subject subject;
    subject.Say();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) return QApplication::exit(0);  // the test has gone
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string command = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (command == "quit") return QApplication::exit(0);
            if (command.rfind("choose ", 0) == 0) {
                const std::string rest = command.substr(7);
                const size_t a = rest.find('\t'), b = rest.find('\t', a + 1);
                if (a == std::string::npos || b == std::string::npos ||
                    !subject.Choose(rest.substr(0, a), rest.substr(a + 1, b - a - 1), rest.substr(b + 1)))
                    std::cout << "refused " << command << "\n";
            } else if (command == "box") {
                // After this turn: the box's loop runs until the box is answered.
                QTimer::singleShot(0, [] {
                    Answered(platform::ui::ShowMessageBox(
                        nullptr,
                        QString::fromStdString("/tmp/counter.s\n\n" +
                                               nwb::res::LoadString(nwb::res::IDS_FILE_CHANGED_BEFORE_SAVE)),
                                                 platform::ui::BoxIcon::Warning,
                                                 platform::ui::BoxButtons::ReloadWriteOverSaveAsCancel));
                });
            } else if (command == "project box") {
                QTimer::singleShot(0, [] {
                    Answered(platform::ui::ShowMessageBox(
                        nullptr,
                        QString::fromStdString(std::string("/tmp/demo/demo.nws") + nwb::kProjectChangedBeforeSave +
                                               nwb::kProjectReloadDropsUnsaved),
                        platform::ui::BoxIcon::Warning, platform::ui::BoxButtons::ReloadWriteOverCancel));
                });
            } else if (command == "forward box") {
                // Through the program's own face for boxes, as the open of the project shows it.
                QTimer::singleShot(0, [] {
                    nwb::qt::QtUiServices ui;
                    Answered(ui.MessageBox(nwb::BroughtForwardText("/tmp/demo/demo.nws", "VelkPlus",
                                                                   "ROM 0h-7FFFh, RFILE 0h-FFFh, XDATA 8000h-FFFFh"),
                                           nwb::MsgIcon::Information, nwb::MsgButtons::Ok));
                });
            } else if (command == "stack box") {
                QTimer::singleShot(0, [] {
                    nwb::qt::QtUiServices ui;
                    Answered(ui.MessageBox(nwb::BroughtForwardStackText("/tmp/demo/demo.nws", "OrvoNB", 0xFFDC00, 0xFFFFFF),
                                           nwb::MsgIcon::Information, nwb::MsgButtons::Ok));
                });
            } else if (command.rfind("device ", 0) == 0) {
                if (!subject.ShowDevice(command.substr(7))) std::cout << "refused " << command << "\n";
            } else if (command.rfind("pad ", 0) == 0) {
                const std::string rest = command.substr(4);
                const size_t blank = rest.find(' ');
                const std::string text = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
                if (!subject.ShowPad(std::stoi(rest.substr(0, blank)), text)) std::cout << "refused " << command << "\n";
            } else if (command.rfind("clip ", 0) == 0) {
                QGuiApplication::clipboard()->setText(QString::fromStdString(command.substr(5)));
            } else {
                std::cout << "unknown " << command << "\n";
            }
            subject.Say();
        }
    });
    return app.exec();
}
