// Shared pieces of the project model tests: the shipped database with a few
// rows more, a user interface that answers from a script and records what it
// was shown, tool drivers the tests choose, and files in a scratch folder.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "ide/project/frame_services.h"
#include "ide/project/project.h"
#include "ide/project/project_paths.h"
#include "ide/project/tool_drivers.h"

namespace nwbtest {

struct AskedBox {
    std::string text;
    nwb::MsgIcon icon;
    nwb::MsgButtons buttons;
};

// Answers boxes from a queue (OK, or No for a question, once it runs dry).
class ScriptedUi : public nwb::NullUiServices {
public:
    nwb::MsgAnswer MessageBox(const std::string& text, nwb::MsgIcon icon, nwb::MsgButtons buttons) override {
        boxes.push_back({text, icon, buttons});
        if (!answers.empty()) {
            const nwb::MsgAnswer a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == nwb::MsgButtons::Ok ? nwb::MsgAnswer::Ok
               : buttons == nwb::MsgButtons::OkCancel ? nwb::MsgAnswer::Ok
                                                      : nwb::MsgAnswer::No;
    }
    std::optional<std::string> SaveFileDialog(const nwb::SaveFileRequest& request) override {
        saveRequests.push_back(request);
        return saveAnswer;
    }
    void ShowFileReadError(const std::string& text) override { readErrors.push_back(text); }

    std::deque<nwb::MsgAnswer> answers;
    std::vector<AskedBox> boxes;
    std::optional<std::string> saveAnswer;
    std::vector<nwb::SaveFileRequest> saveRequests;
    std::vector<std::string> readErrors;
};

// A compiler that splits options at commas, as the drivers do by default.
class FakeCompiler : public nwb::NrCommonCompiler {
public:
    void ParseOptionString(const std::string& text, nwb::OptionList& list) override {
        size_t start = 0;
        while (start <= text.size()) {
            const size_t cut = text.find(GetSeparator(), start);
            std::string item = text.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
            while (!item.empty() && item.front() == ' ') item.erase(0, 1);
            while (!item.empty() && item.back() == ' ') item.pop_back();
            if (!item.empty()) list.push_back(item);
            if (cut == std::string::npos) break;
            start = cut + 1;
        }
    }
    // The rest of the driver plays no part in reading or writing a workspace.
    void AddPropertyPages(nwb::CompilerSettingsSheet&) override {}
    int CompileFile(const nwb::TARGETINFO&, const std::string&, const std::string&, const std::string&,
                    const nwb::SourceOptions&, const std::vector<nwb::APPSINFO>&,
                    const std::vector<std::string>&) override {
        return 0;
    }
    void BuildSwitchList(nwb::OptionList*) override {}
    void SetDefaults() override {}
    void PagesToSettings() override {}
    int SettingsToPages() override { return 1; }
    void SetDebugDefaults() override {}
    std::string* GetIncludeDirs() override { return &includeDirs; }
    void SetIncludeDirs(std::string text) override { includeDirs = std::move(text); }
    void SelectSettingsItem(int, int) override {}
    void ParseSwitchList(const nwb::OptionList&) override {}
    // The base names whose compiler output another command made.
    nwb::OutputRecord OutputRecordOf(const nwb::TARGETINFO&, const std::string&,
                                     const nwb::NrSourceFileNode& node) override {
        return changed.count(node.baseName) != 0 ? nwb::OutputRecord::Changed : nwb::OutputRecord::NotKept;
    }
    // Names what the test gives it.
    void AddBuiltFiles(const nwb::NrProject&, nwb::BuiltFiles& files) override {
        files.insert(files.end(), built.begin(), built.end());
    }
    nwb::BuiltFiles built;
    std::string includeDirs;
    std::set<std::string> changed;
};

class FakeAssembler : public nwb::NrCommonAssembler {
public:
    void SetDefaults() override { options.clear(), calls.push_back("defaults"); }
    void SetDebugDefaults() override { options = {"-g"}, calls.push_back("debug defaults"); }
    void ParseOptionString(const std::string& text) override { options.push_back(text); }
    void ParseOption(int* success, int*, const char* token) override {
        options.push_back(token);
        *success = std::string(token) != "bad";
    }
    nwb::OptionList BuildOptionList() override { return options; }
    std::string GetIncludePath() override { return includePath; }
    bool IsAbsoluteOutput() override { return false; }
    bool IsCompatibilityMode() override { return compatibility; }
    void SetPageTransformJumps(int value) override { transformJumps = value; }
    // The base names whose object another command made.
    nwb::OutputRecord OutputRecordOf(const nwb::TARGETINFO&, const std::string&,
                                     const nwb::NrSourceFileNode& node) override {
        return changed.count(node.baseName) != 0 ? nwb::OutputRecord::Changed : nwb::OutputRecord::NotKept;
    }
    void AddBuiltFiles(const nwb::NrProject&, nwb::BuiltFiles& files) override {
        files.insert(files.end(), built.begin(), built.end());
    }
    nwb::BuiltFiles built;
    std::set<std::string> changed;
    nwb::OptionList options;
    int transformJumps = -1;
    std::vector<std::string> calls;
    std::string includePath;
    bool compatibility = false;
};

class FakeLinker : public nwb::NrCommonLinker {
public:
    nwb::RangeReview ReviewRanges(nwb::TARGETINFO&, const nwb::TARGETINFO&) const override { return {}; }
    void SetDefaults() override { options.clear(), calls.push_back("defaults"); }
    void SetDebugDefaults() override { options.clear(), calls.push_back("debug defaults"); }
    std::optional<std::string> ParseOptionString(const std::string& text, nwb::NrProject&) override {
        options.push_back(text);
        return std::nullopt;
    }
    void ParseOption(int* success, int*, const char* token, nwb::NrProject&) override {
        options.push_back(token);
        *success = 1;
    }
    bool NamesMissingSpace(const std::string&, const nwb::TARGETINFO&) const override { return false; }
    nwb::OptionList BuildOptionList(nwb::NrProject&) override { return options; }
    std::string GetOptionText() override { return optionText; }
    bool IsHexOutput() override { return hex; }
    bool IsBothOutputs() override { return both; }
    bool CompilesSources() override { return compilesSources; }
    void SetOptionText(const std::string& text) override { optionText = text; }
    void AddProcessorDefaults(uint32_t, nwb::TARGETINFO&) override { calls.push_back("processor defaults"); }
    int SettingsToPages(const nwb::TARGETINFO&) override {
        calls.push_back("pages");
        return 0;
    }
    std::optional<nwb::UnkeptSetting> FirstUnkeptSetting() const override { return unkept; }
    bool LinkJobChanged(nwb::NrProject&) const override { return jobChanged; }
    bool HasLinkInputs(nwb::NrProject&) const override { return hasInputs; }
    void AddBuiltFiles(nwb::NrProject&, nwb::BuiltFiles& files) override {
        files.insert(files.end(), built.begin(), built.end());
    }
    nwb::BuiltFiles built;
    bool jobChanged = false;
    bool hasInputs = true;
    nwb::OptionList options;
    std::optional<nwb::UnkeptSetting> unkept;
    std::vector<std::string> calls;
    std::string optionText;
    bool hex = false;
    bool both = false;
    bool compilesSources = false;
};

class FakeArchiver : public nwb::NrCommonArchiver {
public:
    void RestoreDefaults() override { options.clear(); }
    void SetDefaults() override { options = {"-q"}; }
    void ParseOption(int* success, int* stop, const char* token) override {
        options.push_back(std::string("-") + token);
        *success = 1;
        *stop = std::string(token) == "stop";
    }
    nwb::OptionList BuildOptionList() override { return options; }
    bool OutputCommandChanged(const nwb::TARGETINFO&, const std::string&, const std::string&,
                              const std::list<nwb::NrSourceFileNode>&) override {
        return changed;
    }
    void AddBuiltFiles(const nwb::NrProject&, nwb::BuiltFiles& files) override {
        files.insert(files.end(), built.begin(), built.end());
    }
    nwb::BuiltFiles built;
    bool changed = false;
    nwb::OptionList options;
};

// The drivers a test asks for; none by default, as before the build integration exists.
class ChosenTools : public nwb::ToolDrivers {
public:
    void CreateDebugger(const nwb::TARGETINFO&) override {}  // the project model needs no debug target
    // The settings sheet is not asked here.
    nwb::ToolSettingsPages* AssemblerPages() const override { return nullptr; }
    nwb::ToolSettingsPages* LinkerPages() const override { return nullptr; }
    nwb::ToolSettingsPages* ArchiverPages() const override { return nullptr; }
    void SetLinkerAddressMap(nwb::AddressMapSource) override {}
    bool compiler = false, assembler = false, linker = false, archiver = false;
    // The drivers last made (owned by the slots).
    FakeCompiler* madeCompiler = nullptr;
    FakeAssembler* madeAssembler = nullptr;
    FakeLinker* madeLinker = nullptr;
    FakeArchiver* madeArchiver = nullptr;
    // Settings the next assembler and linker start with.
    std::string includePath;
    bool compatibility = false;
    std::string linkerText;

protected:
    std::unique_ptr<nwb::NrCommonCompiler> MakeCompiler(const nwb::TARGETINFO&) override {
        if (!compiler) return madeCompiler = nullptr, nullptr;
        auto c = std::make_unique<FakeCompiler>();
        madeCompiler = c.get();
        return c;
    }
    std::unique_ptr<nwb::NrCommonAssembler> MakeAssembler(const nwb::TARGETINFO&) override {
        if (!assembler) return madeAssembler = nullptr, nullptr;
        auto a = std::make_unique<FakeAssembler>();
        a->includePath = includePath;
        a->compatibility = compatibility;
        madeAssembler = a.get();
        return a;
    }
    std::unique_ptr<nwb::NrCommonLinker> MakeLinker(const nwb::TARGETINFO&) override {
        if (!linker) return madeLinker = nullptr, nullptr;
        auto l = std::make_unique<FakeLinker>();
        l->optionText = linkerText;
        madeLinker = l.get();
        return l;
    }
    std::unique_ptr<nwb::NrCommonArchiver> MakeArchiver(const nwb::TARGETINFO&) override {
        if (!archiver) return madeArchiver = nullptr, nullptr;
        auto a = std::make_unique<FakeArchiver>();
        madeArchiver = a.get();
        return a;
    }
};

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Sets a file's modification time to `seconds` (and `nanos`) after a fixed base.
inline void SetTime(const std::filesystem::path& path, long seconds, long nanos = 0) {
    constexpr long kBase = 1700000000;
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = kBase + seconds;
    times[0].tv_nsec = times[1].tv_nsec = nanos;
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("cannot set time");
}

// A project over the test database in a scratch folder; the folder is `dir()`.
class ProjectTest : public ::testing::Test {
protected:
    ProjectTest() : scratch_("nwbprj"), db_(ui_), frame_(&db_), project_(db_, frame_, tools_, ui_) {
        dir_ = scratch_.path().string() + "/";
        const std::string dbPath = dir_ + "test.nvd";
        BuildDatabase(dbPath, ReadText(NV_DEVICEDB_SCHEMA_SQL) + ReadText(NV_DEVICEDB_ROWS_SQL) +
                                  ReadText(NV_PROJECT_FIXTURE_SQL));
        db_.SetPath(dbPath);
        db_.Init();
        frame_.versions[0] = 400;
        frame_.versions[1] = 365;
        frame_.productVersion = "1.0.0";
    }

    const std::string& dir() const { return dir_; }
    std::string Read(const std::string& path) { return ReadText(path); }
    // A workspace with the given sections after the header.
    std::string Workspace(const std::string& name, const std::string& body) {
        const std::string path = dir_ + name;
        WriteFile(path, "Norvane Workbench Workspace File\n# WARNING: DO NOT EDIT OR DELETE THIS WORKSPACE FILE!\n\n" +
                            body);
        return path;
    }
    int Open(const std::string& path) {
        project_.Clear();
        return project_.ReadWorkspace(path, false);
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : ui_.boxes) out.push_back(b.text);
        return out;
    }

    ScratchFolder scratch_;
    ScriptedUi ui_;
    nwb::NrMcuDatabase db_;
    nwb::PlainFrameServices frame_;
    ChosenTools tools_;
    nwb::NrProject project_;
    std::string dir_;
};

}  // namespace nwbtest
