// The kernel wizard run after run on one project, as a user meets it: the
// first run (the wizard New Project starts), a second run of View > KivoOsGen
// in the same session, a run after the project was opened again in a new
// frame, a run that only adds a driver and one that only changes a count.
// Each run's pages must show what the files on disk hold, the header after
// OK must be the one written whole from the choices made, and the device
// file must compile against it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QSpinBox>
#include <QTabBar>
#include <QTreeWidget>
#include <functional>
#include <sstream>
#include <string>

#include "host_compile.h"
#include "ide/res/commands.h"
#include "kernel_frame_fixture.h"
#include "kernelgen/device_file.h"
#include "kernelgen/header_file.h"
#include "kernelgen/kinds.h"

namespace {

using namespace kgqt;
using kernelgen::kKinds;
using kernelgen::kTicks;

// What the pages hold: the header's values and the drivers.
struct Choices {
    kernelgen::SysGenValues values;
    kernelgen::DriverList drivers;
};

// The choices as a line, counts of disabled kinds left out (the pages keep
// them, the header does not).
std::string Describe(const Choices& c) {
    std::ostringstream s;
    for (size_t k = 0; k < kernelgen::kKindCount; ++k)
        if (c.values.enabled[k]) s << kKinds[k].name << " " << c.values.counts[k] << ", ";
    s << "ticks " << c.values.ticks[0] << "/" << c.values.ticks[1] << "/" << c.values.ticks[2];
    if (c.values.priorityInheritance) s << ", priority inheritance";
    if (c.values.debug) s << ", debug";
    for (size_t i = 0; i < c.drivers.names.size(); ++i) s << ", " << c.drivers.names[i] << ":" << c.drivers.handlers[i];
    return s.str();
}

// Reads one page's controls into `seen`, then sets them to `want`. Page 0:
// kernel objects, 1: system, 2: device drivers (a driver past the listed
// ones is added through the driver dialog).
void ReadAndSetPage(QWidget* sheet, int page, Choices& seen, const Choices& want) {
    if (page == 0) {
        for (size_t k = 0; k < kernelgen::kKindCount; ++k) {
            if (kKinds[k].checkId) seen.values.enabled[k] = Child<QCheckBox>(sheet, kKinds[k].checkId)->isChecked();
            seen.values.counts[k] = static_cast<uint32_t>(Child<QSpinBox>(sheet, kKinds[k].editId)->value());
        }
        seen.values.enabled[kernelgen::kTables] = seen.values.enabled[kernelgen::kRegions];
        seen.values.priorityInheritance = Child<QCheckBox>(sheet, 5017)->isChecked();
        for (size_t k = 0; k < kernelgen::kKindCount; ++k) {
            if (!kKinds[k].checkId) continue;
            auto* box = Child<QCheckBox>(sheet, kKinds[k].checkId);
            if (box->isChecked() != want.values.enabled[k]) box->click();
        }
        for (size_t k = 0; k < kernelgen::kKindCount; ++k)
            if (want.values.enabled[k])
                Child<QSpinBox>(sheet, kKinds[k].editId)->setValue(static_cast<int>(want.values.counts[k]));
        auto* priority = Child<QCheckBox>(sheet, 5017);
        if (priority->isChecked() != want.values.priorityInheritance) priority->click();
    } else if (page == 1) {
        for (size_t t = 0; t < kernelgen::kTickCount; ++t) {
            auto* tick = Child<QSpinBox>(sheet, kTicks[t].editId);
            seen.values.ticks[t] = static_cast<uint32_t>(tick->value());
            tick->setValue(static_cast<int>(want.values.ticks[t]));
        }
        auto* debug = Child<QCheckBox>(sheet, 5005);
        seen.values.debug = debug->isChecked();
        if (debug->isChecked() != want.values.debug) debug->click();
    } else {
        auto* list = Child<QTreeWidget>(sheet, 5009);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            seen.drivers.names.push_back(list->topLevelItem(i)->text(0).toStdString());
            seen.drivers.handlers.push_back(list->topLevelItem(i)->text(1).toStdString());
        }
        for (size_t i = seen.drivers.names.size(); i < want.drivers.names.size(); ++i) {
            EnterDriver(want.drivers.names[i].c_str(), want.drivers.handlers[i].c_str());
            Click(sheet, 5013);
        }
    }
}

