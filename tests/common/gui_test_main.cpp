// Main of the offscreen widget tests: one application object for all tests,
// a settings folder of this process's own (the toolkit's file dialogs keep
// their last folder and view there, and test programs running side by side
// must neither see each other's nor wait on each other's lock), and a watchdog that ends the program when one test runs longer than its
// bound (a modal dialog nobody closes waits for ever), naming the test, so
// that a hang fails here instead of at the test driver's timeout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <stdlib.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ui/combo_box_accessible.h"

namespace {

// The process's own settings folder, removed at the end (also when the watchdog ends the program).
std::string settingsFolder;

void RemoveSettingsFolder() {
    std::error_code ec;
    if (!settingsFolder.empty()) std::filesystem::remove_all(settingsFolder, ec);
}

// Seconds one test may take; NV_GUI_TEST_BOUND overrides.
constexpr int kDefaultBoundSeconds = 180;

class Watchdog : public ::testing::EmptyTestEventListener {
public:
    explicit Watchdog(int boundSeconds) : bound_(boundSeconds), thread_([this] { Watch(); }) {}
    ~Watchdog() override {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void OnTestStart(const ::testing::TestInfo& test) override {
        std::lock_guard<std::mutex> hold(mutex_);
        name_ = std::string(test.test_suite_name()) + "." + test.name();
        deadline_ = std::chrono::steady_clock::now() + bound_;
        running_ = true;
        changed_.notify_all();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard<std::mutex> hold(mutex_);
        running_ = false;
        changed_.notify_all();
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> hold(mutex_);
        while (!done_) {
            if (!running_) {
                changed_.wait(hold);
                continue;
            }
            const auto deadline = deadline_;
            if (changed_.wait_until(hold, deadline) == std::cv_status::timeout && running_ && !done_ &&
                deadline_ == deadline) {
                std::fprintf(stderr, "\n%s did not end within %lld s (a dialog or loop waiting?): stopped\n",
                             name_.c_str(), static_cast<long long>(bound_.count()));
                std::fflush(stderr);
                RemoveSettingsFolder();
                std::_Exit(124);
            }
        }
    }

    std::chrono::seconds bound_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string name_;
    std::chrono::steady_clock::time_point deadline_;
    bool running_ = false;
    bool done_ = false;
    std::thread thread_;
};

struct SettingsFolderRemover {
    ~SettingsFolderRemover() { RemoveSettingsFolder(); }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const SettingsFolderRemover remover;
    std::string pattern = (std::filesystem::temp_directory_path() / "nv-gui-settings-XXXXXX").string();
    if (::mkdtemp(pattern.data())) {
        settingsFolder = pattern;
        ::setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
        // The pictures the main window keeps between runs, too, apart from the settings.
        ::setenv("XDG_CACHE_HOME", (pattern + "/cache").c_str(), 1);
        // And the copies killed saves keep, with their records.
        ::setenv("XDG_STATE_HOME", (pattern + "/state").c_str(), 1);
        // The toolkit's runtime folder too (its default is one folder for every program of the user).
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) ::setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
    }
    QApplication app(argc, argv);
    // As the program does at its start: the lists read by their labels.
    platform::ui::InstallComboBoxAccessibility();
    // The toolkit keeps the settings folder it saw first: fix it now, before a test changes the variable.
    { QSettings fixFolder(QSettings::UserScope, "QtProject"); }
    ::testing::InitGoogleTest(&argc, argv);
    int bound = kDefaultBoundSeconds;
    if (const char* b = std::getenv("NV_GUI_TEST_BOUND"); b && std::atoi(b) > 0) bound = std::atoi(b);
    // Owned by the listener list from here on.
    ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog(bound));
    return RUN_ALL_TESTS();
}
