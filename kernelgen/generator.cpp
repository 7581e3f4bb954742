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

bool KernelGenerator::NewText(bool fresh, const std::string& path, const char* replaceQuestion,
                              const std::string& freshText,
                              const std::function<bool(std::string_view, std::string&)>& rewrite,
                              std::string& text) {
    if (!fresh) {
        // A file that cannot be read rewrites as an empty one, which fails: the question decides.
        std::string old;
        if (!ReadTextFile(path, old)) old.clear();
        if (rewrite(old, text)) return true;
        if (!prompts_.AskYesNo(replaceQuestion)) return false;
    }
    text = freshText;
    return true;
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
    // Both new texts are made, and both replace questions answered, before either file is touched;
    // the two files are then replaced together. A No, or a file that cannot be written, ends the
    // run as a cancel with both files and the driver libraries as they were.
    std::string header, device;
    if (!NewText(writeHeaderFresh_, args_.headerPath, kReplaceHeaderQuestion, HeaderText(values, driverCount),
                 [&](std::string_view old, std::string& out) {
                     return RewriteHeaderText(old, values, driverCount, out);
                 },
                 header))
        return kResultCancel;
    if (!NewText(writeDeviceFresh_, args_.devicePath, kReplaceDeviceQuestion, DeviceText(drivers),
                 [&](std::string_view old, std::string& out) { return RewriteDeviceText(old, drivers, out); }, device))
        return kResultCancel;
    size_t failed = 0;
    std::string reason;
    if (!ReplaceTextFiles({{args_.headerPath, header}, {args_.devicePath, device}}, failed, reason)) {
        prompts_.Show(kCannotWrite + (failed == 0 ? args_.headerPath : args_.devicePath) + "\n" + reason,
                      NoticeIcon::None);
        return kResultCancel;
    }
    *args_.driverLibraries = libraries;
    return result;
}

}  // namespace kernelgen
