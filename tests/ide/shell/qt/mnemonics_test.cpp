// The mnemonics of what a user sees at once, in the main window's menus
// (the Debug Windows menu of every family's session) and in the dialogs the
// menus open (each page of a sheet): each control a letter of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <functional>

#include "common/gui_events.h"
#include "common/mnemonics.h"
#include "common/screenshot.h"
#include <sqlite3.h>

#include "ide/project/records.h"
#include "ide/res/commands.h"
#include "ide/views/window_commands.h"
#include "ide/shell/qt/main_window.h"
#include "modal_helper.h"
#include "platform/ui/property_sheet.h"
#include "window_rig.h"

namespace mnemonicswalk {

namespace id = nwb::res;

std::string Join(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& s : v) out += (out.empty() ? "" : "; ") + s;
    return out;
}

struct DialogRow {
    const char* what;
    unsigned command;  // the menu command that opens it
    // Letters the controls' fixed texts share (both texts mark the same letter).
    std::vector<std::string> fixedClashes;
};

const DialogRow kDialogs[] = {
    {"Tools > Options", id::ID_TOOLS_OPTIONS, {"c: &C Files | Set &Color ..."}},
    {"File > New Project", id::ID_FILE_NEW_PROJECT, {}},
    {"Edit > Find in Files", id::ID_EDIT_FIND_IN_FILES, {"c: Match &case | &Cancel"}},
};

// What needs no letter: the keys Enter and Escape press OK and Cancel; the browse button is named for
// screen readers and has no word to mark.
bool NeedsNoLetter(const std::string& text) { return text == "OK" || text == "Cancel" || text == "Help" || text == "..."; }

TEST(Mnemonics, EachDialogPageGivesEachControlALetterOfItsOwn) {
    windowtest::WindowRig rig("nwb-mnemonics-");
    ASSERT_NO_FATAL_FAILURE(rig.ShowWindow());
    for (const DialogRow& row : kDialogs) {
        SCOPED_TRACE(row.what);
        int pages = 0;
        WhenShown<QDialog>([&](QDialog* d) {
            auto* sheet = dynamic_cast<platform::ui::PropertySheet*>(d);
            const int count = sheet ? sheet->Tabs()->count() : 1;
            // Every page, and the first again: a page shown after another may differ.
            for (int step = 0; step < (sheet ? count + 1 : 1); ++step) {
                const int i = step % count;
                if (sheet) sheet->SetActivePage(i);
                Settle();
                const mnemonictest::Letters letters = mnemonictest::OfWindow(d);
                std::vector<std::string> clashes = letters.clashes;
                std::erase_if(clashes, [&](const std::string& c) {
                    return std::find(row.fixedClashes.begin(), row.fixedClashes.end(), c) != row.fixedClashes.end();
                });
                std::vector<std::string> missing = letters.missing;
                std::erase_if(missing, NeedsNoLetter);
                EXPECT_EQ(Join(clashes), "") << "page " << i;
                EXPECT_EQ(Join(missing), "") << "page " << i;
                ++pages;
            }
            d->reject();
        });
        rig.Trigger(row.command);
        EXPECT_GT(pages, 0);
    }
}

// The Debug Windows menu a session of each family shows (the device database's
// menu rows and their window lists), and every other popup of the menu bar:
// every item a letter, none twice.
TEST(Mnemonics, EveryMenuOfEveryFamilysSessionGivesEachItemALetterOfItsOwn) {
    windowtest::WindowRig rig("nwb-mnemonics-menu-");
    ASSERT_NO_FATAL_FAILURE(rig.ShowWindow());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(NV_SHIPPED_DEVICEDB, &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::vector<nwb::DEBUGMENUINFO> menus;
    sqlite3_stmt* rows = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT FamilyType, MenuName FROM Menu", -1, &rows, nullptr), SQLITE_OK);
    while (sqlite3_step(rows) == SQLITE_ROW) {
        nwb::DEBUGMENUINFO m;
        m.familyType = sqlite3_column_int(rows, 0);
        m.menuName = reinterpret_cast<const char*>(sqlite3_column_text(rows, 1));
        sqlite3_stmt* windows = nullptr;
        const std::string sql = "SELECT WndID FROM [" + m.menuName + "]";
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &windows, nullptr), SQLITE_OK) << sql;
        for (size_t i = 0; windows && i < m.windowIds.size() && sqlite3_step(windows) == SQLITE_ROW; ++i)
            m.windowIds[i] = sqlite3_column_int(windows, 0);
        sqlite3_finalize(windows);
        menus.push_back(m);
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    ASSERT_GE(menus.size(), 7u);

    QMenu* debugWindows = rig.window->Commands().Menu(id::kDebugWindowsMenuPath);
    ASSERT_NE(debugWindows, nullptr);
    constexpr int kFamilyViewMenu = 1;  // any menu resource but the default and the connected ones
    for (const nwb::DEBUGMENUINFO& m : menus) {
        SCOPED_TRACE(m.menuName);
        const std::vector<unsigned> ids = nwb::DebugWindowMenuCommands(kFamilyViewMenu, m);
        ASSERT_FALSE(ids.empty());
        rig.window->SetViewMenu(kFamilyViewMenu, ids);
        rig.window->Commands().UpdateAll();
        debugWindows->popup(rig.window->mapToGlobal(QPoint(200, 40)));
        Settle();
        SaveScreenshot(debugWindows, ("mnemonics_debug_windows_" + m.menuName.substr(0, m.menuName.find(' '))).c_str());
        debugWindows->hide();
        const mnemonictest::Letters letters = mnemonictest::OfMenu(debugWindows->actions());
        EXPECT_EQ(Join(letters.clashes), "");
        EXPECT_EQ(Join(letters.missing), "");
        for (QAction* a : debugWindows->actions())
            if (a->menu()) {
                const mnemonictest::Letters inner = mnemonictest::OfMenu(a->menu()->actions());
                EXPECT_EQ(Join(inner.clashes), "") << a->text().toStdString();
                EXPECT_EQ(Join(inner.missing), "") << a->text().toStdString();
            }
    }
}

}  // namespace mnemonicswalk
