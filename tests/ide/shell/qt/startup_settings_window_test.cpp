// Project > Target > Initial Settings in the real main window: every field of the OrvoN and
// OrvoBT pages typed, the Target dialog's OK, the page shown again at once, Save Project, the
// program ended and started again and the project opened, the page shown again, then built, connected and a session
// Target dialog's Cancel after the page's OK leaves the values in force, the workspace on disk
// and the project's changed mark as they were, and Exit asks nothing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/required.h"
#include "common/screenshot.h"
#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/project/project.h"
#include "ide/project/qt/new_project_dialog.h"
#include "ide/project/qt/qt_project_dialogs.h"
#include "ide/res/commands.h"
#include "ide/shell/project_commands.h"
#include "window_rig.h"

namespace startupwin {
namespace {

namespace fs = std::filesystem;
namespace res = nwb::res;
namespace code = targetconn::code;
using windowtest::Settle;

constexpr int kWaitMs = 20000;
constexpr int kNoChipSelect = -1;

// Where the simulator keeps a field's value once a session has started.
enum class Held { Pc, Stack, Spl, AdlBit, Io };

// One field of an Initial Settings page: where it is typed (its chip select first, for the
// OrvoN bounds and controls), the text typed ("on"/"off" for a check box) and the text of the
// second round (the Cancel test), and where the simulator holds it with the value it must hold.
struct Field {
    const char* name;
    int chipSelect;
    const char* id;
    const char* typed;
    const char* other;
    Held held;
    uint32_t io;  // the I/O address of Held::Io
    uint32_t value;
};

bool IsCheck(const Field& f) { return std::string(f.typed) == "on" || std::string(f.typed) == "off"; }

// The OrvoN page: program counter, both stacks, the four chip selects, the RAM checks with
// their page, ADL mode (the RAM checks before the page, which only they enable).
const std::vector<Field> kOrvoNFields = {
    {"program counter", kNoChipSelect, "1218", "1234", "4321", Held::Pc, 0, 0x1234},
    {"SPL", kNoChipSelect, "1008", "ABCDE", "EDCBA", Held::Spl, 0, 0x0ABCDE},
    {"SPS", kNoChipSelect, "1366", "F00", "E00", Held::Stack, 0, 0x0F00},
    {"CS0 lower", 0, "1370", "1", "2", Held::Io, 0xA8, 0x01},
    {"CS0 upper", 0, "1371", "3E", "3D", Held::Io, 0xA9, 0x3E},
    {"CS0 control", 0, "1372", "9", "A", Held::Io, 0xAA, 0x09},
    {"CS1 lower", 1, "1370", "41", "42", Held::Io, 0xAB, 0x41},
    {"CS1 upper", 1, "1371", "4E", "4D", Held::Io, 0xAC, 0x4E},
    {"CS1 control", 1, "1372", "28", "29", Held::Io, 0xAD, 0x28},
    {"CS2 lower", 2, "1370", "51", "52", Held::Io, 0xAE, 0x51},
    {"CS2 upper", 2, "1371", "7E", "7D", Held::Io, 0xAF, 0x7E},
    {"CS2 control", 2, "1372", "48", "49", Held::Io, 0xB0, 0x48},
    {"CS3 lower", 3, "1370", "81", "82", Held::Io, 0xB1, 0x81},
    {"CS3 upper", 3, "1371", "FE", "FD", Held::Io, 0xB2, 0xFE},
    {"CS3 control", 3, "1372", "60", "61", Held::Io, 0xB3, 0x60},
    {"Internal Data RAM", kNoChipSelect, "1244", "on", "off", Held::Io, 0xB4, 0xC0},
    {"MACC RAM", kNoChipSelect, "1375", "on", "on", Held::Io, 0xB4, 0xC0},
    {"page", kNoChipSelect, "1376", "12", "13", Held::Io, 0xB5, 0x12},
    {"Start in ADL mode", kNoChipSelect, "1379", "off", "on", Held::AdlBit, 0, 0},
};

// The OrvoBT page: program counter, stack and the five bank registers.
const std::vector<Field> kOrvoBTFields = {
    {"program counter", kNoChipSelect, "1218", "0150", "0160", Held::Pc, 0, 0x0150},
    {"stack", kNoChipSelect, "1003", "FF00", "FE00", Held::Stack, 0, 0xFF00},
    {"SCR", kNoChipSelect, "1006", "0C", "0D", Held::Io, 0x7F, 0x0C},
    {"ROMBR", kNoChipSelect, "1223", "1F", "1E", Held::Io, 0x6C, 0x1F},
    {"RAMUBR", kNoChipSelect, "1004", "EE", "ED", Held::Io, 0x6E, 0xEE},
    {"RAMLBR", kNoChipSelect, "1005", "20", "21", Held::Io, 0x6D, 0x20},
    {"PCR", kNoChipSelect, "1007", "81", "82", Held::Io, 0x7E, 0x81},
};

struct Family {
    const char* name;
    const char* chip;
    const char* emulator;
    const std::vector<Field>* fields;
    // Lines of the OrvoN sample the OrvoB assembler does not take.
    std::vector<std::string> dropped;
};

const Family kOrvoN{"OrvoN", "OrvoNB", "OrvoN Simulator", &kOrvoNFields, {}};
const Family kOrvoBT{"OrvoBT", "OrvoBTL", "OrvoB Simulator", &kOrvoBTFields, {"ld.lil", ".assume"}};

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

template <class W>
W* Get(QWidget* dialog, const char* id) {
    return &testreq::Required(dialog->findChild<W*>(id), std::string("control ") + id);
}

class StartupSettingsWindowTest : public ::testing::Test {
protected:
    StartupSettingsWindowTest() : rig("nwb-startupwin-") {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(rig.ShowWindow());
        InstallRunner();
    }
    // The program ended by File > Exit and started again, as a user reopens a project.
    void Restart() {
        rig.Trigger(res::ID_FILE_EXIT);
        Settle();
        rig.window.reset();
        rig.window = std::make_unique<nwb::qt::MainWindow>(rig.ui, *rig.profile, rig.program);
        ASSERT_NO_FATAL_FAILURE(rig.ShowWindow());
        InstallRunner();
    }
    void InstallRunner() {
        // Each dialog is shown and handed to the test's hands; Initial Settings, clicked in the
        // Target dialog, comes through here too while the Target dialog stands.
        rig.window->ProjectDialogs().SetRunner([this](QDialog& d) {
            d.setResult(QDialog::Rejected);
            d.show();
            Settle();
            if (dynamic_cast<nwb::qt::NrProjectNewDlg*>(&d)) {
                if (onTarget) onTarget(d);
            } else if (onPage) {
                onPage(d);
            }
            const int result = d.result();
            d.hide();
            return result;
        });
    }

