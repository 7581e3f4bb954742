/*
 * Runs the kernel configuration wizard from a dynamically loaded library and carries its result
 * into the project. The command checks that a project using the kernel is open, locates the device
 * and header files, loads the library and the chip's kernel data, and calls the wizard. Only an
 * accepted answer changes anything here: the device file joins the project, the linker's library
 * text is merged, the library lists are stored and a document check is posted.
 */
#include "ide/shell/kernel_commands.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "ide/project/error.h"
#include "ide/project/records.h"
#include "ide/project/sqlite_store.h"
#include "ide/res/commands.h"
#include "ide/shell/project_commands.h"
#include "platform/dynlib.h"
#include "platform/gcc12_warnings.h"
#include "toolhost/kivoosgenargs.h"

namespace nwb {
namespace {

std::string TrimBlanks(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

bool SameNoCase(const std::string& a, const std::string& b) {
    // The size test comes first because this form of std::equal would read past a shorter b. The
    // casts keep tolower defined for characters above 127.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Splits at commas and trims each entry. Empty entries in the middle are dropped, but the last is
// kept even when blank: "a, b,,c" gives a, b, c, while "a," gives a and an empty string. As the
// search starts at 1, ",a" stays one entry.
std::vector<std::string> SplitLibraryList(const std::string& text) {
    std::vector<std::string> entries;
    if (text.empty()) return entries;
    size_t start = 0;
    size_t from = 1;  // a comma in the very first place does not count
    while (true) {
        const size_t comma = text.find(',', from);
        const std::string entry =
            TrimBlanks(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) {
            entries.push_back(entry);
            return entries;
        }
        if (!entry.empty()) entries.push_back(entry);
        start = from = comma + 1;
    }
}

std::string JoinLibraryList(const std::vector<std::string>& entries) {
    std::string text;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i) text += ", ";
        text += entries[i];
    }
    return text;
}

// Replaces the old list's libraries in the text with the new ones, leaving what the user typed.
// With text "x.lib, k.lib", old {k.lib} and new {n.lib} the result is "x.lib, n.lib". Matching is
// exact, including case, and each old entry removes one occurrence at most. Afterwards oldList
// equals newList.
void MergeKernelLibraries(std::string& text, std::vector<std::string>& oldList,
                          const std::vector<std::string>& newList) {
    std::vector<std::string> entries = SplitLibraryList(text);
    for (const std::string& old : oldList) {
        auto at = std::find(entries.begin(), entries.end(), old);
        if (at != entries.end()) entries.erase(at);
    }
    oldList = newList;
    const std::string kept = JoinLibraryList(entries), added = JoinLibraryList(newList);
    text = kept + (!kept.empty() && !added.empty() ? ", " : "") + added;
}

// Compares only the file name, ignoring case and surrounding blanks; the first match is returned
// just as it was listed.
std::optional<std::string> FindByFileName(const std::vector<std::string>& paths, const std::string& name) {
    for (const std::string& p : paths)
        if (SameNoCase(std::filesystem::path(TrimBlanks(p)).filename().string(), name)) return p;
    return std::nullopt;
}

// A listed file is reported as existing without a look at the disk. Otherwise the path is built in
// the project folder and the disk decides.
KernelFile FindKernelFile(const std::vector<std::string>& listed, const std::string& folder, const std::string& name) {
    if (auto found = FindByFileName(listed, name)) return {*found, true, true};
    // The project's lists may not know a file the wizard wrote: the header is
    // a dependency only once a scan finds a source that includes it, and that
    // scan runs when the project opens, before the first run wrote it.
    KernelFile file{(std::filesystem::path(folder) / name).string(), false, false};
    std::error_code ec;
    file.exists = std::filesystem::is_regular_file(file.path, ec);
    return file;
}

bool NrKernelCommands::Query(unsigned id, CommandState& state) {
    if (id != res::ID_VIEW_KIVOOSGEN) return false;
    state = CommandState{frame_.IsProjectOpen() && frame_.GetProject().UsesKivo() != 0, false};
    return true;
}

// True means that the id belongs here, not that the wizard ran: a disabled command is also
// answered with true.
bool NrKernelCommands::Run(unsigned id) {
    if (id != res::ID_VIEW_KIVOOSGEN) return false;
    OnConfigureKernel();
    return true;
}

void NrKernelCommands::OnConfigureKernel() {
    NV_GCC12_IGNORE_BEGIN("-Wdangling-pointer")
    if (CommandState state; !Query(res::ID_VIEW_KIVOOSGEN, state) || !state.enabled) return;
    NV_GCC12_IGNORE_END
    ConfigureKernel(0);
}

// Returns the wizard's answer, or the cancel code when the library, its entry or the chip's kernel
// data cannot be had.
int NrKernelCommands::ConfigureKernel(int mode) {
    NrProject& project = frame_.GetProject();
    const std::string folder = project.GetProjectFolder();
    std::vector<std::string> sources;
    for (const auto& node : project.GetSourceFileNodes()) sources.push_back(node.GetPath());

    toolhost::KivoOSGenArgs args;
    args.mode = mode;
    KernelFile device = FindKernelFile(sources, folder, kDeviceFileName);
    KernelFile header = FindKernelFile(project.GetDependencies(), folder, kKernelHeaderName);
    // Only listed paths may be relative to the project; the others were already built from its
    // folder.
    for (KernelFile* file : {&device, &header})
        if (file->listed) frame_.MakeAbsolutePath(file->path);
    args.devicePath = device.path;
    args.deviceExists = device.exists;
    args.headerPath = header.path;
    args.headerExists = header.exists;

    UiServices& ui = frame_.GetUi();
    platform::LibraryHandle library = platform::libraryOpen(frame_.GetProgramFolder() + toolhost::kKivoLibrary);
    if (!library) {
        ui.MessageBox(kKernelLoadError, MsgIcon::Error, MsgButtons::Ok);
        return toolhost::kKivoCancel;
    }
    std::vector<std::string> oldKernel = project.GetKivoLibraries();
    std::vector<std::string> oldDrivers = project.GetDeviceDriverLibraries();
    // The driver list starts from the stored one, but the kernel list starts empty. If the wizard
    // leaves it empty and is accepted, the old kernel libraries are taken out of the linker text.
    std::vector<std::string> drivers = oldDrivers, kernel;
    auto entry = reinterpret_cast<KivoOSGenEntry>(platform::librarySymbol(library, toolhost::kKivoEntry));
    if (!entry) {
        ui.MessageBox(kKernelEntryError, MsgIcon::Error, MsgButtons::Ok);
        platform::libraryClose(library);
        return toolhost::kKivoCancel;
    }
    // A kernel application may sit on a chip without kernel data (Project >
    // Target... keeps the mark): that is said, and the command ends.
    KivoGenData data;
    std::string noData;
    try {
        frame_.GetMcuDatabase().GetKivoGenData(data, project.GetTarget().chipId);
    } catch (const DbError& e) {
        noData = kKernelNoTargetData + project.GetTarget().chipId + ".\n" + e.what();
    } catch (const NrErrorHandling& e) {
        noData = kKernelNoTargetData + project.GetTarget().chipId + ".\n" + e.GetErrorText();
    }
    // Either kind of failure ends up as text, so one place shows it and closes the library.
    if (!noData.empty()) {
        ui.MessageBox(noData, MsgIcon::Warning, MsgButtons::Ok);
        platform::libraryClose(library);
        return toolhost::kKivoCancel;
    }
    toolhost::KivoGenData target{data.DefaultTick, data.RegistryPath};
    args.driverLibraries = &drivers;
    args.kernelLibraries = &kernel;
    args.genData = &target;
    const bool deviceInProject = device.listed;
    // Copied out beforehand because args is moved into the call and must not be read afterwards.
    const std::string devicePath = args.devicePath;
    const int answer = entry(std::move(args));

    if (answer == toolhost::kKivoOk || answer == toolhost::kKivoWizardFinish) {
        if (!deviceInProject) projectCommands_.AddFileToProject(devicePath, true);
        if (NrCommonLinker* linker = frame_.GetToolDrivers().GetLinker()) {
            std::string text = linker->GetOptionText();
            // Drivers are merged first and the kernel into that result, so newly merged kernel
            // libraries stand last. Both old lists must be the ones read before the wizard ran, or
            // outdated entries would stay in the text.
            MergeKernelLibraries(text, oldDrivers, drivers);
            MergeKernelLibraries(text, oldKernel, kernel);
            linker->SetOptionText(text);
        }
        project.SetKivoLibraries(kernel);
        project.SetDeviceDriverLibraries(drivers);
        // The wizard rewrote the two files: the documents open on them are checked.
        frame_.GetDispatcher().Post([&frame = frame_] { frame.CheckDocumentsOnDisk(); });
    }
    // The entry points into this library, so it is closed only after the call has returned.
    platform::libraryClose(library);
    return answer;
}

}  // namespace nwb
