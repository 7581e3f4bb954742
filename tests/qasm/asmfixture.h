// Runs the assembler in-process inside a scratch folder of its own and
// captures every text it prints.
#pragma once
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/driver/driver.h"

// The front end takes a plain function pointer with no object, so the captured text lives in one
// function-local static shared by all users.
struct AsmCapture {
    static std::string& text() {
        static std::string t;
        return t;
    }
    static void emit(const char* s) { text() += s; }
};

class AsmRunTest : public ::testing::Test {
protected:
    void SetUp() override { useLimits(kLibraryErrorLimit, kLibraryWarningLimit); }
    // Points the global away from frontEnd_ before the fixture is destroyed. A subclass with its
    // own SetUp or TearDown must call these.
    void TearDown() override { g_frontEnd = &kLibraryFrontEnd; }

    void useLimits(int errors, int warnings) {
        frontEnd_ = AsmFrontEnd{AsmCapture::emit, nullptr, errors, warnings};
        g_frontEnd = &frontEnd_;
    }

    // Binary mode keeps line ends exactly as given. A failed ASSERT leaves only this function, not
    // the calling test.
    static void write(const std::string& name, const std::string& content) {
        FILE* f = std::fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }

    // Runs one assembly with the given arguments (argument 0 is supplied).
    int run(std::vector<std::string> args) {
        // Insert before taking pointers, since insertion can move the strings. The by-value args
        // keeps them alive during the call, and the closing null is not counted in the size
        // passed.
        args.insert(args.begin(), "qasm");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // output() therefore holds the text of the latest run only.
        AsmCapture::text().clear();
        return asmRun(static_cast<int>(args.size()), argv.data());
    }
    static const std::string& output() { return AsmCapture::text(); }

    // Names in the scratch folder that look like the assembler's work files.
    static std::vector<std::string> leftovers() {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator("."))
            if (e.path().filename().string().rfind("qasm", 0) == 0) names.push_back(e.path().filename().string());
        return names;
    }

    ScratchFolder folder_{"nvqasm"};
    AsmFrontEnd frontEnd_{};
};

inline const std::string kBanner = "Norvane Macro Assembler Version K2.14.\n";
inline const std::string kUsage =
    "Usage: QASM [-?] [-a] [-d<symbol>[=<value>]] [-g] [-I <path>] [-J] [-l[<listfile>]] "
    "[-o[<objectfile>]] [-p[<processor>]] [-P] [-q] [-r] [-t] [-w] [-W] [-x] <source>\n";