    nwb::CMainFrame& Frame() { return rig.window->Frame(); }
    nwb::NrProject& Project() { return Frame().GetProject(); }

    // A project of the family's chip on its simulator with the counter sample, opened.
    void OpenProject(const Family& family) {
        std::ifstream in(std::string(NV_SAMPLES_DIR) + "/counter.s");
        std::string text, line;
        while (std::getline(in, line)) {
            bool drop = false;
            for (const auto& d : family.dropped) drop = drop || line.find(d) != std::string::npos;
            if (!drop) text += line + "\n";
        }
        source = rig.folder + "counter.s";
        std::ofstream(source) << text;
        workspace = shelltest::WriteTestWorkspace(rig.ui, rig.program, rig.folder, "demo", {}, nwb::kProjectApp,
                                                  family.chip, family.emulator, [&](nwb::NrProject& p) {
                                                      std::string file = source;
                                                      p.AddFile(file);
                                                  });
        ASSERT_TRUE(Frame().OpenProject(workspace));
    }

    // Types the fields' texts (`other`: the second column) into the page, as a user does.
    static void TypeFields(QDialog& page, const std::vector<Field>& fields, bool other) {
        for (const Field& f : fields) {
            SCOPED_TRACE(f.name);
            if (f.chipSelect != kNoChipSelect) {
                auto* select = Get<QComboBox>(&page, "1367");
                if (select && select->currentIndex() != f.chipSelect) {
                    select->setCurrentIndex(f.chipSelect);
                    emit select->activated(f.chipSelect);
                    ASSERT_EQ(select->currentIndex(), f.chipSelect);
                }
            }
            const std::string text = other ? f.other : f.typed;
            if (IsCheck(f)) {
                auto* box = Get<QCheckBox>(&page, f.id);
                ASSERT_NE(box, nullptr);
                if (box->isChecked() != (text == "on")) box->click();
                continue;
            }
            auto* edit = Get<QLineEdit>(&page, f.id);
            ASSERT_NE(edit, nullptr);
            ASSERT_TRUE(edit->isEnabled());
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromStdString(text));
        }
    }
    // What the page shows, field by field, in the table's form.
    static std::vector<std::string> Shown(QDialog& page, const std::vector<Field>& fields) {
        std::vector<std::string> shown;
        for (const Field& f : fields) {
            if (f.chipSelect != kNoChipSelect) {
                auto* select = Get<QComboBox>(&page, "1367");
                if (select && select->currentIndex() != f.chipSelect) {
                    select->setCurrentIndex(f.chipSelect);
                    emit select->activated(f.chipSelect);
                }
            }
            if (IsCheck(f)) {
                auto* box = Get<QCheckBox>(&page, f.id);
                shown.push_back(box && box->isChecked() ? "on" : "off");
            } else {
                auto* edit = Get<QLineEdit>(&page, f.id);
                shown.push_back(edit ? edit->text().toStdString() : "");
            }
        }
        return shown;
    }
    static std::vector<std::string> Texts(const std::vector<Field>& fields, bool other) {
        std::vector<std::string> texts;
        for (const Field& f : fields) texts.push_back(other ? f.other : f.typed);
        return texts;
    }

