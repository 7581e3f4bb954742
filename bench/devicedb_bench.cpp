// The device database queries that opening a project and connecting to its
// simulator make, on the shipped norvanemcu.nvd: warm (file open, statements
// prepared) and cold (a new database object each time, as at start-up).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "ide/project/initial_settings.h"
#include "ide/project/mcu_database.h"
#include "ide/project/new_project_rules.h"

namespace {

constexpr const char* kChip = "OrvoNB";
constexpr const char* kFamily = "OrvoN";
constexpr const char* kEmulator = "OrvoN Simulator";

class NoBoxes : public nwb::NullUiServices {
public:
    nwb::MsgAnswer MessageBox(const std::string& text, nwb::MsgIcon, nwb::MsgButtons) override {
        std::fprintf(stderr, "unexpected message: %s\n", text.c_str());
        std::abort();
    }
};

// What the frame asks when a project opens: the workspace's names checked, the
// target set, the chip and emulator flags, the debug menu and the packages.
void ProjectOpen(nwb::NrMcuDatabase& db, nwb::CHIPINFO& chip) {
    std::string newName;
    int32_t hide = 0;
    db.CheckUnsupportedTarget(kChip, newName, hide);
    db.CheckUnsupportedPandex(kEmulator, newName, hide);
    nwb::TARGETINFO target;
    target.chipId = kChip;
    std::string family = kFamily;
    db.GetAddressSpaces(target, target.addressSpaceNames, family);
    chip.EmulatorName = kEmulator;
    db.GetChipInfo(chip, kChip, kFamily);
    benchmark::DoNotOptimize(db.GetDebuggerKind(kFamily, kEmulator));
    benchmark::DoNotOptimize(db.GetAddressMode(kFamily));
    benchmark::DoNotOptimize(db.GetPandexId(kEmulator));
    benchmark::DoNotOptimize(db.IsIcspOnly(kEmulator));
    benchmark::DoNotOptimize(db.HasVexiSupport(kEmulator));
    benchmark::DoNotOptimize(db.GetMaxBreakpoints(kEmulator));
    chip.PandexMenuId = db.GetPandexMenuId(kEmulator);
    benchmark::DoNotOptimize(db.HasKivoSupport(kEmulator));
    nwb::DEBUGMENUINFO menu;
    db.GetDebugMenuItems(menu, chip);
    std::vector<nwb::APPSINFO> apps;
    db.GetApplications(chip.AppsTable, &apps);
    benchmark::DoNotOptimize(apps.data());
}

// What Connect asks: chip and emulator rows, the target table, the simulator
// settings, the register tables and the peripherals.
void Connect(nwb::NrMcuDatabase& db, nwb::CHIPINFO& chip, nwb::RegisterTable (&tables)[3],
             nwb::PeripheralTable& peripherals) {
    db.GetChipInfo(chip, kChip, kFamily);
    db.GetPandexType(chip, kFamily);
    db.GetPandexInfo(chip);
    benchmark::DoNotOptimize(db.IsTargetInTable(kEmulator, kChip));
    db.GetPandexRomSize(kEmulator, kChip, chip);
    std::string exe, machine;
    int32_t port = 0;
    db.GetSimulatorSettings(kFamily, exe, machine, port);
    db.GetRegisterTable(chip.SystemRegisterTable, tables[0]);
    db.GetRegisterTable(chip.PortsRegisterTable, tables[1]);
    db.GetRegisterTable(chip.TCRegisterTable, tables[2]);
    db.GetPeripherals(chip, peripherals);
}

void BM_ProjectOpenWarm(benchmark::State& state) {
    NoBoxes ui;
    nwb::NrMcuDatabase db(ui);
    db.SetPath(NV_SHIPPED_DEVICEDB);
    nwb::CHIPINFO chip;
    ProjectOpen(db, chip);
    for (auto _ : state) ProjectOpen(db, chip);
}
BENCHMARK(BM_ProjectOpenWarm)->Unit(benchmark::kMicrosecond);

void BM_ConnectWarm(benchmark::State& state) {
    NoBoxes ui;
    nwb::NrMcuDatabase db(ui);
    db.SetPath(NV_SHIPPED_DEVICEDB);
    nwb::CHIPINFO chip;
    chip.EmulatorName = kEmulator;
    nwb::RegisterTable tables[3];
    nwb::PeripheralTable peripherals;
    Connect(db, chip, tables, peripherals);
    for (auto _ : state) Connect(db, chip, tables, peripherals);
}
BENCHMARK(BM_ConnectWarm)->Unit(benchmark::kMicrosecond);

// A drop-down list that only keeps its texts.
class TextList : public nwb::ComboBox {
public:
    void ResetContent() override { items.clear(), selected = kNone; }
    int AddString(const std::string& text) override {
        items.push_back(text);
        return static_cast<int>(items.size()) - 1;
    }
    int GetCount() const override { return static_cast<int>(items.size()); }
    std::string GetText(int index) const override { return items[static_cast<size_t>(index)]; }
    void SetCurSel(int index) override { selected = index; }
    int GetCurSel() const override { return selected; }
    std::vector<std::string> items;
    int selected = kNone;
};

// What opening the new-project dialog asks: the three lists filled for the
// project's chip, the emulator's flags, the chip's start-up values, the
// kernel support and the startup-files rule.
void NewProjectDialogOpen(nwb::NrMcuDatabase& db) {
    TextList master, chips, emulators;
    std::string selection = kFamily, chip = kChip;
    if (db.FillTargetCombo(master, selection, chip, false, false) &&
        db.FillTargetCombo(chips, selection, chip, false, true))
        db.FillPandexCombo(emulators, chip);
    benchmark::DoNotOptimize(db.IsIcspOnly(kEmulator));
    benchmark::DoNotOptimize(db.HasVexiSupport(kEmulator));
    std::string family;
    db.GetFamilyOfTarget(chip, family);
    if (db.GetInitialSettings(chip, family)) {
        uint32_t pc = 0, stack = 0;
        nwb::ChipResetValues(db, chip, pc, stack, nullptr);
        benchmark::DoNotOptimize(pc + stack);
    }
    benchmark::DoNotOptimize(nwb::StartupFilesAvailable(db, false, 0, chip));
    benchmark::DoNotOptimize(db.HasKivoSupport(kEmulator));
    benchmark::DoNotOptimize(emulators.items.data());
}

void BM_NewProjectDialogWarm(benchmark::State& state) {
    NoBoxes ui;
    nwb::NrMcuDatabase db(ui);
    db.SetPath(NV_SHIPPED_DEVICEDB);
    NewProjectDialogOpen(db);
    for (auto _ : state) NewProjectDialogOpen(db);
}
BENCHMARK(BM_NewProjectDialogWarm)->Unit(benchmark::kMicrosecond);

// The dialog opened first on a fresh object: the file opened and every statement prepared.
void BM_NewProjectDialogCold(benchmark::State& state) {
    NoBoxes ui;
    for (auto _ : state) {
        nwb::NrMcuDatabase db(ui);
        db.SetPath(NV_SHIPPED_DEVICEDB);
        db.Init();
        NewProjectDialogOpen(db);
    }
}
BENCHMARK(BM_NewProjectDialogCold)->Unit(benchmark::kMicrosecond);

// Start-up, project open and connect on a fresh object: opening the file and
// preparing every statement included.
void BM_StartOpenConnectCold(benchmark::State& state) {
    NoBoxes ui;
    for (auto _ : state) {
        nwb::NrMcuDatabase db(ui);
        db.SetPath(NV_SHIPPED_DEVICEDB);
        db.Init();
        int32_t versions[2];
        db.GetProjectFormatVersions(versions);
        nwb::CHIPINFO chip;
        ProjectOpen(db, chip);
        nwb::RegisterTable tables[3];
        nwb::PeripheralTable peripherals;
        Connect(db, chip, tables, peripherals);
    }
}
BENCHMARK(BM_StartOpenConnectCold)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
