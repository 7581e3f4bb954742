#include "kernelgen/generator.h"

#include <optional>

#include "kernelgen/header_file.h"

namespace kernelgen {

KernelGenerator::KernelGenerator(GeneratorArgs args, const platform::MachineProfile& registry, KernelPrompts& prompts)
    : args_(std::move(args)), registry_(registry), prompts_(prompts) {
    writeHeaderFresh_ = writeDeviceFresh_ = args_.mode != 0;
    std::optional<std::string> message;
    table_ = FillLibraryTable(registry_, args_.registryPath, message);
    if (message) prompts_.Show(*message, NoticeIcon::Exclamation);
}

// False when the user chose not to go on.
bool KernelGenerator::PreParse(KernelSheet& sheet) {
    if (args_.headerExists) {
        SysGenValues values;
        if (ParseHeader(args_.headerPath, values)) {
            sheet.SetObjects(values);
            sheet.SetSystem(values);
        } else {
            if (!prompts_.AskYesNo(kHeaderParseQuestion)) return false;
            writeHeaderFresh_ = true;
        }
    }
    if (args_.deviceExists) {
        DriverList drivers;
        const DeviceParse parse = ParseDevice(args_.devicePath, drivers);
        if (parse == DeviceParse::CannotOpen) prompts_.Show(kDeviceCannotOpen, NoticeIcon::None);
        if (parse == DeviceParse::Ok) {
            sheet.SetDrivers(*args_.driverLibraries, drivers);
        } else {
            if (!prompts_.AskYesNo(kDeviceParseQuestion)) return false;
            writeDeviceFresh_ = true;
        }
    }
    return true;
}

int KernelGenerator::Run(KernelSheet& sheet) {
    if (args_.mode == 0 && !PreParse(sheet)) return kResultCancel;
    const int result = sheet.Run();
    if (result != kResultOk && result != kResultWizardFinish) return result;
    return Finish(sheet, result);
}

int KernelGenerator::Finish(KernelSheet& sheet, int result) {
    SysGenValues values;
    DriverList drivers;
    std::vector<std::string> libraries;
    sheet.GetValues(values, drivers, libraries);

    std::vector<std::string> messages;
    RebuildKernelLibraries(registry_, args_.registryPath, table_, values, *args_.kernelLibraries, messages);
    for (const std::string& m : messages) prompts_.Show(m, NoticeIcon::Exclamation);

    const auto driverCount = static_cast<uint32_t>(drivers.names.size());
    // A file not written is said and ends the run as a cancel: like a No to its question, the
    // header's stops before the driver libraries and the device file.
    std::string reason;
    RewriteResult header = writeHeaderFresh_ ? RewriteResult::ParseFailed
                                             : RewriteHeader(args_.headerPath, values, driverCount, &reason);
    if (header == RewriteResult::ParseFailed) {
        if (!writeHeaderFresh_ && !prompts_.AskYesNo(kReplaceHeaderQuestion)) return kResultCancel;
        header = WriteHeader(args_.headerPath, values, driverCount, &reason) ? RewriteResult::Written
                                                                            : RewriteResult::WriteFailed;
    }
    if (header == RewriteResult::WriteFailed) {
        prompts_.Show(kCannotWrite + args_.headerPath + "\n" + reason, NoticeIcon::None);
        return kResultCancel;
    }
    *args_.driverLibraries = libraries;
    RewriteResult device =
        writeDeviceFresh_ ? RewriteResult::ParseFailed : RewriteDevice(args_.devicePath, drivers, &reason);
    if (device == RewriteResult::ParseFailed) {
        if (!writeDeviceFresh_ && !prompts_.AskYesNo(kReplaceDeviceQuestion)) return kResultCancel;
        device = WriteDevice(args_.devicePath, drivers, &reason) ? RewriteResult::Written : RewriteResult::WriteFailed;
    }
    if (device == RewriteResult::WriteFailed) {
        prompts_.Show(kCannotWrite + args_.devicePath + "\n" + reason, NoticeIcon::None);
        return kResultCancel;
    }
    return result;
}

}  // namespace kernelgen
