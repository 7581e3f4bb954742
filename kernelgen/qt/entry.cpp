// KivoOSGen.so's one export. It runs in the host's application object, on
// its thread, and keeps no state between calls: a library that stays mapped
// after it is closed must start the next call clean.
#include <QApplication>
#include <QThread>
#include <exception>

#include "kernelgen/generator.h"
#include "kernelgen/qt/qt_prompts.h"
#include "kernelgen/qt/wizard_sheet.h"
#include "platform/machine_profile.h"
#include "platform/paths.h"
#include "platform/ui/message_box.h"
#include "toolhost/kivoosgenargs.h"

namespace {

// The machine part of the settings, beside the programs and this library.
constexpr const char* kMachineProfileName = "machine.profile";

}  // namespace

extern "C" __attribute__((visibility("default"))) int ConfigureKivoOSGen(toolhost::KivoOSGenArgs args) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread() || !args.driverLibraries || !args.kernelLibraries ||
        !args.genData)
        return toolhost::kKivoCancel;
    try {
        platform::MachineProfile registry;
        registry.Load(platform::folderOfCode(reinterpret_cast<const void*>(&ConfigureKivoOSGen)) + kMachineProfileName);
        kernelgen::GeneratorArgs run;
        run.mode = args.mode;
        run.headerExists = args.headerExists != 0;
        run.deviceExists = args.deviceExists != 0;
        run.headerPath = std::move(args.headerPath);
        run.devicePath = std::move(args.devicePath);
        run.driverLibraries = args.driverLibraries;
        run.kernelLibraries = args.kernelLibraries;
        run.defaultTick = static_cast<uint32_t>(args.genData->DefaultTick);
        run.registryPath = args.genData->RegistryPath;
        QWidget* owner = platform::ui::DialogOwner();
        kernelgen::qt::QtKernelPrompts prompts(owner);
        kernelgen::KernelGenerator generator(std::move(run), registry, prompts);
        kernelgen::qt::NrWizardPropertySheet sheet(generator.Table(), static_cast<uint32_t>(args.genData->DefaultTick),
                                                   args.mode != 0, owner);
        return generator.Run(sheet);
    } catch (const std::exception&) {
        return toolhost::kKivoCancel;
    }
}
