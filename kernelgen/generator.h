// One run of the kernel configuration generator: the library table from the
// registry, the pre-parse of the existing files (property-sheet mode), the
// modal sheet, and on OK or Finish the kernel library list, the header, the
// driver libraries and the device file. The sheet and the questions are
// faces the Qt sheet (and the tests' fakes) implement; every run starts from
// its own state.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kernelgen/device_file.h"
#include "kernelgen/kernel_libraries.h"
#include "kernelgen/kinds.h"
#include "platform/machine_profile.h"

namespace kernelgen {

// The sheet's results.
inline constexpr int kResultOk = 1;
inline constexpr int kResultCancel = 2;
inline constexpr int kResultWizardBack = 12323;
inline constexpr int kResultWizardFinish = 12325;

inline constexpr const char* kSheetCaption = "KivoOSGen";
inline constexpr const char* kHeaderParseQuestion =
    "Parsing error occured while reading the file NrSysGen.h.\n\n Do you want to continue erasing this file and with "
    "default values?";
inline constexpr const char* kDeviceParseQuestion =
    "Parsing error occured while reading the file NrDevice.c.\n\n Do you want to continue erasing this file and with "
    "default values?";
inline constexpr const char* kReplaceHeaderQuestion = "Parsing Error!\n Do you want to replace NrSysGen.h?";
inline constexpr const char* kReplaceDeviceQuestion = "Parsing Error!\n Do you want to replace NrDevice.c?";
inline constexpr const char* kDeviceCannotOpen = "The file Device.c can not be opened.";
// A file that could not be written: the text is followed by its path and, on the next line, the
// cause. The two files are replaced together, so neither was changed.
inline constexpr const char* kCannotWrite =
    "The following file can not be written; both kernel configuration files were left as they were:\n";

// What the caller hands over for one run.
struct GeneratorArgs {
    int mode = 0;  // nonzero: wizard
    bool headerExists = false;
    bool deviceExists = false;
    std::string headerPath;
    std::string devicePath;
    std::vector<std::string>* driverLibraries = nullptr;  // in and out
    std::vector<std::string>* kernelLibraries = nullptr;  // out
    uint32_t defaultTick = 0;
    std::string registryPath;
};

enum class NoticeIcon { None, Exclamation };

class KernelPrompts {
public:
    virtual ~KernelPrompts() = default;
    virtual bool AskYesNo(const std::string& text) = 0;
    // A box with the text, plain or with the exclamation icon.
    virtual void Show(const std::string& text, NoticeIcon icon) = 0;
};

class KernelSheet {
public:
    virtual ~KernelSheet() = default;
    // Before the run: the enabled flags, the counts of the enabled kinds and
    // priority inheritance; the ticks and debug; the drivers and libraries.
    virtual void SetObjects(const SysGenValues& values) = 0;
    virtual void SetSystem(const SysGenValues& values) = 0;
    virtual void SetDrivers(const std::vector<std::string>& libraries, const DriverList& drivers) = 0;
    // The modal run; its result is the sheet's.
    virtual int Run() = 0;
    // After OK or Finish: every page's values.
    virtual void GetValues(SysGenValues& values, DriverList& drivers, std::vector<std::string>& libraries) = 0;
};

class KernelGenerator {
public:
    // Fills the library table (the registry's message when its key is missing).
    KernelGenerator(GeneratorArgs args, const platform::MachineProfile& registry, KernelPrompts& prompts);
    const LibraryTable& Table() const { return table_; }
    int Run(KernelSheet& sheet);

private:
    bool PreParse(KernelSheet& sheet);
    int Finish(KernelSheet& sheet, int result);
    // The file's new text: fresh, or the old one rewritten between its delimiters; a rewrite that
    // fails asks the replace question. False on a No.
    bool NewText(bool fresh, const std::string& path, const char* replaceQuestion, const std::string& freshText,
                 const std::function<bool(std::string_view, std::string&)>& rewrite, std::string& text);

    GeneratorArgs args_;
    const platform::MachineProfile& registry_;
    KernelPrompts& prompts_;
    LibraryTable table_{};
    bool writeHeaderFresh_ = false;
    bool writeDeviceFresh_ = false;
};

}  // namespace kernelgen
