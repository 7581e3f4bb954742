/*
 * Runs the compiler as a child process and relays its messages to the caller's output function.
 * RunCompilerEntry clears the counters, builds the argument list, waits for the child within the
 * limit and then has the message file parsed. Parsing goes line by line through rewriteLine, which
 * both reshapes a line and decides whether it counts. A run that fails before the parsing sends
 * one fatal text and counts one error.
 */
#include "xtbridge/compiler_entry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/child_process.h"
#include "toolhost/xtensa_bridge.h"

namespace xtbridge {

namespace {

constexpr std::size_t kMaxLineField = 1000;
constexpr const char* kLineInsert = " line ";

constexpr const char* kNoInstallText = "fatal error: GNU libraries not installed\n";
// The start failure's text keeps its historic spelling: users' filters may look for it.
constexpr const char* kStartFailedText = "fatat error: ";
constexpr const char* kStartFailedTail = ": aborting build\n";
constexpr const char* kTimeOutText = "fatal error: time out waiting for xt-gcc to finish processing\n";

void send(void (*output)(const char*), const std::string& text) {
    if (output) output(text.c_str());
}

void addError(DllEntryArgs& args) {
    if (args.errors) ++*args.errors;
}

// Counts after the rewriting of one line.
enum class LineKind { Plain, Error, Warning };

LineKind rewriteLine(std::string& line) {
    std::size_t first = line.find(':');
    if (first != std::string::npos && first + 1 < line.size() && (line[first + 1] == '\\' || line[first + 1] == '/'))
        first = line.find(':', first + 1);  // a drive letter before the path
    if (first == std::string::npos) return LineKind::Plain;
    const std::size_t second = line.find(':', first + 1);
    if (second == std::string::npos || !IsAllDigits(line.substr(first + 1, second - first - 1))) return LineKind::Plain;
    // Searching from the second colon keeps a file named warning.c from deciding the kind. Any
    // other numbered message counts as an error.
    const bool warning = line.find("warning", second) != std::string::npos;
    line.insert(first + 1, kLineInsert);
    return warning ? LineKind::Warning : LineKind::Error;
}

}  // namespace

bool IsAllDigits(const std::string& field) {
    if (field.size() >= kMaxLineField) return false;
    std::size_t start = field.find_first_not_of(" \t");
    if (start == std::string::npos) return true;
    const std::size_t end = field.find_last_not_of(" \t");
    // Only the outer blanks are left out of the check: " 12 " passes, "1 2" does not.
    for (std::size_t i = start; i <= end; ++i)
        if (!std::isdigit(static_cast<unsigned char>(field[i]))) return false;
    return true;
}

void ParseCompilerStream(std::istream& in, void (*output)(const char*), std::int32_t* errors,
                         std::int32_t* warnings) {
    std::int32_t errorCount = 0, warningCount = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // getline drops the newline, so it is put back, even on a last line that had none.
        line += '\n';
        const LineKind kind = rewriteLine(line);
        if (kind == LineKind::Error) ++errorCount;
        if (kind == LineKind::Warning) ++warningCount;
        send(output, line);
    }
    // The totals replace what the counters held instead of adding to it.
    if (errors) *errors = errorCount;
    if (warnings) *warnings = warningCount;
}

int ParseCompilerOutput(const std::string& path, void (*output)(const char*), std::int32_t* errors,
                        std::int32_t* warnings) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return -1;
    ParseCompilerStream(in, output, errors, warnings);
    return 0;
}

// The folder's options come first and use forward slashes throughout. Item 0 of the record is
// skipped, and a null item ends the list early.
std::vector<std::string> CompilerArguments(const std::string& installDir, const DllEntryArgs& args) {
    std::string d = installDir;
    for (char& c : d)
        if (c == '\\') c = '/';
    std::vector<std::string> out = {
        "--xtensa-params=" + d + "/config/default-params",
        "-I" + d + "/lib/gcc-lib/xtensa-elf/egcs-2.90.29/include",
        "-I" + d + "/xtensa-elf/include",
        "-B" + d + "/lib/gcc-lib/xtensa-elf/egcs-2.90.29/",
        "-B" + d + "/xtensa-elf/lib/",
        "-B" + d + "/xtensa-elf/bin/",
    };
    // No shell reads these: nothing in a name can start another command.
    for (std::int32_t i = 1; i < args.argc && args.argv && args.argv[i]; ++i)
        toolhost::AppendXtensaItemArguments(args.argv[i], out);
    return out;
}

std::int32_t RunCompilerEntry(DllEntryArgs& args, const CompilerRunLimits& limits) {
    // Cleared first, so the early returns below leave exactly one error in a supplied counter.
    if (args.errors) *args.errors = 0;
    if (args.warnings) *args.warnings = 0;
    const char* installDir = std::getenv(kInstallDirVariable);
    if (!installDir) {
        send(args.output, kNoInstallText);
        addError(args);
        return toolhost::kXtensaFatal;
    }
    // "out.txt" exists anew whether or not the compiler starts.
    const int out = ::open(kCompilerOutputFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Only the emptied file is wanted here; the child is given it by name below.
    if (out >= 0) ::close(out);
    platform::ChildOptions options;
    options.error = platform::ChildStream::File(kCompilerOutputFile);
    options.newGroup = true;  // an ended run takes the compiler's own children with it
    platform::ChildProcess compiler;
    if (!compiler.Start(kCompilerProgram, CompilerArguments(installDir, args), options)) {
        send(args.output, kStartFailedText + std::to_string(errno) + kStartFailedTail);
        addError(args);
        return toolhost::kXtensaFatal;
    }
    // Reaped as soon as it ends; only a compiler still running at the limit is ended.
    if (!compiler.WaitFor(limits.limitMs)) {
        // Messages already in the output file are not parsed after a time-out; the caller gets the
        // fatal text alone.
        compiler.Stop(0, 0);
        send(args.output, kTimeOutText);
        addError(args);
        return toolhost::kXtensaFatal;
    }
    ParseCompilerOutput(kCompilerOutputFile, args.output, args.errors, args.warnings);
    // This has to follow the parsing, which overwrites the counter: two error lines and a non-zero
    // exit give 3. The result is still kXtensaCompleted, so a failed build shows in the error
    // count, not in the return value.
    if (compiler.ExitCode() != 0) addError(args);
    return toolhost::kXtensaCompleted;
}

}  // namespace xtbridge
