// One build-tool run inside the process: the callbacks a tool library gets
// (per tool family: the Build pane and the stop-build flag), the echo of its
// command line, and the call with the failure reports of its family.
#pragma once
#include <string>
#include <vector>

#include "ide/build/build_context.h"
#include "ide/build/build_record.h"
#include "platform/shell_word.h"
#include "toolhost/host.h"

namespace nwb {

// XtensaLinker: the Xtensa link through NrXtensa.so, reported as the linker
// except for the box of a library that does not load.
enum class ToolFamily { Compiler, Assembler, Linker, Archiver, XtensaLinker };

// The compiler library sends lines in pieces; they are joined into whole
// lines before they reach the Build pane. One pending text for the program.
class CompilerOutputJoiner {
public:
    void Feed(const char* text, BuildOutput& output);
    const std::string& Pending() const { return pending_; }
    void Clear() { pending_.clear(); }

private:
    std::string pending_;
};

CompilerOutputJoiner& CompilerPendingText();

// The record's output and cancel callbacks of one tool family, for the
// length of one call on the calling thread.
class ToolCallbacks : public toolhost::ToolRun {
public:
    ToolCallbacks(ToolFamily family, const BuildContext& context) : family_(family), context_(context) {}
    void output(const char* text) override;
    bool cancelRequested() override;

private:
    ToolFamily family_;
    const BuildContext& context_;
};

using platform::ShellWord;

// The vector's texts, each followed by one blank, and a line end, to the Tool pane; a text a
// shell would split or expand is in single quotes, so the line runs as shown.
void OutputToolCommandLine(const std::vector<std::string>& args, BuildOutput& output);

struct ToolCall {
    ToolFamily family;
    std::string folder;  // where the library is loaded from
    std::string file;    // the library's file name
    std::string entry;
    std::string name;    // the library as the target record names it (librarian texts)
};

// Loads the library, binds the entry and calls it with `args` and `record`
// under the exception guard, then frees the library. A failure is reported
// as the family does (box, Build pane, an error counted through the
// record's error counter where the family counts one). True exactly when
// the entry ran and returned 0.
bool CallToolLibrary(const ToolCall& call, const BuildContext& context, const std::vector<std::string>& args,
                     DllEntryArgs& record);

// The Build pane's line for a run that failed without counting an error:
// the tool (the file name of args[0]), what its exit code says, the code.
std::string ToolFailedText(const std::string& tool, int code);
// The Build pane's line for a run that reported success without writing `output`.
std::string OutputNotWrittenText(const std::string& tool, const std::string& output);
// The Build pane's line for an earlier build's `output` that could not be removed.
std::string OutputNotRemovedText(const std::string& output, const std::string& reason);

// One run of a build step (assemble, compile, build a library) of `job`,
// whose command is the argument vector. A failed run never reads as clean:
// one that ended with a nonzero code (a refused command line, a fatal
// report) but counted no error counts one and says so in the Build pane.
// The earlier build's outputs are removed before the run, so that they never
// pass for this run's, and a run that answers success without writing one
// counts one error; an earlier file that cannot be removed counts one error
// and the tool does not run. A run ended by Stop Build counts nothing more:
// the build says it was cancelled. True exactly when the run succeeded (and
// wrote its outputs); the build record (build_record.h) then names the job
// with its inputs as they were before the run, and it is gone before every
// run, so no failed run leaves one. A record that cannot be written is said
// in the Build pane with its reason.
bool RunBuildTool(const ToolCall& call, const BuildContext& context, const BuildJob& job, DllEntryArgs& record);

}  // namespace nwb
