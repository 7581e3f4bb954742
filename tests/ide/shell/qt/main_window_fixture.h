// The real main window over a program folder of links to what the build
// puts beside nwb, a project folder, a scripted message box, and the
// settings sheet run through the test's own hands.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "../fakes.h"
#include "common/scratch_folder.h"
#include "ide/res/commands.h"
#include "ide/settings/qt/settings_sheet_window.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/output_panes.h"
#include "ide/shell/qt/settings_sheet_runner.h"

namespace windowtest {

inline void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Runs `act` on the next modal dialog titled `title` once it is shown; a
// dialog that never comes is a failure, and whatever modal stands instead is closed.
inline void WhenTitled(const QString& title, std::function<void(QDialog*)> act) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        const bool found = d && d->isVisible() && d->windowTitle() == title;
        if (!found && clock->elapsed() < 60000) return;
        timer->stop();
        timer->deleteLater();
        if (found) return act(d);
        ADD_FAILURE() << "the dialog " << title.toStdString() << " was not shown";
        if (d) d->reject();
    });
    timer->start();
}

// The sheet's "Linker" tab, and a linker category chosen there as the user chooses it.
inline void ToLinker(nwb::qt::SettingsSheetWindow& sheet) {
    for (int i = 0; i < sheet.Tabs()->count(); ++i)
        if (sheet.Tabs()->tabText(i) == "Linker") sheet.Tabs()->setCurrentIndex(i);
    Settle();
}
inline void LinkerCategory(nwb::qt::SettingsSheetWindow& sheet, int category) {
    auto* combo = sheet.findChild<QComboBox*>("1246");
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(category);
    emit combo->activated(category);
    Settle();
}
// The rows of a list page (by the list's id) as the sheet shows them, columns parted by a TAB.
inline std::vector<std::string> ListRows(QWidget& root, const char* list) {
    std::vector<std::string> rows;
    auto* tree = root.findChild<QTreeWidget*>(list);
    EXPECT_NE(tree, nullptr) << list;
    for (int i = 0; tree && i < tree->topLevelItemCount(); ++i) {
        std::string row;
        for (int c = 0; c < tree->columnCount(); ++c) row += (c ? "\t" : "") + tree->topLevelItem(i)->text(c).toStdString();
        rows.push_back(row);
    }
    return rows;
}
// A paste over the whole field through the real clipboard (Ctrl+V), as a user replaces a value.
inline void PasteOver(QLineEdit* edit, const std::string& text) {
    edit->setFocus();
    edit->selectAll();
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}
// The sheet's second tab (the assembler's, for a project without a compiler) and one of its categories.
inline void AssemblerCategory(nwb::qt::SettingsSheetWindow& sheet, int category) {
    sheet.Tabs()->setCurrentIndex(1);
    Settle();
    auto* combo = sheet.findChild<QComboBox*>("1247");
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(category);
    emit combo->activated(category);
    Settle();
}

class MainWindowTest : public ::testing::Test {
protected:
    // `beside`: the files and folders of the build's "bin" linked into the program folder.
    MainWindowTest(const char* prefix, std::initializer_list<const char*> beside) : scratch(prefix) {
        namespace fs = std::filesystem;
        program = (scratch.path() / "program").string() + "/";
        folder = (scratch.path() / "proj").string() + "/";
        fs::create_directories(program);
        fs::create_directories(folder);
        for (const char* file : beside) fs::create_symlink(fs::path(NV_BIN_DIR) / file, program + file);
        profile = std::make_unique<platform::ProfileStore>((scratch.path() / "nwb.ini").string());
        window = std::make_unique<nwb::qt::MainWindow>(ui, *profile, program);
    }
    ~MainWindowTest() override { window.reset(); }

    // Creates and shows the window, active. The settings sheet goes to
    // onSheet, any dialog it opens to onDialog; each is closed afterwards.
    void ShowWindow() {
        ASSERT_EQ(window->Create(), nwb::CMainFrame::kCreateOk);
        window->resize(1100, 720);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->SettingsRunner().SetDialogRunner([this](QDialog& d) {
            d.setResult(QDialog::Rejected);
            d.show();
            d.activateWindow();
            Settle();
            if (auto* sheet = dynamic_cast<nwb::qt::SettingsSheetWindow*>(&d)) {
                if (onSheet) onSheet(*sheet);
            } else if (onDialog) {
                onDialog(d);
            }
            const int result = d.result();
            d.hide();
            return result;
        });
    }
    // Project > Settings... through its menu action.
    void OpenSettings() {
        window->Commands().UpdateAll();
        QAction* action = window->Commands().Action(nwb::res::ID_PROJECT_SETTINGS);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        EXPECT_EQ(action->text(), "&Settings...");
        action->trigger();
        Settle();
    }
    std::string PaneText(nwb::PaneKind kind) {
        window->Frame().GetOutputBar().Drain();
        auto* pane = window->Output().Pane(kind);
        std::string text;
        for (int i = 0; i < pane->LineCount(); ++i) text += (i ? "\n" : "") + pane->Line(i).toStdString();
        return text;
    }
    // Runs the event loop until `done` (false after a minute without it).
    bool PumpUntil(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        Settle();
        return true;
    }

    ScratchFolder scratch;
    std::string program, folder;
    shelltest::ScriptedUi ui;
    std::unique_ptr<platform::ProfileStore> profile;
    std::unique_ptr<nwb::qt::MainWindow> window;
    std::function<void(nwb::qt::SettingsSheetWindow&)> onSheet;
    std::function<void(QDialog&)> onDialog;
};

}  // namespace windowtest
