// Two programs beside each other through the shipped tools: each assembled
// and linked with the qasm and qlink programs, and assembled straight to load
// files with qasm -a, in folders of their own; the load files of a program
// must match its twin's byte for byte. QASM_BIN and QLINK_BIN name the tools.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/asm_messages.h"
#include "common/file_text.h"
#include "common/shell_words.h"
#include "qasm/consolerun.h"

namespace twinrun {

inline void writeFile(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

inline bool isLoadFile(const std::filesystem::path& p) {
    const std::string e = p.extension().string();
    return e == ".hex" || e == ".dat" || e == ".ihx" || e == ".pgm";
}

// What one program left through one route.
struct Built {
    std::string failure;                       // a tool that did not exit 0, with its text
    std::vector<AsmMessage> messages;          // the assembler's
    std::map<std::string, std::string> loads;  // load files by extension
};

enum class Route { Link, Direct };
inline const char* routeName(Route r) { return r == Route::Link ? "qasm + qlink" : "qasm -a"; }

// Files a source includes, by name, written beside it.
using Files = std::map<std::string, std::string>;

// Assembles `source` as `stem`.s in a folder of its own below `base` with
// the assembler `options` ("-pOrvoB -P") and makes its load files: with
// qlink after qasm, or with qasm -a.
inline Built build(const std::filesystem::path& base, const std::string& stem, const std::string& source,
                   const std::string& options, Route route, const Files& files = {}) {
    const std::filesystem::path dir = base / (stem + (route == Route::Link ? "-link" : "-direct"));
    std::filesystem::create_directories(dir);
    writeFile(dir / (stem + ".s"), source);
    for (const auto& [name, text] : files) writeFile(dir / name, text);
    const std::string cd = ShellCommand({"cd", dir.string()}) + " && ";
    Built b;
    const ConsoleRun a =
        runCommand(cd + QASM_BIN + " -q " + options + (route == Route::Direct ? " -a" : "") + " -o " + stem + ".s");
    b.messages = asmMessagesIn(a.out);
    if (a.code != 0) b.failure = "qasm exit " + std::to_string(a.code) + "\n" + a.out;
    if (route == Route::Link && a.code == 0) {
        const ConsoleRun l = runCommand(cd + QLINK_BIN + " -q -a -o " + stem + " " + stem + ".o");
        if (l.code != 0) b.failure = "qlink exit " + std::to_string(l.code) + "\n" + l.out;
    }
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (isLoadFile(e.path())) b.loads[e.path().extension().string()] = ReadAll(e.path().string());
    return b;
}

// The first line where two texts differ, for the failure report.
inline std::string firstDifference(const std::string& a, const std::string& b) {
    std::istringstream sa(a), sb(b);
    std::string la, lb;
    for (int n = 1;; ++n) {
        const bool ha = static_cast<bool>(std::getline(sa, la));
        const bool hb = static_cast<bool>(std::getline(sb, lb));
        if (!ha && !hb) return "none";
        if (!ha || !hb || la != lb)
            return "line " + std::to_string(n) + ": program \"" + (ha ? la : "") + "\" twin \"" + (hb ? lb : "") + "\"";
    }
}

// "E13@4 W4@7".
inline std::string messageList(const std::vector<AsmMessage>& messages) {
    std::string out;
    for (const AsmMessage& m : messages) out += (out.empty() ? "" : " ") + m.code + "@" + std::to_string(m.line);
    return out;
}

// Assembles `source` and its `twin` through both routes and compares them:
// the program reports exactly `expected` and exits 0, the twin reports
// nothing, and their load files match. The four builds go in folders of
// their own below the current folder and run at once: the tools' start-up
// is most of a build's time.
inline void expectTwins(const std::string& options, const std::string& source, const std::string& twin,
                        const std::vector<AsmMessage>& expected, const Files& files = {}) {
    const std::filesystem::path here = std::filesystem::current_path();
    auto start = [&](const char* stem, const std::string& text, Route route) {
        return std::async(std::launch::async, [=] { return build(here, stem, text, options, route, files); });
    };
    std::future<Built> builds[2][2] = {
        {start("program", source, Route::Link), start("twin", twin, Route::Link)},
        {start("program", source, Route::Direct), start("twin", twin, Route::Direct)},
    };
    for (Route route : {Route::Link, Route::Direct}) {
        SCOPED_TRACE(options + ", " + routeName(route));
        const Built m = builds[route == Route::Link ? 0 : 1][0].get();
        const Built p = builds[route == Route::Link ? 0 : 1][1].get();
        ASSERT_EQ(p.failure, "") << "the twin itself fails";
        EXPECT_EQ(p.messages.size(), 0u) << messageList(p.messages);
        ASSERT_EQ(m.failure, "");
        EXPECT_EQ(messageList(m.messages), messageList(expected));
        ASSERT_FALSE(p.loads.empty());
        EXPECT_EQ(m.loads.size(), p.loads.size());
        for (const auto& [extension, text] : p.loads) {
            const auto it = m.loads.find(extension);
            ASSERT_NE(it, m.loads.end()) << extension;
            EXPECT_TRUE(it->second == text) << extension << " differs at " << firstDifference(it->second, text);
        }
    }
}

// Assembles `source` through both routes at once: each must refuse it with
// exactly the `expected` messages and write no load file.
inline void expectRefused(const std::string& options, const std::string& source, const std::vector<AsmMessage>& expected,
                          const Files& files = {}) {
    const std::filesystem::path here = std::filesystem::current_path();
    auto start = [&](Route route) {
        return std::async(std::launch::async, [=] { return build(here, "refused", source, options, route, files); });
    };
    std::future<Built> builds[2] = {start(Route::Link), start(Route::Direct)};
    for (Route route : {Route::Link, Route::Direct}) {
        SCOPED_TRACE(options + ", " + routeName(route));
        const Built b = builds[route == Route::Link ? 0 : 1].get();
        EXPECT_EQ(b.failure.rfind("qasm exit", 0), 0u) << "not refused by qasm: " << b.failure;
        EXPECT_EQ(messageList(b.messages), messageList(expected));
        EXPECT_TRUE(b.loads.empty());
    }
}

}  // namespace twinrun
