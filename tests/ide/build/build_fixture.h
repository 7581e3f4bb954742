// What the driver tests run against: a Build and Tool pane that keep what
// they are sent (from any thread, in order), message boxes that are noted,
// the stop-build flag, and program folders of links to the built tools.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "ide/build/build_context.h"

namespace nwb::test {

class RecordingOutput : public BuildOutput {
public:
    void OutputBuild(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        build.push_back(text);
    }
    void OutputToolText(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        tool.push_back(text);
    }
    std::string BuildText() const {
        std::string all;
        for (const auto& t : build) all += t;
        return all;
    }
    std::vector<std::string> build;
    std::vector<std::string> tool;

private:
    std::mutex mutex_;
};

struct Box {
    std::string text;
    MsgIcon icon;
};

class RecordingUi : public NullUiServices {
public:
    MsgAnswer MessageBox(const std::string& text, MsgIcon icon, MsgButtons) override {
        std::lock_guard<std::mutex> lock(mutex_);
        boxes.push_back({text, icon});
        return MsgAnswer::Ok;
    }
    std::vector<Box> boxes;

private:
    std::mutex mutex_;
};

// A fresh folder, removed with its contents at the end.
class TempFolder {
public:
    explicit TempFolder(const char* prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // The folder with its trailing '/', as a project folder is given.
    std::string folder() const { return path_.string() + "/"; }
    void link(const std::string& name, const std::string& target) const {
        std::filesystem::create_symlink(target, path_ / name);
    }

private:
    std::filesystem::path path_;
};

struct BuildRig {
    RecordingOutput output;
    RecordingUi ui;
    std::atomic<int32_t> stop{0};
    BuildContext context;
    explicit BuildRig(std::string programFolder) : context{std::move(programFolder), output, ui, stop} {}
};

}  // namespace nwb::test
