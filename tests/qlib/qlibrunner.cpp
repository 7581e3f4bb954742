// Process running for the librarian's program tests.
#include "qlibrunner.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "common/shell_words.h"

namespace qlibtest {

namespace fs = std::filesystem;

namespace {

// Gives each test its own folder on disk and runs programs in it through the shell. Files are
// written and read whole in binary, so comparisons are byte for byte. A run redirects output,
// errors and exit code into a sibling capture folder, then loads them into the result, which keeps
// those files out of the folder under test.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

Workspace::Workspace() {
    // There is test info only while a test runs, so a workspace has to be created inside a test or
    // its fixture.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name) {
        // Parameterized tests have slashes in their names, which would nest folders: Suite/Case/0
        // becomes Suite_Case_0.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') {
            c = '_';
        }
    }
    fs::path base = fs::temp_directory_path() / ("qlibtest-" + std::to_string(::getpid()) + "-" + name);
    // Clears what an earlier process with the same id may have left. A second workspace in the
    // same test would get the same path and wipe the first.
    fs::remove_all(base);
    dir_ = base / "work";
    capture_ = base / "capture";
    fs::create_directories(dir_);
    fs::create_directories(capture_);
}

Workspace::~Workspace() {
    std::error_code error;
    // Removes the base folder with work and capture in it. The error code overload keeps a failed
    // removal from throwing out of the destructor.
    fs::remove_all(dir_.parent_path(), error);
}

void Workspace::write(const std::string& relative, const ByteVec& bytes) const {
    fs::path p = path(relative);
    if (p.has_parent_path()) {
        fs::create_directories(p.parent_path());
    }
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Workspace::writeText(const std::string& relative, const std::string& text) const {
    write(relative, ByteVec(text.begin(), text.end()));
}

// A missing file reads as empty, so use exists() to tell the two apart.
ByteVec Workspace::read(const std::string& relative) const {
    std::string text = slurp(path(relative));
    return ByteVec(text.begin(), text.end());
}

bool Workspace::exists(const std::string& relative) const {
    return fs::exists(path(relative));
}

void Workspace::setDate(const std::string& relative, long long seconds) const {
    // The file clock may count from another epoch than the system clock, so the seconds are
    // converted rather than used directly.
    auto when = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(seconds)));
    fs::last_write_time(path(relative), when);
}

std::vector<std::string> Workspace::leftovers(const std::string& relative) const {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(path(relative))) {
        std::string name = entry.path().filename().string();
        // True only for names that begin with the prefix. Subfolders are not searched.
        if (name.rfind("qlibI", 0) == 0) {
            found.push_back(name);
        }
    }
    return found;
}

RunResult Workspace::run(const std::vector<std::string>& args) const { return runProgram(QLIB_PATH, args); }

RunResult Workspace::runProgram(const std::string& program, const std::vector<std::string>& args) const {
    std::string command = "cd " + ShellWord(dir_.string()) + " && TZ=UTC0 " + ShellWord(program);
    for (const std::string& arg : args) {
        command.append(" ").append(ShellWord(arg));
    }
    const fs::path out = capture_ / "out", err = capture_ / "err", rc = capture_ / "rc";
    // The redirections belong to the program alone. The closing echo saves its exit code and makes
    // the shell itself end with 0.
    command +=
        " >" + ShellWord(out.string()) + " 2>" + ShellWord(err.string()) + "; echo $? >" + ShellWord(rc.string());
    RunResult result;
    // Nonzero means that the shell or the saving of the code failed, not the program. The result
    // then keeps exit code -1, which matches no expected code.
    if (std::system(command.c_str()) != 0) {
        return result;
    }
    result.out = slurp(out);
    result.err = slurp(err);
    std::istringstream(slurp(rc)) >> result.exitCode;
    return result;
}

std::string banner() {
    return "Norvane Archiver Version D1.00.\n";
}

std::string usageLine() {
    return "Usage: Qlib [-?] [-a] [-d] [-q] [-r] [-t] [-x] <library> [<member1> ... <membern>]\n";
}

}  // namespace qlibtest
