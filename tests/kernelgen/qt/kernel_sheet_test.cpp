// The kernel wizard as the IDE runs it: the real KivoOSGen.so, loaded by
// ConfigureKernel from a program folder of links, its sheet driven offscreen
// in both modes; screenshots of every page and the driver dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "common/accessible_names.h"
#include "common/mnemonics.h"
#include "ide/res/commands.h"
#include "ide/shell/kernel_commands.h"
#include "kernel_frame_fixture.h"
#include "kernelgen/device_file.h"
#include "kernelgen/header_file.h"
#include "kernelgen/page_rules.h"
#include "platform/dynlib.h"
#include "project_frame.h"
#include "toolhost/kivoosgenargs.h"

namespace {

namespace fs = std::filesystem;
using namespace kgqt;

// Drives the kernel wizard's windows from inside its own modal calls and then checks what it left
// behind. Run registers a callback for the sheet and calls ConfigureKernel, which returns once the
// sheet has closed, so a callback has to finish by pressing something that closes it. Boxes and
// dialogs opened by a click block in the same way, which is why their answers are set up before
// the click. Controls are looked up by number, and the result is the number of the closing button.
// Afterwards the tests read the header, the device file and the project's library lists.
void Shot(QWidget* w, const std::string& name) {
    fs::create_directories(NV_SCREENSHOT_DIR);
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QString::fromStdString(std::string(NV_SCREENSHOT_DIR) + "/kivoosgen_" + name + ".png")));
}

// Opens a project that uses Kivo and already has one driver library and one linker library, so
// that a test can tell what the wizard added, kept or cleared.
class KernelSheet : public kgqt::KernelFrameTest {
protected:
    void SetUp() override {
        KernelFrameTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests can count on an
        // open project.
        ASSERT_TRUE(frame->OpenProject(MakeWorkspace("k", {"main.s"})));
        project().SetUsesKivo(1);
        project().SetDeviceDriverLibraries({"keep.lib"});
        // This entry is not the wizard's. The sheet test expects it to stay in front of the
        // libraries that a run adds.
        tools->linker->SetOptionText("a.lib");
    }
    // Files as a finished run leaves them (Mailboxes 17, ticks 3, 4, 5), so that the sheet mode finds them.
    void WriteFiles(const kernelgen::DriverList& drivers) {
        kernelgen::SysGenValues v = kernelgen::DefaultValues(10);
        v.enabled[1] = true;
        v.counts[1] = 17;
        v.ticks = {3, 4, 5};
        // The header carries the number of drivers and the device file their names, so both are
        // written from the same list.
        kernelgen::WriteHeader(HeaderPath(), v, static_cast<uint32_t>(drivers.names.size()));
        kernelgen::WriteDevice(DevicePath(), drivers);
        std::string path = DevicePath();
        frame->ProjectCommands().AddFileToProject(path, false);
    }
};