    // Project > Target, Initial Settings typed and OK'd, then the Target dialog's OK or Cancel.
    void TypeInTarget(const Family& family, bool other, bool targetOk) {
        bool pageSeen = false;
        onPage = [&](QDialog& page) {
            pageSeen = true;
            TypeFields(page, *family.fields, other);
            SaveScreenshot(&page, (std::string("startup_") + family.name + "_initial_settings").c_str());
            Get<QPushButton>(&page, "1")->click();
            EXPECT_EQ(page.result(), QDialog::Accepted);
        };
        onTarget = [&](QDialog& target) {
            auto* initial = Get<QPushButton>(&target, "1222");
            ASSERT_NE(initial, nullptr);
            ASSERT_TRUE(initial->isEnabled());
            initial->click();
            Get<QPushButton>(&target, targetOk ? "1" : "2")->click();
        };
        rig.Trigger(res::ID_PROJECT_TARGET);
        Settle();
        EXPECT_TRUE(pageSeen);
        onPage = nullptr;
        onTarget = nullptr;
    }
    // What Project > Target > Initial Settings shows; both dialogs cancelled.
    std::vector<std::string> PageShows(const Family& family) {
        std::vector<std::string> shown;
        onPage = [&](QDialog& page) {
            shown = Shown(page, *family.fields);
            Get<QPushButton>(&page, "2")->click();
        };
        onTarget = [&](QDialog& target) {
            Get<QPushButton>(&target, "1222")->click();
            Get<QPushButton>(&target, "2")->click();
        };
        rig.Trigger(res::ID_PROJECT_TARGET);
        Settle();
        onPage = nullptr;
        onTarget = nullptr;
        return shown;
    }

    // Built, connected and a session started by Reset; the session ended, each field's value as
    // the simulator holds it, read through the connection; disconnected.
    std::vector<uint32_t> SimulatorHolds(const Family& family) {
        std::vector<uint32_t> held;
        rig.BuildForDebugging();
        EXPECT_EQ(Frame().Build().GetAssemblerErrorCount(), 0);
        EXPECT_EQ(Frame().Build().GetLinkerErrorCount(), 0);
        rig.Trigger(res::ID_CONNECT);
        if (!windowtest::PumpUntil([&] { return Frame().IsConnected(); })) {
            ADD_FAILURE() << "not connected";
            return held;
        }
        nwb::NrDebugCommands& group = Frame().DebugCommands();
        rig.Trigger(res::ID_DEBUG_RESET);
        EXPECT_TRUE(windowtest::PumpUntil([&] { return group.Session().IsSessionOpen() && group.Session().IsHalted(); }));
        debugPane = PaneText();
        rig.Trigger(res::ID_DEBUG_STOP_DEBUGGING);
        EXPECT_TRUE(windowtest::PumpUntil([&] { return !group.Session().IsSessionOpen(); }));
        targetconn::NrCommonComm* comm = group.GetComm();
        auto* records = dynamic_cast<targetconn::RegisterSetLink*>(comm);
        if (comm == nullptr || records == nullptr) {
            ADD_FAILURE() << "no connection";
            return held;
        }
        for (const Field& f : *family.fields) {
            if (f.held == Held::Io) {
                targetconn::MEMSTR m;
                m.address = f.io;
                m.count = 1;
                comm->SetMemoryParams(&m);
                EXPECT_EQ(comm->SendCommand(code::kReadExpanded, kWaitMs), 1) << f.name;
                targetconn::MEMSTR got;
                comm->GetMemory(got);
                held.push_back(got.count == 1 ? got.data[0] & 0xFF : 0xDEAD);
                continue;
            }
            EXPECT_EQ(comm->SendCommand(code::kReadRegisters, kWaitMs), 1) << f.name;
            if (std::string(family.chip) == "OrvoBTL") {
                targetconn::tagOrvoBRegs regs;
                records->GetRegOrvoB(regs);
                held.push_back(f.held == Held::Pc ? regs.pc : regs.sp);
            } else {
                targetconn::REGORVONCANON regs;
                records->GetRegOrvoN(regs);
                switch (f.held) {
                    case Held::Pc: held.push_back(regs.reg[targetconn::orvon_mask::kPc]); break;
                    case Held::Stack: held.push_back(regs.reg[targetconn::orvon_mask::kSps]); break;
                    case Held::Spl: held.push_back(regs.reg[targetconn::orvon_mask::kSpl]); break;
                    default: held.push_back(regs.reg[targetconn::orvon_mask::kMode] & 1); break;
                }
            }
        }
        rig.Trigger(res::ID_DISCONNECT);
        EXPECT_TRUE(windowtest::PumpUntil([&] { return !Frame().IsConnected(); }));
        return held;
    }
    static std::vector<uint32_t> Values(const std::vector<Field>& fields) {
        std::vector<uint32_t> values;
        for (const Field& f : fields) values.push_back(f.value);
        return values;
    }
    std::string PaneText() {
        Frame().GetOutputBar().Drain();
        std::string text;
        auto* pane = rig.window->Output().Pane(nwb::PaneKind::Debug);
        for (int i = 0; i < pane->LineCount(); ++i) text += pane->Line(i).toStdString() + "\n";
        return text;
    }

