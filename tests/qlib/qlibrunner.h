// Runs the built qlib program in a folder of its own and captures what it
// prints and how it exits.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "archivecheck.h"

namespace qlibtest {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A fresh folder per test, removed afterwards.
class Workspace {
public:
    Workspace();
    ~Workspace();
    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path path(const std::string& relative) const { return dir_ / relative; }

    void write(const std::string& relative, const ByteVec& bytes) const;
    void writeText(const std::string& relative, const std::string& text) const;
    ByteVec read(const std::string& relative) const;
    bool exists(const std::string& relative) const;
    // Sets a file's modification time (seconds since 1970).
    void setDate(const std::string& relative, long long seconds) const;
    // Names of the librarian's temporary files left in a folder of the workspace.
    std::vector<std::string> leftovers(const std::string& relative = ".") const;

    // Runs qlib with the arguments, in the workspace, with TZ=UTC0.
    RunResult run(const std::vector<std::string>& args) const;
    // Runs another of the system's programs the same way.
    RunResult runProgram(const std::string& program, const std::vector<std::string>& args) const;

private:
    std::filesystem::path dir_;
    std::filesystem::path capture_;
};

// The banner and the usage line.
std::string banner();
std::string usageLine();

}  // namespace qlibtest