TEST_F(KernelSheet, WizardPagesButtonsScreenshotsAndNames) {
    std::vector<std::string> unnamed, clashes, unlettered;
    const int result = Run(1, [&](QWidget* sheet) {
        // 12323 is Back, 12324 Next, 12325 Finish and 2 Cancel. The wizard shows these four and
        // hides OK, which is number 1.
        for (int id : {12323, 12324, 12325, 2}) EXPECT_TRUE(Child<QPushButton>(sheet, id)->isVisible()) << id;
        EXPECT_FALSE(Child<QPushButton>(sheet, 1)->isVisible());
        const int pages[] = {8000, 8001, 8002};
        const char* names[] = {"objects_wizard", "system_wizard", "drivers_wizard"};
        for (int i = 0; i < 3; ++i) {
            QWidget* page = Child<QWidget>(sheet, pages[i]);
            ASSERT_TRUE(page && page->isVisible()) << pages[i];
            EXPECT_TRUE(Child<QPushButton>(sheet, 12325)->isEnabled());  // Finish on every page
            // Next works on the first two pages and is off on the last, where there is nothing to
            // go on to.
            EXPECT_EQ(Child<QPushButton>(sheet, 12324)->isEnabled(), i < 2);
            Shot(sheet, names[i]);
            // Findings are gathered with the page's name before them and compared after the sheet
            // has closed, so one failure shows the results of the three pages together.
            for (const auto& u : a11ytest::UnnamedControls(sheet)) unnamed.push_back(u);
            const mnemonictest::Letters letters = mnemonictest::OfWindow(sheet);
            for (const auto& c : letters.clashes) clashes.push_back(names[i] + std::string(": ") + c);
            for (const auto& m : letters.missing) unlettered.push_back(names[i] + std::string(": ") + m);
            if (i < 2) Click(sheet, 12324);
        }
        // The drivers page is showing by now, but the controls of the earlier pages still exist
        // and can be asked for their names.
        EXPECT_EQ(Child<QWidget>(sheet, 8000)->accessibleName(), "KIVO Wizard - Kernel Objects");
        EXPECT_EQ(Child<QWidget>(sheet, 8021)->accessibleName(), "Threads");
        EXPECT_EQ(Child<QWidget>(sheet, 8029)->accessibleName(), "Allocations");
        EXPECT_EQ(Child<QWidget>(sheet, 5001)->accessibleName(), "Ticks per Interrupt");
        EXPECT_EQ(Child<QWidget>(sheet, 5009)->accessibleName(), "Device Drivers");
        Click(sheet, 2);
    });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(unnamed.empty()) << unnamed.front();
    // A letter of its own for each control, but where the controls' fixed texts give the same letter
    // (or none left): Cancel is Escape; the three labels name display-only boxes.
    EXPECT_EQ(clashes, (std::vector<std::string>{"objects_wizard: m: &Mailboxes | Ti&mers",
                                                 "objects_wizard: p: &Priority Inheritance | &Partitions"}));
    EXPECT_EQ(unlettered, (std::vector<std::string>{"objects_wizard: Cancel", "system_wizard: Kernel Awareness",
                                                    "system_wizard: Performance", "system_wizard: Statistics",
                                                    "system_wizard: Cancel", "drivers_wizard: Add...",
                                                    "drivers_wizard: Delete All", "drivers_wizard: Cancel"}));
    // Cancel leaves no header behind, although the three pages were visited.
    EXPECT_FALSE(fs::exists(HeaderPath()));
}