// Goes through the three pages as the mode shows them (the wizard's Next,
// the sheet's tabs), reading and setting each, then presses Finish or OK.
void ReadAndSetPages(QWidget* sheet, int mode, Choices& seen, const Choices& want) {
    auto* tabs = sheet->findChild<QTabBar*>();
    for (int page = 0; page < 3; ++page) {
        if (page > 0 && mode != 0) Click(sheet, 12324);
        if (mode == 0 && tabs) tabs->setCurrentIndex(page);
        ReadAndSetPage(sheet, page, seen, want);
    }
    Click(sheet, mode != 0 ? 12325 : 1);
}

class WizardRuns : public KernelFrameTest, public testing::WithParamInterface<const char*> {
protected:
    // A kernel application on the chip, saved so that a new frame opens it the same.
    std::string KernelWorkspace() {
        return shelltest::WriteTestWorkspace(ui, program, projects, "k", {"main.s"}, nwb::kProjectApp, GetParam(),
                                             kSimulator, [](nwb::NrProject& p) { p.SetUsesKivo(1); });
    }
};

TEST_P(WizardRuns, EachRunShowsTheFilesAndWritesTheChoices) {
    const std::string workspace = KernelWorkspace();
    ASSERT_TRUE(frame->OpenProject(workspace));
    nwb::KivoGenData target;
    ASSERT_TRUE(frame->GetMcuDatabase().GetKivoGenData(target, GetParam()));

    Choices first;  // the first run's choices
    first.values = kernelgen::DefaultValues(static_cast<uint32_t>(target.DefaultTick));
    first.values.enabled[1] = true;
    first.values.counts[1] = 17;
    first.values.enabled[kernelgen::kSemaphores] = true;
    first.values.counts[kernelgen::kSemaphores] = 6;
    first.values.priorityInheritance = true;
    first.values.ticks = {100, 4, 5};
    first.values.debug = true;
    first.drivers = {{"uart0"}, {"uart_h"}};
    Choices driverAdded = first;
    driverAdded.drivers.names.push_back("spi0");
    driverAdded.drivers.handlers.push_back("spi_h");
    Choices countChanged = driverAdded;
    countChanged.values.counts[kernelgen::kThreads] = 9;

    enum class How { Wizard, ViewItem, ViewItemAfterReopen };
    struct Run {
        const char* name;
        How how;
        Choices choose;
    };
    const Run runs[] = {
        {"first run, the wizard", How::Wizard, first},
        {"second run in the same session", How::ViewItem, first},
        {"run after opening the project again", How::ViewItemAfterReopen, first},
        {"run that only adds a driver", How::ViewItem, driverAdded},
        {"run that only changes a count", How::ViewItem, countChanged},
    };
    Choices onDisk;  // what the pages must show: the defaults before the first run
    onDisk.values = kernelgen::DefaultValues(static_cast<uint32_t>(target.DefaultTick));
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        if (run.how == How::ViewItemAfterReopen) {
            ASSERT_TRUE(project().WriteWorkspace());
            project().SetModified(0);
            frame.reset();
            Start();
            ASSERT_TRUE(frame->OpenProject(workspace));
        }
        const int mode = run.how == How::Wizard ? 1 : 0;
        Choices seen;
        WhenModal(IsSheet, [&](QWidget* sheet) { ReadAndSetPages(sheet, mode, seen, run.choose); });
        if (run.how == How::Wizard) {
            EXPECT_EQ(frame->KernelCommands().ConfigureKernel(1), 12325);
        } else {
            ASSERT_TRUE(frame->QueryCommand(nwb::res::ID_VIEW_KIVOOSGEN).enabled);
            EXPECT_TRUE(frame->OnCommand(nwb::res::ID_VIEW_KIVOOSGEN));
        }
        EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
        ui.boxes.clear();
        EXPECT_EQ(Describe(seen), Describe(onDisk));
        EXPECT_EQ(Read(HeaderPath()),
                  kernelgen::HeaderText(run.choose.values, static_cast<uint32_t>(run.choose.drivers.names.size())));
        kernelgen::DriverList back;
        EXPECT_EQ(kernelgen::ParseDevice(DevicePath(), back), kernelgen::DeviceParse::Ok);
        EXPECT_EQ(back.names, run.choose.drivers.names);
        EXPECT_EQ(back.handlers, run.choose.drivers.handlers);
        EXPECT_TRUE(kgtest::DeviceFileCompiles(DevicePath()));
        onDisk = run.choose;
    }
    project().SetModified(0);
}

INSTANTIATE_TEST_SUITE_P(KernelChips, WizardRuns, testing::Values("OrvoNB", "OrvoNA"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
