// A headless main frame whose program folder holds the real KivoOSGen.so and
// a machine profile that names the kernel's libraries, for running the
// kernel wizard as the IDE calls it, offscreen.
#pragma once
#include <QObject>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ide/shell/kernel_commands.h"
#include "project_frame.h"
#include "sheet_driving.h"

namespace kgqt {

inline constexpr const char* kMachineProfile =
    "[Software\\Norvane\\KivoOSLibs]\nLib Path = /opt/kivo\nThreads = th.a, thpi.a, thd.a, thdpi.a\n"
    "Semaphores = se.a, sepi.a, sed.a, sedpi.a\nRegions = re.a, repi.a, red.a, redpi.a\n"
    "[Software\\Norvane\\KivoOSLibs\\Common]\nDefaultNDNPI = c.a\nDefaultNDPI = cpi.a\nDefaultDNPI = cd.a\n"
    "DefaultDPI = cdpi.a\n";

class KernelFrameTest : public shelltest::ProjectFrameTest {
protected:
    KernelFrameTest() {
        std::filesystem::create_symlink(NV_KIVOOSGEN, program + "KivoOSGen.so");
        std::ofstream(program + "machine.profile") << kMachineProfile;
    }
    void SetUp() override {
        g_waits = new QObject;
        Start();
    }
    void TearDown() override {
        for (QTimer* t : g_waits->findChildren<QTimer*>())
            EXPECT_FALSE(t->isActive()) << "a window the test waited for was never shown";
        delete g_waits;
        g_waits = nullptr;
    }
    // Runs the wizard (mode 1) or the sheet (mode 0) while `act` drives it.
    int Run(int mode, std::function<void(QWidget*)> act) {
        WhenModal(IsSheet, std::move(act));
        return frame->KernelCommands().ConfigureKernel(mode);
    }
    std::string HeaderPath() { return projects + "NrSysGen.h"; }
    std::string DevicePath() { return projects + "NrDevice.c"; }
    std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> boxes;
};

}  // namespace kgqt