TEST_F(KernelSheet, SheetModeReadsTheFilesFocusesOkAndTakesScreenshots) {
    WriteFiles({{"uart"}, {"uart_handler"}});
    // The header joins the project as a dependency of a source that includes it.
    // Not "main.c": it and the project's main.s would build one main.o.
    std::ofstream(projects + "app.c") << "#include \"NrSysGen.h\"\n";
    std::string source = projects + "app.c";
    frame->ProjectCommands().AddFileToProject(source, false);
    // Has to come after app.c is written and added, because its include line is what ties the
    // header to the project.
    project().UpdateDependencies(true);
    std::vector<std::string> unnamed, clashes, unlettered;
    const int result = Run(0, [&](QWidget* sheet) {
        // Lets pending events run, so that the focus has settled before it is checked.
        QApplication::processEvents();
        EXPECT_EQ(sheet->focusWidget(), Child<QPushButton>(sheet, 1));
        EXPECT_FALSE(Child<QPushButton>(sheet, 12324)->isVisible());
        auto* tabs = sheet->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->tabText(0), "Kernel Objects");
        const char* names[] = {"objects_sheet", "system_sheet", "drivers_sheet"};
        for (int i = 0; i < 3; ++i) {
            // The sheet has no Next button, so its pages are reached through the tabs.
            tabs->setCurrentIndex(i);
            Shot(sheet, names[i]);
            for (const auto& u : a11ytest::UnnamedControls(sheet)) unnamed.push_back(u);
            const mnemonictest::Letters letters = mnemonictest::OfWindow(sheet);
            for (const auto& c : letters.clashes) clashes.push_back(names[i] + std::string(": ") + c);
            // OK and Cancel are skipped here, so the expected list below does not name them; the
            // wizard's list does name Cancel.
            for (const auto& m : letters.missing)
                if (m != "OK" && m != "Cancel") unlettered.push_back(names[i] + std::string(": ") + m);
        }
        auto* drivers = Child<QTreeWidget>(sheet, 5009);
        ASSERT_EQ(drivers->topLevelItemCount(), 1);
        EXPECT_EQ(drivers->topLevelItem(0)->text(1), "uart_handler");
        auto* libraries = Child<QTreeWidget>(sheet, 5024);
        ASSERT_EQ(libraries->topLevelItemCount(), 1);
        EXPECT_EQ(libraries->topLevelItem(0)->text(0), "keep.lib");
        // 5001 is the second of the three ticks, and the file was written with 3, 4, 5.
        EXPECT_EQ(Child<QSpinBox>(sheet, 5001)->value(), 4);
        // The boxes are numbered from 8011 and their counts from 8021 in the order of the kinds.
        // Mailboxes is kind 1, hence 8012 and 8022, and the count shown is the 17 from the header.
        EXPECT_TRUE(Child<QCheckBox>(sheet, 8012)->isChecked());
        EXPECT_EQ(Child<QSpinBox>(sheet, 8022)->value(), 17);
        Click(sheet, 1);
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(unnamed.empty()) << unnamed.front();
    // As in the wizard, with the sheet's own labels lettered too.
    EXPECT_EQ(clashes, (std::vector<std::string>{"objects_sheet: m: &Mailboxes | Ti&mers",
                                                 "objects_sheet: p: &Priority Inheritance | &Partitions"}));
    EXPECT_EQ(unlettered, (std::vector<std::string>{"system_sheet: Kernel Awareness", "system_sheet: Performance",
                                                    "system_sheet: Statistics", "drivers_sheet: Add...",
                                                    "drivers_sheet: Delete All"}));
    kernelgen::DriverList back;
    // OK wrote the device file again; the driver that was read from it must survive the round
    // trip.
    ASSERT_EQ(kernelgen::ParseDevice(DevicePath(), back), kernelgen::DeviceParse::Ok);
    EXPECT_EQ(back.names, std::vector<std::string>{"uart"});
    // The text already in the linker's options comes first, then the driver library, then the
    // kernel's. Mailboxes is on, but the fixture's profile names no library for it, so Threads
    // gives the one entry before the common c.a.
    EXPECT_EQ(tools->linker->GetOptionText(), "a.lib, keep.lib, /opt/kivo/th.a, /opt/kivo/c.a");
}

TEST_F(KernelSheet, BackOnTheFirstPageCancelAndFinishOnTheFirstPage) {
    // Back on the first page has no page to return to, so it closes the wizard, answers with its
    // own number and writes nothing. This run and the cancelled one come before Finish because
    // they check that no files exist.
    EXPECT_EQ(Run(1, [](QWidget* sheet) { Click(sheet, 12323); }), 12323);
    EXPECT_FALSE(fs::exists(HeaderPath()));
    EXPECT_FALSE(fs::exists(DevicePath()));
    EXPECT_EQ(Run(1, [](QWidget* sheet) { Click(sheet, 2); }), 2);
    EXPECT_FALSE(fs::exists(HeaderPath()));
    // Cancel also leaves the project's driver libraries as they were.
    EXPECT_EQ(project().GetDeviceDriverLibraries(), std::vector<std::string>{"keep.lib"});
    EXPECT_EQ(Run(1, [](QWidget* sheet) { Click(sheet, 12325); }), 12325);
    // Finish without visiting the other pages writes the defaults, with no drivers.
    EXPECT_EQ(Read(HeaderPath()), kernelgen::HeaderText(kernelgen::DefaultValues(10), 0));
    EXPECT_EQ(Read(DevicePath()), kernelgen::DeviceText({}));
    // The wizard's drivers page starts empty, whatever the project held.
    EXPECT_TRUE(project().GetDeviceDriverLibraries().empty());
    // Threads is on by default and both switches are off, so the list is column 0 for Threads and
    // then the common library of that column.
    EXPECT_EQ(project().GetKivoLibraries(), (std::vector<std::string>{"/opt/kivo/th.a", "/opt/kivo/c.a"}));
}

TEST_F(KernelSheet, KernelObjectRules) {
    kernelgen::SysGenValues got;
    const int result = Run(1, [&](QWidget* sheet) {
        auto* threads = Child<QCheckBox>(sheet, 8011);
        // A click does not turn Threads off.
        threads->click();
        EXPECT_TRUE(threads->isChecked());
        // Threads counts from 2: leaving the page with 1 is refused with the bounds.
        Child<QSpinBox>(sheet, 8021)->setValue(1);
        // Set up before the click, which does not return until the box has been answered.
        AnswerBox(boxes, QMessageBox::Ok);
        Click(sheet, 12324);
        EXPECT_EQ(boxes, std::vector<std::string>{"Please enter an integer between 2 and 999."});
        EXPECT_TRUE(Child<QWidget>(sheet, 8000)->isVisible());
        // Finish does not pass over it either.
        AnswerBox(boxes, QMessageBox::Ok);
        Click(sheet, 12325);
        EXPECT_EQ(boxes.size(), 2u);
        // Back within 2 to 999, so that the Next further down gets through; the header is checked
        // for this 7 at the end.
        Child<QSpinBox>(sheet, 8021)->setValue(7);

        auto* semaphores = Child<QCheckBox>(sheet, 8016);
        auto* priority = Child<QCheckBox>(sheet, 5017);
        EXPECT_FALSE(priority->isEnabled());
        semaphores->click();
        EXPECT_TRUE(priority->isEnabled());
        EXPECT_TRUE(Child<QSpinBox>(sheet, 8026)->isEnabled());
        priority->click();
        // Turning Semaphores off does more than disable priority inheritance: it clears it, and
        // turning Semaphores on again must not bring the old tick back.
        semaphores->click();
        EXPECT_FALSE(priority->isEnabled());
        EXPECT_FALSE(priority->isChecked());
        semaphores->click();
        EXPECT_TRUE(priority->isEnabled());
        EXPECT_FALSE(priority->isChecked());
        // Ticked once more, because the rows, the header and the libraries checked below depend on
        // it.
        priority->click();

        auto* allocations = Child<QSpinBox>(sheet, 8029);
        // Allocations is the count of kind 8, Tables. It follows the Regions box 8018 and ends up
        // in the header as MAX_REGIONS_TABH.
        EXPECT_FALSE(allocations->isEnabled());
        Child<QCheckBox>(sheet, 8018)->click();
        EXPECT_TRUE(allocations->isEnabled());
        EXPECT_TRUE(Child<QSpinBox>(sheet, 8028)->isEnabled());
        allocations->setValue(33);

        // The system page lists the libraries of the configuration's column.
        Click(sheet, 12324);
        auto* list = Child<QTreeWidget>(sheet, 5020);
        std::vector<std::string> rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows.push_back(list->topLevelItem(i)->text(0).toStdString());
        // Priority inheritance without debug means column 1. Tables is on as well but has no
        // library, so there are three rows and not four.
        EXPECT_EQ(rows, (std::vector<std::string>{"Threads - thpi.a", "Semaphores - sepi.a", "Regions - repi.a"}));
        Child<QCheckBox>(sheet, 5005)->click();
        // Turning debug on moves the open list from column 1 to column 3, so thpi.a becomes
        // thdpi.a without leaving the page.
        EXPECT_EQ(list->topLevelItem(0)->text(0), "Threads - thdpi.a");
        EXPECT_EQ(Child<QCheckBox>(sheet, 5006)->checkState(), Qt::Checked);
        EXPECT_FALSE(Child<QCheckBox>(sheet, 5007)->isChecked());
        Click(sheet, 12325);
    });
    EXPECT_EQ(result, 12325);
    ASSERT_TRUE(kernelgen::ParseHeader(HeaderPath(), got));
    EXPECT_EQ(got.counts[0], 7u);
    EXPECT_TRUE(got.enabled[kernelgen::kSemaphores]);
    EXPECT_TRUE(got.priorityInheritance);
    EXPECT_TRUE(got.debug);
    // No box was clicked for Tables: it is on because Regions is.
    EXPECT_TRUE(got.enabled[kernelgen::kTables]);
    EXPECT_EQ(got.counts[kernelgen::kTables], 33u);
    EXPECT_NE(Read(HeaderPath()).find("#define\tMAX_REGIONS_TABH\t33\r\n"), std::string::npos);
    // Finish uses the same column 3 as the list did, with the folder put before each name and the
    // common library of that column last.
    EXPECT_EQ(project().GetKivoLibraries(), (std::vector<std::string>{"/opt/kivo/thdpi.a", "/opt/kivo/sedpi.a",
                                                                      "/opt/kivo/redpi.a", "/opt/kivo/cdpi.a"}));
}

TEST_F(KernelSheet, DriverDialogAndTheListsRules) {
    const fs::path libs = scratch.path() / "libs";
    fs::create_directories(libs);
    // All three files exist, so when three.lib does not get into the list further down, it is
    // because the adding stopped and not because the file could not be found.
    for (const char* l : {"one.lib", "two.lib", "three.lib"}) std::ofstream(libs / l) << "!";
    const int result = Run(1, [&](QWidget* sheet) {
        // Two steps forward lead from the kernel objects past the system page to the drivers.
        Click(sheet, 12324);
        Click(sheet, 12324);
        // The dialog's own checks: the name first, then a handler that is a C name.
        WhenModal(IsDriverDialog, [&](QWidget* d) {
            Shot(d, "driver_dialog");
            std::vector<std::string> unnamed = a11ytest::UnnamedControls(d);
            EXPECT_TRUE(unnamed.empty()) << unnamed.front();
            AnswerBox(boxes, QMessageBox::Ok);
            // Both fields are empty. The name is complained about first, and the focus goes to its
            // field, 5011.
            Click(d, 1);
            EXPECT_EQ(d->focusWidget(), Child<QWidget>(d, 5011));
            Child<QLineEdit>(d, 5011)->setText("  uart0 ");
            // In this dialog 5001 is the handler, while on the sheet the same number is Ticks per
            // Interrupt, so the search has to start from the dialog.
            Child<QLineEdit>(d, 5001)->setText("bad handler");
            AnswerBox(boxes, QMessageBox::Ok);
            Click(d, 1);
            EXPECT_EQ(d->focusWidget(), Child<QWidget>(d, 5001));
            Child<QLineEdit>(d, 5001)->setText("h");
            Click(d, 1);
        });
        // Add opens the dialog and returns when it has closed, which is why the callback above is
        // registered first.
        Click(sheet, 5013);
        EXPECT_EQ(boxes, (std::vector<std::string>{kernelgen::kEnterDeviceName, kernelgen::kEnterHandlerName}));
        // Emptied after each group, so that a later comparison sees just the messages of its own
        // steps.
        boxes.clear();
        auto* list = Child<QTreeWidget>(sheet, 5009);
        ASSERT_EQ(list->topLevelItemCount(), 1);
        // The blanks typed around the name are gone.
        EXPECT_EQ(list->topLevelItem(0)->text(0), "uart0");
        EnterDriver("say \"hi\"", "h");
        Click(sheet, 5013);
        EnterDriver("uart0", "other");  // a duplicate: dropped
        AnswerBox(boxes, QMessageBox::Ok);
        Click(sheet, 5013);
        EnterDriver("UART0", "h2");  // case differs: taken
        Click(sheet, 5013);
        ASSERT_EQ(list->topLevelItemCount(), 3);
        // Editing the first row into the name of a row below it, then of the second into one above.
        list->clearSelection();
        // Edit works on the selected row, so the selection is cleared before one row is chosen.
        list->topLevelItem(0)->setSelected(true);
        EnterDriver("UART0", "h");
        // Handled by hand and not with AnswerBox, because the wait for the dialog that comes back
        // has to be registered before the button closes the box.
        WhenModal(IsBox, [&](QWidget* w) {
            boxes.push_back(static_cast<QMessageBox*>(w)->text().toStdString());
            // The dialog comes again with the row's unchanged texts.
            WhenModal(IsDriverDialog, [&](QWidget* d) {
                EXPECT_EQ(Child<QLineEdit>(d, 5011)->text(), "uart0");
                // Cancel gives up the edit, so the row keeps its name for the steps that follow.
                Click(d, 2);
            });
            static_cast<QMessageBox*>(w)->buttons().front()->click();
        });
        Click(sheet, 5019);
        list->clearSelection();
        // Now the clash is with the first row, above the edited one, which gives the message that
        // names the driver.
        list->topLevelItem(1)->setSelected(true);
        EnterDriver("uart0", "h");
        WhenModal(IsBox, [&](QWidget* w) {
            boxes.push_back(static_cast<QMessageBox*>(w)->text().toStdString());
            WhenModal(IsDriverDialog, [](QWidget* d) { Click(d, 2); });
            static_cast<QMessageBox*>(w)->buttons().front()->click();
        });
        Click(sheet, 5019);
        // The messages come in the order of the clicks: the refused addition, the edit against a
        // row below, the edit against a row above.
        EXPECT_EQ(boxes,
                  (std::vector<std::string>{"The device driver name \"uart0\" is already present in the list.",
                                            "This entry is already present in the List",
                                            "The device driver name \"uart0\" is already present in the list."}));
        boxes.clear();

        // The context menu offers the commands the list allows.
        auto* menu = list->findChild<QMenu*>("5102");
        ASSERT_NE(menu, nullptr);
        list->clearSelection();
        list->topLevelItem(0)->setSelected(true);
        // Two rows are selected on purpose: editing takes one driver, so 40003 must be off while
        // the other commands stay on.
        list->topLevelItem(1)->setSelected(true);
        std::map<std::string, bool> enabled;
        // Runs while the menu is open, reads its actions and closes it. Sending the event below
        // does not return before that, so the map is filled when it is compared.
        QTimer::singleShot(50, menu, [&] {
            for (QAction* a : menu->actions())
                if (!a->isSeparator()) enabled[a->objectName().toStdString()] = a->isEnabled();
            Shot(menu, "driver_menu");
            menu->close();
        });
        // The view takes its mouse events through the viewport, so the event goes there with the
        // matching position on the screen.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), list->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(list->viewport(), &event);
        EXPECT_EQ(enabled,
                  (std::map<std::string, bool>{{"40001", true}, {"40002", true}, {"40003", false}, {"40004", true}}));
        // The buttons follow the same rule: Edit takes one driver.
        EXPECT_FALSE(Child<QPushButton>(sheet, 5019)->isEnabled());
        EXPECT_TRUE(Child<QPushButton>(sheet, 5014)->isEnabled());

        // Libraries: the second of three is listed already.
        auto* libraries = Child<QTreeWidget>(sheet, 5024);
        // Recognised by object name, to keep it apart from the other modal windows of this test.
        WhenModal([](QWidget* w) { return w->objectName() == "BrowseLibraries"; },
                  [&](QWidget* w) {
                      auto* d = static_cast<QFileDialog*>(w);
                      d->setDirectory(QString::fromStdString(libs.string()));
                      // fileNameEdit is the name of the line edit inside Qt's own file dialog.
                      auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
                      ASSERT_NE(edit, nullptr);
                      edit->setText("two.lib");
                      // The zero timer accepts the dialog after this callback has returned. The
                      // cast is needed because accept is protected in QFileDialog and public in
                      // QDialog; the call is virtual, so the file dialog's version still runs.
                      QTimer::singleShot(0, d, [d] { static_cast<QDialog*>(d)->accept(); });
                  });
        Click(sheet, 5021);
        ASSERT_EQ(libraries->topLevelItemCount(), 1);
        WhenModal([](QWidget* w) { return w->objectName() == "BrowseLibraries"; },
                  [&](QWidget* w) {
                      auto* d = static_cast<QFileDialog*>(w);
                      d->setDirectory(QString::fromStdString(libs.string()));
                      auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
                      ASSERT_NE(edit, nullptr);
                      // Quoted names are how the file dialog takes several files at once. one.lib
                      // is added on top, two.lib is listed already and brings up the box, and
                      // three.lib is not reached.
                      edit->setText("\"one.lib\" \"two.lib\" \"three.lib\"");
                      AnswerBox(boxes, QMessageBox::Ok);
                      QTimer::singleShot(0, d, [d] { static_cast<QDialog*>(d)->accept(); });
                  });
        Click(sheet, 5021);
        EXPECT_EQ(boxes, std::vector<std::string>{kernelgen::kLibraryListed});
        boxes.clear();
        std::vector<std::string> rows;
        for (int i = 0; i < libraries->topLevelItemCount(); ++i)
            rows.push_back(fs::path(libraries->topLevelItem(i)->text(0).toStdString()).filename().string());
        EXPECT_EQ(rows, (std::vector<std::string>{"one.lib", "two.lib"}));
        Shot(sheet, "drivers_filled");

        // Both Delete All questions: No keeps, and the libraries' Yes clears.
        AnswerBox(boxes, QMessageBox::No);
        // 5015 clears the drivers and 5023 the libraries, each after its own question.
        Click(sheet, 5015);
        ASSERT_EQ(list->topLevelItemCount(), 3);
        AnswerBox(boxes, QMessageBox::Yes);
        Click(sheet, 5023);
        EXPECT_EQ(libraries->topLevelItemCount(), 0);
        EXPECT_EQ(boxes, (std::vector<std::string>{kernelgen::kDeleteAllDrivers, kernelgen::kDeleteAllLibraries}));
        // With the list empty there is nothing left to delete, so the button goes off.
        EXPECT_FALSE(Child<QPushButton>(sheet, 5023)->isEnabled());
        list->clearSelection();
        // The third row is UART0; without it the device file has the two names checked below.
        list->topLevelItem(2)->setSelected(true);
        Click(sheet, 5014);
        Click(sheet, 12325);
    });
    EXPECT_EQ(result, 12325);
    kernelgen::DriverList back;
    ASSERT_EQ(kernelgen::ParseDevice(DevicePath(), back), kernelgen::DeviceParse::Ok);
    // The name with quotes must come back from the C file exactly as it was typed.
    EXPECT_EQ(back.names, (std::vector<std::string>{"uart0", "say \"hi\""}));
    // The libraries were cleared before Finish, so the keep.lib that the project started with is
    // gone too.
    EXPECT_TRUE(project().GetDeviceDriverLibraries().empty());
}

TEST_F(KernelSheet, TwoCallsInOneProcessStartClean) {
    EXPECT_EQ(Run(1,
                  [](QWidget* sheet) {
                      // The first run changes a box, a count and the debug switch, so that
                      // anything kept between calls would show in the second.
                      Child<QCheckBox>(sheet, 8012)->click();
                      Child<QSpinBox>(sheet, 8022)->setValue(44);
                      Click(sheet, 12324);
                      Child<QCheckBox>(sheet, 5005)->click();
                      Click(sheet, 12325);
                  }),
              12325);
    // With the files gone, the earlier settings could reach the second run just through memory
    // left over in the process.
    fs::remove(HeaderPath());
    fs::remove(DevicePath());
    EXPECT_EQ(Run(1,
                  [](QWidget* sheet) {
                      EXPECT_FALSE(Child<QCheckBox>(sheet, 8012)->isChecked());
                      // 5 is the default count for Mailboxes, not the 44 entered in the first run.
                      EXPECT_EQ(Child<QSpinBox>(sheet, 8022)->value(), 5);
                      Child<QCheckBox>(sheet, 8012)->click();  // the default count, now enabled
                      EXPECT_FALSE(Child<QCheckBox>(sheet, 5005)->isChecked());
                      Click(sheet, 12325);
                  }),
              12325);
    kernelgen::SysGenValues expected = kernelgen::DefaultValues(10);
    expected.enabled[1] = true;
    // A full comparison, so that any other setting carried over would show as well.
    EXPECT_EQ(Read(HeaderPath()), kernelgen::HeaderText(expected, 0));
}

TEST_F(KernelSheet, WithoutTheKernelTheRegistryMessageAndStillTheFiles) {
    // Removed before the wizard is called, so it finds neither the libraries' key nor the folder.
    fs::remove(program + "machine.profile");
    AnswerBox(boxes, QMessageBox::Ok);
    WhenModal(IsSheet, [&](QWidget* sheet) {
        EXPECT_EQ(Child<QTreeWidget>(sheet, 5020)->topLevelItemCount(), 0);
        // Finish brings up a box of its own when the libraries cannot be listed, so a second
        // answer has to be waiting.
        AnswerBox(boxes, QMessageBox::Ok);
        Click(sheet, 12325);
    });
    // The first box comes before the sheet: it is answered first.
    EXPECT_EQ(frame->KernelCommands().ConfigureKernel(1), 12325);
    // The text of the first box alone is checked here. The missing libraries are told to the user
    // but do not stop the two files from being written.
    EXPECT_EQ(boxes.front(), "Registry for the KivoOS libraries is not found. Installation of KivoOS is not proper.");
    EXPECT_TRUE(fs::exists(HeaderPath()));
    EXPECT_TRUE(fs::exists(DevicePath()));
}

}  // namespace

