// nwbproject: a test driver that creates, opens, extends and saves projects
// from the command line the way the main frame does, before the main window
// exists. Boxes go to standard error; questions are answered No (Yes with
// --yes); file dialogs are cancelled. Exit 0 created or opened, 1 not (a
// device database that cannot be read included), 2 usage.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ide/project/frame_services.h"
#include "ide/project/mcu_database.h"
#include "ide/project/project.h"
#include "ide/project/tool_drivers.h"
#include "ide/res/strings.h"
#include "platform/paths.h"
#include "platform/signals.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr const char* kProductVersion = "1.0";

// Boxes go to standard error so that standard output carries only the results.
class ConsoleUi : public nwb::NullUiServices {
public:
    explicit ConsoleUi(bool yes) : yes_(yes) {}
    nwb::MsgAnswer MessageBox(const std::string& text, nwb::MsgIcon, nwb::MsgButtons buttons) override {
        std::fprintf(stderr, "%s\n", text.c_str());
        switch (buttons) {
            case nwb::MsgButtons::Ok:
            // Boxes with OK and Cancel get OK even without --yes; the option decides only the
            // remaining kinds, such as yes or no questions.
            case nwb::MsgButtons::OkCancel:
                return nwb::MsgAnswer::Ok;
            default:
                return yes_ ? nwb::MsgAnswer::Yes : nwb::MsgAnswer::No;
        }
    }
    void ShowFileReadError(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }

private:
    bool yes_;
};

// A combo box without a window: it collects what FillPandexCombo adds, in order, so that New can
// take the first entry as the default emulator.
class FirstItem : public nwb::ComboBox {
public:
    void ResetContent() override { items.clear(); }
    int AddString(const std::string& text) override {
        items.push_back(text);
        return static_cast<int>(items.size()) - 1;
    }
    int GetCount() const override { return static_cast<int>(items.size()); }
    std::string GetText(int index) const override { return items.at(static_cast<size_t>(index)); }
    void SetCurSel(int) override {}
    // The first entry counts as selected whenever there is one, since SetCurSel is ignored.
    int GetCurSel() const override { return items.empty() ? kNone : 0; }
    std::vector<std::string> items;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: nwbproject [--yes] new <workspace> <chip> [<emulator>]\n"
                 "       nwbproject [--yes] open <workspace>\n"
                 "       nwbproject [--yes] save <workspace>\n"
                 "       nwbproject [--yes] add <workspace> <file>...\n");
    return kExitUsage;
}

const char* KindName(int32_t type) {
    switch (type) {
        case nwb::kProjectLib:
            return "LIB";
        case nwb::kProjectOtpOnly:
            return "OTPONLY";
        // Any type other than the two above is shown as APP.
        default:
            return "APP";
    }
}

// Members are constructed in declaration order and each builds on earlier ones: db needs ui, frame
// needs db, and project needs all four. Reordering them would hand out objects not yet
// constructed.
struct Session {
    explicit Session(bool yes) : ui(yes), db(ui), frame(&db), project(db, frame, tools, ui) {}
    ConsoleUi ui;
    nwb::NrMcuDatabase db;
    nwb::PlainFrameServices frame;
    nwb::NullToolDrivers tools;
    nwb::NrProject project;
};

// Opens as the frame does: clear, read, then the dependencies and the out-of-date test.
bool Open(Session& s, const std::string& path) {
    s.project.Clear();
    // Only 1 counts as opened. An older project converted after a yes answer also ends here, so it
    // has to be opened again under its new name.
    if (s.project.ReadWorkspace(path, false) != 1) {
        std::fprintf(stderr, "%s\n", nwb::res::LoadString(nwb::res::IDS_PROJECT_NOT_OPENED).c_str());
        return false;
    }
    s.project.UpdateDependencies(false);
    nwb::NrCommonLinker* linker = s.tools.GetLinker();
    nwb::NrCommonAssembler* assembler = s.tools.GetAssembler();
    // The result is dropped; the call comes before Print asks for the out-of-date count and the
    // build marks. A missing linker or assembler simply makes its flags false.
    s.project.IsOutOfDate(linker && linker->IsHexOutput(), assembler && assembler->IsAbsoluteOutput(),
                          linker && linker->IsBothOutputs());
    return true;
}

// The tests compare parts of this output literally, including the order of the first four lines
// and the two-blank indent, so a change in wording must be made there too.
void Print(const nwb::NrProject& p) {
    std::printf("target: %s\nfamily: %s\nemulator: %s\nkind: %s\n", p.GetTarget().chipId.c_str(),
                p.GetFamilyName().c_str(), p.GetEmulatorName().c_str(), KindName(p.GetProjectType()));
    std::printf("sources:\n");
    for (const auto& node : p.GetSourceFileNodes())
        std::printf("  %s%s\n", node.path.c_str(), node.buildNeeded ? " [build]" : "");
    std::printf("web files:\n");
    for (const auto& web : p.GetWebFiles())
        std::printf("  %s%s\n", web.path.c_str(), web.conversionNeeded ? " [convert]" : "");
    std::printf("dependencies:\n");
    for (const auto& dep : p.GetDependencies()) std::printf("  %s\n", dep.c_str());
    std::printf("out of date: %d (compile %s, link %s)\n", p.GetOutOfDateCount(), p.IsCompileNeeded() ? "yes" : "no",
                p.IsLinkNeeded() ? "yes" : "no");
}

