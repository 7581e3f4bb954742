// The dialogs that create a project, change its target, ask for the memory
// model, offer the device's template files, set the chip's start-up registers
// and show what the database knows of a chip. The frame's commands open them
// through this interface and read the choices back as plain values; the Qt
// front end implements it with modal dialogs, tests script it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ide/project/frame_services.h"

namespace nwb {

class NrProject;

enum class DialogResult { Ok, Cancel };

// The new-project dialog's starting path: the current folder, "/", "noname.nws".
std::string DefaultWorkspacePath();

// The new-project dialog's values. The caller sets the inputs; the dialog
// fills the rest on OK (and leaves the caller's values on Cancel).
struct NewProjectState {
    // In: target mode changes the target of the open project (path fixed,
    // caption "Change Target", the type radios follow the project's type).
    bool targetMode = false;
    // In and out: the workspace path (the constructor default is the current
    // folder, "/", "noname.nws"; see DefaultWorkspacePath).
    std::string workspacePath;
    // In and out: 0 application, 1 library, 2 OTP only.
    int32_t projectType = 0;

    // Out: the choices.
    int32_t byApplication = 0;  // 0 by family, 1 by application
    std::string applicationName;
    std::string familyName;
    std::string chipName;
    std::string emulatorName;
    bool includeStartupFiles = false;  // "Include default startup files for C Compiler"
    bool usesKernel = false;           // "Application uses RTOS"
    // Start-up values the dialog loaded or the user set: every value of the
    // chip's Initial Settings page. Nothing reaches the frame before the
    // caller applies them on OK.
    StartupValues startup;
    // Of the chosen emulator.
    bool onChipDebug = false;
    bool icspOnly = false;
    bool initialSettingsChanged = false;
};

// The memory model of a Velk project: small gives "-Ms", large "-Ml".
struct MemoryModelState {
    bool smallModel = true;
    const char* Option() const { return smallModel ? "-Ms" : "-Ml"; }
};

// A file the project wizard hands back: folder plus file name, and its kind
// (0 a default entry, 1 a user entry, which the frame always copies).
struct TFILELIST {
    static constexpr int32_t kDefault = 0;
    static constexpr int32_t kUser = 1;
    std::string path;
    int32_t kind = kDefault;
};

struct ProjectWizardState {
    // In: the device's settings file with its "[DEF SETTINGS]" blocks.
    std::string settingsFile;
    // In: the folder whose "Lib" and "Sample" subfolders hold the listed files.
    std::string templateFolder;
    // Out: the checked files, in the file's order.
    std::vector<TFILELIST> files;
    bool addIncludePath = true;     // "Add default include path to compiler settings"
    bool setLinkerSettings = true;  // "Set default linker settings for compiler"
};

// The start-up register dialogs, chosen by the chip: the OrvoBT dialog for
// "OrvoBTL", the OrvoN dialog for "OrvoNB" and "OrvoNA" (any case), the
// program counter and stack dialog otherwise. Each shows these values and
// hands back on OK the ones it edits (the rest stay as given); none touches
// the frame.
struct InitialSettingsState : StartupValues {
    std::string chipName;  // in: picks the dialog and the database defaults
};

class ProjectDialogs {
public:
    virtual ~ProjectDialogs() = default;
    // The new-project dialog, or the change-target dialog in target mode. It
    // reads family, chip and emulator from the project, and may copy the
    // emulator it selected into it when the project's one is not offered.
    virtual DialogResult NewProject(NrProject& project, NewProjectState& state) = 0;
    virtual DialogResult SelectMemoryModel(MemoryModelState& state) = 0;
    virtual DialogResult ProjectWizard(ProjectWizardState& state) = 0;
    virtual DialogResult InitialSettings(InitialSettingsState& state) = 0;
    // The read-only device information sheet of a chip.
    virtual void DeviceInformation(const std::string& chipName) = 0;
};

}  // namespace nwb