namespace {

// The entry itself: a call it cannot serve answers 2 and shows nothing.
TEST(KivoOSGenEntry, RefusesCallsItCannotServe) {
    std::string error;
    // Loads the library directly, with no frame in between, so the entry's own checks of its
    // arguments are what answers.
    platform::LibraryHandle library = platform::libraryOpen(NV_KIVOOSGEN, &error);
    ASSERT_NE(library, nullptr) << error;
    auto entry = reinterpret_cast<KivoOSGenEntry>(platform::librarySymbol(library, toolhost::kKivoEntry));
    ASSERT_NE(entry, nullptr);
    std::vector<std::string> drivers, kernel;
    toolhost::KivoGenData data{10, "Nowhere\\"};
    // Builds a complete set of arguments, so that each call below has exactly one thing the entry
    // cannot accept.
    auto args = [&] {
        toolhost::KivoOSGenArgs a;
        a.mode = 1;
        a.headerPath = "/nonexistent/NrSysGen.h";
        a.devicePath = "/nonexistent/NrDevice.c";
        a.driverLibraries = &drivers;
        a.kernelLibraries = &kernel;
        a.genData = &data;
        return a;
    };
    auto noLists = args();
    noLists.driverLibraries = nullptr;
    EXPECT_EQ(entry(noLists), 2);
    auto noKernelList = args();
    noKernelList.kernelLibraries = nullptr;
    EXPECT_EQ(entry(noKernelList), 2);
    auto noData = args();
    noData.genData = nullptr;
    EXPECT_EQ(entry(noData), 2);
    int offThread = 0;
    // The arguments are complete here and the thread is the fault: Qt's widgets belong to the
    // thread of the application. The join makes sure that the answer is stored before it is read.
    std::thread([&] { offThread = entry(args()); }).join();
    EXPECT_EQ(offThread, 2);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Comes last, because the entry pointer leads into the library and cannot be called once it is
    // closed.
    platform::libraryClose(library);
}

}  // namespace