// Writes the settings, then clears the project and reads the file back, so that Print shows what
// was stored and not what was left in memory. A null emulatorGiven means the first emulator the
// database lists for the chip.
int New(Session& s, const std::string& path, const std::string& chip, const std::string* emulatorGiven) {
    s.project.Clear();
    s.project.SetProjectFile(path);
    s.project.SetProjectType(nwb::kProjectApp);
    std::string family;
    s.db.GetFamilyOfTarget(chip, family);
    std::string emulator;
    if (emulatorGiven) {
        emulator = *emulatorGiven;
    } else {
        FirstItem combo;
        s.db.FillPandexCombo(combo, chip);
        if (!combo.items.empty()) emulator = combo.items.front();
    }
    // An empty family means the chip was not found, and SetTarget is then not called. Leaving
    // before WriteSettings ensures that an unknown chip creates no workspace.
    if (family.empty() || !s.project.SetTarget(chip, family, emulator)) {
        std::fprintf(stderr, "%s: no such chip\n", chip.c_str());
        return kExitFailed;
    }
    if (!s.project.WriteSettings()) {
        std::fprintf(stderr, "%s\n", nwb::res::LoadString(nwb::res::IDS_PROJECT_NOT_OPENED).c_str());
        return kExitFailed;
    }
    // Copied before Clear, because the path is still needed to read the project back.
    const std::string written = s.project.GetWorkspacePath();
    s.project.Clear();
    if (s.project.ReadWorkspace(written, true) != 1) return kExitFailed;
    std::printf("%s\n", written.c_str());
    Print(s.project);
    return kExitDone;
}

// Checks the first arguments, starts the device database, then carries out the command. Command
// names and the number of further arguments are checked only after the database has started, so if
// it cannot be read the exit code is 1 even for a misspelled command.
int Run(int argc, char** argv) {
    int i = 1;
    bool yes = false;
    // The option is recognized only as the first argument.
    if (i < argc && std::strcmp(argv[i], "--yes") == 0) {
        yes = true;
        ++i;
    }
    if (argc - i < 2) return Usage();
    const std::string command = argv[i++];
    const std::string workspace = platform::normalPath(argv[i++]);
    // New receives a pointer into this vector, which therefore has to live until it returns.
    std::vector<std::string> rest(argv + i, argv + argc);

    Session s(yes);
    // The address of a function in this program locates the program's own folder. The tests rely
    // on this when they copy the driver beside a damaged database.
    const std::string programFolder = platform::folderOfCode(reinterpret_cast<const void*>(&Usage));
    int32_t versions[2] = {0, 0};
    bool versionsRead = false;
    // A database that cannot answer its first query is reported once (naming
    // its file) and nothing is written.
    if (!nwb::StartDeviceDatabase(s.db, s.ui, programFolder, versions, &versionsRead) || !versionsRead)
        return kExitFailed;
    s.frame.versions[0] = versions[0];
    s.frame.versions[1] = versions[1];
    s.frame.productVersion = kProductVersion;
    s.frame.installDir = programFolder;

    try {
        if (command == "new") {
            if (rest.empty() || rest.size() > 2) return Usage();
            return New(s, workspace, rest[0], rest.size() == 2 ? &rest[1] : nullptr);
        }
        if (command == "open" || command == "save" || command == "add") {
            // add needs at least one file, while open and save accept none.
            if (command == "add" ? rest.empty() : !rest.empty()) return Usage();
            if (!Open(s, workspace)) return kExitFailed;
            if (command == "add") {
                for (const auto& file : rest) {
                    std::string path = platform::normalPath(file);
                    // A refused file ends the command before WriteWorkspace, so files added
                    // earlier in the same call are not stored either. A result of 0 is only
                    // reported, and the remaining files are still added.
                    const int added = s.project.AddFile(path);
                    // A name the workspace cannot hold has been reported; nothing is written.
                    if (added == nwb::NrProject::kFileRefused) return kExitFailed;
                    if (added == 0) std::fprintf(stderr, "%s is already in the project\n", path.c_str());
                }
                // Open made this test before the new files were in the project, so it is repeated
                // before the write and Print.
                s.project.IsOutOfDate(false, false, false);
            }
            // open skips this write, yet reading with --yes can still change the file, as when a
            // moved project is updated to its new folder.
            if (command != "open" && !s.project.WriteWorkspace()) {
                std::fprintf(stderr, "%s\n", s.project.WriteFailureText().c_str());
                return kExitFailed;
            }
            Print(s.project);
            return kExitDone;
        }
    } catch (const nwb::NrErrorHandling& e) {
        std::fprintf(stderr, "%s\n", e.GetErrorText().c_str());
        return kExitFailed;
    } catch (const nwb::DbError& e) {
        // The database object supplies the text for its own errors, so the session is declared
        // outside the try block.
        std::fprintf(stderr, "%s\n", s.db.DescribeError(e).c_str());
        return kExitFailed;
    }
    // Reached only by a command that is none of the four.
    return Usage();
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit fails as on a full disk, as in the IDE.
    platform::IgnoreFileSizeSignal();
    return Run(argc, argv);
}
