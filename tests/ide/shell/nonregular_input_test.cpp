// Every file the IDE reads that a user or a settings file can name, given a
// FIFO without a writer and an endless device: each read comes back and
// refuses the file the way its caller refuses one that cannot be opened.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>

#include "common/bounded_call.h"
#include "ide/build/toolchain_paths.h"
#include "ide/project/project.h"
#include "ide/project/project_wizard_list.h"
#include "ide/shell/find_in_files.h"
#include "ide/shell/source_document.h"
#include "ide/shell/text_file.h"
#include "project_frame.h"

namespace {

using shelltest::ProjectFrameTest;

class PaneText : public nwb::FindOutput {
public:
    void Append(const std::string& text) override { pane += text; }
    void ReadFailed(const std::string& message) override { pane += "box: " + message + "\n"; }
    std::string pane;
};

class NonRegularInputTest : public ProjectFrameTest {
protected:
    std::string Boxes() const {
        std::string all;
        for (const auto& b : ui.boxes) all += b.text + "|";
        return all;
    }
};

TEST_F(NonRegularInputTest, EveryReadSiteRefusesAFifoAndAnEndlessDevice) {
    Start();
    const std::string fifo = projects + "input.nws";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // no writer: a blocking open waits for ever
    const std::string folder = scratch.path().string() + "/find/";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::mkfifo((folder + "pipe.c").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder + "zero.c");

    struct Site {
        const char* name;
        std::function<std::string(const std::string&)> read;  // answers what the user sees
        std::function<std::string(const std::string&)> want;
    } sites[] = {
        {"source document (command line, File > Open)",
         [&](const std::string& path) {
             nwb::CNwbDoc doc(profile, ui, shellDialogs, program);
             const bool opened = doc.OnOpenDocument(path);
             return std::to_string(opened) + " " + Boxes();
         },
         [](const std::string& path) { return "0 " + path + "\nNo such device or address|"; }},
        {"workspace (command line, File > Open Project)",
         [&](const std::string& path) {
             const bool opened = frame->OpenProject(path);
             return std::to_string(opened) + " " + Boxes();
         },
         [](const std::string& path) { return "0 Project  " + path + " could not be opened.|"; }},
        {"keyword file named in the editor settings",
         [&](const std::string& path) {
             nwb::NrISECEdit buffer;
             nwb::EditorSettings settings;
             settings.chroma = 1;
             settings.keywordFile = path;
             buffer.ApplySettings(settings, "");
             return std::string(buffer.IsColouring() ? "colouring" : "no colouring");
         },
         [](const std::string&) { return std::string("no colouring"); }},
        {"project file list entry",
         [&](const std::string& path) { return std::string(nwb::IsTextFile(path, projects) ? "text" : "no text"); },
         [](const std::string&) { return std::string("no text"); }},
        {"include scan",
         [&](const std::string& path) {
             nwb::NrSourceFileNode node;
             return std::to_string(node.ScanIncludes(path, {}, nwb::ScanContext{projects}));
         },
         [](const std::string&) { return std::string("-1"); }},
        {"project template list",
         [&](const std::string& path) {
             const size_t entries = nwb::LoadWizardTemplate(path, program, ui).size();
             return std::to_string(entries) + " " + Boxes();
         },
         [](const std::string& path) { return "0 File " + path + " not found!|"; }},
        {"device settings version", [&](const std::string& path) { return "[" + nwb::ReadIniVersion(path) + "]"; },
         [](const std::string&) { return std::string("[]"); }},
        {"find in files (pipe.c and a link to the device in the folder)",
         [&](const std::string&) {
             PaneText out;
             std::atomic<int> stop{0};
             nwb::SearchFiles({1, 0, 0, "*.c", folder, "x"}, out, stop);
             return out.pane;
         },
         [](const std::string&) { return std::string("Searching for 'x'...\nCannot find the string 'x'\n"); }},
    };
    for (const Site& site : sites) {
        for (const std::string& path : {fifo, std::string("/dev/zero")}) {
            SCOPED_TRACE(std::string(site.name) + ": " + path);
            ui.boxes.clear();
            const std::optional<std::string> seen = nvtest::CallBounded([&] { return site.read(path); });
            if (!seen) {
                ADD_FAILURE() << "blocked or read without end";
                continue;
            }
            EXPECT_EQ(*seen, site.want(path));
        }
    }
}

}  // namespace