namespace {

// A tick out of range in the file, on a page not shown yet: OK goes to that
// page and names the bounds; Escape is Cancel.
TEST_F(KernelSheet, OkStaysOnAPageWithAValueOutOfRangeAndEscapeCancels) {
    kernelgen::SysGenValues v = kernelgen::DefaultValues(10);
    // WriteHeader stores the 0 without applying the page's range, which is how the file comes to
    // hold a value that the page refuses.
    v.ticks = {0, 4, 5};
    kernelgen::WriteHeader(HeaderPath(), v, 0);
    kernelgen::WriteDevice(DevicePath(), {});
    // Not "main.c": it and the project's main.s would build one main.o.
    std::ofstream(projects + "app.c") << "#include \"NrSysGen.h\"\n";
    std::string source = projects + "app.c";
    frame->ProjectCommands().AddFileToProject(source, false);
    project().UpdateDependencies(true);
    EXPECT_EQ(Run(0,
                  [&](QWidget* sheet) {
                      AnswerBox(boxes, QMessageBox::Ok);
                      // OK checks pages that have not been opened as well, so the tick is found
                      // although the first page is showing.
                      Click(sheet, 1);
                      EXPECT_EQ(boxes, std::vector<std::string>{"Please enter an integer between 1 and 999."});
                      EXPECT_TRUE(Child<QWidget>(sheet, 5106)->isVisible());
                      // 5000 is the first tick, the field at fault, so the user can correct it at
                      // once.
                      EXPECT_EQ(sheet->focusWidget(), Child<QWidget>(sheet, 5000));
                      QTest::keyClick(sheet, Qt::Key_Escape);
                  }),
              2);
    kernelgen::SysGenValues back;
    ASSERT_TRUE(kernelgen::ParseHeader(HeaderPath(), back));
    EXPECT_EQ(back.ticks[0], 0u);  // nothing written
    EXPECT_EQ(Run(0,
                  [&](QWidget* sheet) {
                      // The second run reads the same file and finds the 0 again. The field can be
                      // set without switching to its page, and with 3 in it OK goes through.
                      Child<QSpinBox>(sheet, 5000)->setValue(3);
                      Click(sheet, 1);
                  }),
              1);
    ASSERT_TRUE(kernelgen::ParseHeader(HeaderPath(), back));
    EXPECT_EQ(back.ticks, (std::array<uint32_t, 3>{3, 4, 5}));
}

}  // namespace