    windowtest::WindowRig rig;
    std::function<void(QDialog&)> onTarget, onPage;
    std::string source, workspace, debugPane;
};

class StartupSettingsFamilyTest : public StartupSettingsWindowTest, public ::testing::WithParamInterface<Family> {};

// Every field typed, taken by OK, shown at once and after Save Project and a reopen, and held by
// the simulator once a session has started.
TEST_P(StartupSettingsFamilyTest, EveryFieldIsShownSavedReadBackAndSent) {
    const Family& family = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenProject(family));
    TypeInTarget(family, false, true);
    EXPECT_EQ(Project().IsModified(), 1);
    EXPECT_EQ(PageShows(family), Texts(*family.fields, false)) << "at once";

    ASSERT_TRUE(Frame().ProjectCommands().SaveProject());
    ASSERT_NO_FATAL_FAILURE(Restart());
    ASSERT_TRUE(Frame().OpenProject(workspace));
    EXPECT_EQ(PageShows(family), Texts(*family.fields, false)) << "after the reopen";

    const std::vector<uint32_t> held = SimulatorHolds(family);
    ASSERT_EQ(held.size(), family.fields->size());
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ(held[i], (*family.fields)[i].value) << (*family.fields)[i].name << "\n" << debugPane;
    if (std::string(family.chip) == "OrvoBTL") {
        EXPECT_NE(debugPane.find("ROMBR Initialized\nRAMUBR Initialized\nRAMLBR Initialized\nSCR Initialized\n"),
                  std::string::npos)
            << debugPane;
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, StartupSettingsFamilyTest, ::testing::Values(kOrvoN, kOrvoBT),
                         [](const ::testing::TestParamInfo<Family>& info) { return std::string(info.param.name); });

// Initial Settings' OK, then the Target dialog's Cancel: the values in force stay (shown and
// sent), the workspace on disk and the project's changed mark stay, and Exit asks nothing.
TEST_F(StartupSettingsWindowTest, TargetCancelAfterInitialSettingsOkKeepsTheOldValues) {
    const Family& family = kOrvoN;
    ASSERT_NO_FATAL_FAILURE(OpenProject(family));
    TypeInTarget(family, false, true);
    ASSERT_TRUE(Frame().ProjectCommands().SaveProject());
    ASSERT_EQ(Project().IsModified(), 0);
    const std::string saved = ReadBytes(workspace);

    TypeInTarget(family, true, false);
    EXPECT_EQ(Project().IsModified(), 0);
    EXPECT_EQ(PageShows(family), Texts(*family.fields, false));
    EXPECT_EQ(SimulatorHolds(family), Values(*family.fields)) << debugPane;
    EXPECT_EQ(ReadBytes(workspace), saved);

    rig.ui.boxes.clear();
    rig.Trigger(res::ID_FILE_EXIT);
    Settle();
    EXPECT_FALSE(rig.window->isVisible());
    std::vector<std::string> asked;
    for (const auto& b : rig.ui.boxes) asked.push_back(b.text);
    EXPECT_EQ(asked, std::vector<std::string>{});
    EXPECT_EQ(ReadBytes(workspace), saved);
}

}  // namespace
}  // namespace startupwin
