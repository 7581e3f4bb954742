/*
 * Runs the build's tools through the tool host and turns each outcome into output text, message
 * boxes and an error count in the call's record. CallToolLibrary makes just the call. RunBuildTool
 * surrounds it with checks: it clears the earlier outputs, stamps the inputs, runs the tool, then
 * tests the exit code and the outputs before it writes a build record. Both go through
 * callAndReport, whose callbacks carry the tool's text and the stop flag. Compiler text also
 * passes through one joiner that outlives the single call.
 */
#include "ide/build/tool_calls.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "ide/build/build_record.h"
#include "ide/project/file_stamp.h"
#include "ide/res/strings.h"
#include "platform/outfile.h"
#include "toolhost/xtensa_bridge.h"

namespace nwb {

// Compiler text comes in fragments, and pending_ holds them until a line is complete. A quoted
// file name loses its quotes and gains a colon, so "a.c" in quotes is held as a.c: and heads the
// text that follows. A fragment starting with a carriage return ends the held line and goes out
// with it. One of more than two characters ending in a line feed is a line of its own. Anything
// else, a lone line feed included, is held.
void CompilerOutputJoiner::Feed(const char* text, BuildOutput& output) {
    std::string copy = text ? text : "";
    if (!copy.empty() && copy.front() == '"') {  // a file name: the line's head
        std::erase(copy, '"');
        copy += ":";
    }
    if (!copy.empty() && copy.front() == '\r') {
        pending_ += copy;
        output.OutputBuild(pending_);
        pending_.clear();
    } else if (copy.size() > 2 && copy.back() == '\n') {
        // Held text goes out first, so that the output keeps the order in which the fragments
        // came.
        if (!pending_.empty()) {
            output.OutputBuild(pending_);
            pending_.clear();
        }
        output.OutputBuild(copy);
    } else {
        pending_ += copy;
    }
}

// One joiner for the whole process: a ToolCallbacks lives for a single call, but text still held
// when that call ends stays here and heads the next compiler output.
CompilerOutputJoiner& CompilerPendingText() {
    static CompilerOutputJoiner joiner;
    return joiner;
}

void ToolCallbacks::output(const char* text) {
    if (!text) return;
    if (family_ == ToolFamily::Compiler)
        CompilerPendingText().Feed(text, context_.output);
    else
        context_.output.OutputBuild(text);
}

bool ToolCallbacks::cancelRequested() { return context_.stopBuild.load(std::memory_order_relaxed) != 0; }

void OutputToolCommandLine(const std::vector<std::string>& args, BuildOutput& output) {
    std::string line;
    for (const std::string& a : args) line += ShellWord(a) + " ";
    output.OutputToolText(line + "\n");
}

namespace {

// Sets the count to one instead of adding, so a second report of the same run does not raise it,
// but a higher count from the tool would be lost. A record without a counter is left alone.
void countOneError(DllEntryArgs& record) {
    if (record.errors) *record.errors = 1;
}

std::string joinTexts(const std::string& a, unsigned id, const char* tail) {
    return a + ": " + res::LoadString(id) + tail;
}

void reportLoadFailure(const ToolCall& call, const BuildContext& context, const std::string& path, DllEntryArgs& record,
                       ToolCallbacks& callbacks) {
    switch (call.family) {
    case ToolFamily::Compiler: {
        const std::string text = joinTexts(path, res::IDS_COMPILER_LOAD_ERROR, "\n");
        context.ui.MessageBox(text, MsgIcon::Warning, MsgButtons::Ok);
        // The text ends in a line feed, so the joiner passes it on at once instead of holding it.
        callbacks.output(text.c_str());
        countOneError(record);
        break;
    }
    case ToolFamily::Assembler:
        // Counted, so that the build's summary does not read clean and no
        // link runs over an object this run did not write.
        context.ui.MessageBox(res::LoadString(res::IDS_ASSEMBLER_NOT_FOUND), MsgIcon::None, MsgButtons::Ok);
        countOneError(record);
        break;
    // A link that never ran is no clean build either.
    case ToolFamily::Linker:
        context.ui.MessageBox(res::LoadString(res::IDS_LINKER_NOT_FOUND), MsgIcon::None, MsgButtons::Ok);
        countOneError(record);
        break;
    case ToolFamily::XtensaLinker:
        context.ui.MessageBox(toolhost::kXtensaNotFound, MsgIcon::None, MsgButtons::Ok);
        countOneError(record);
        break;
    case ToolFamily::Archiver: {
        const std::string text = joinTexts(call.name, res::IDS_ARCHIVER_LOAD_ERROR, "\n\r");
        context.ui.MessageBox(text, MsgIcon::Warning, MsgButtons::Ok);
        callbacks.output(text.c_str());
        countOneError(record);
        break;
    }
    }
}

void reportRaised(const ToolCall& call, const BuildContext& context, DllEntryArgs& record) {
    switch (call.family) {
    case ToolFamily::Compiler:
        context.ui.MessageBox(res::LoadString(res::IDS_INTERNAL_COMPILER_ERROR), MsgIcon::Warning, MsgButtons::Ok);
        countOneError(record);
        break;
    case ToolFamily::Assembler:
        context.ui.MessageBox(res::LoadString(res::IDS_INTERNAL_ASSEMBLER_ERROR), MsgIcon::Warning, MsgButtons::Ok);
        countOneError(record);
        break;
    case ToolFamily::Linker:
    case ToolFamily::XtensaLinker:
        context.ui.MessageBox(res::LoadString(res::IDS_INTERNAL_LINKER_ERROR), MsgIcon::Warning, MsgButtons::Ok);
        countOneError(record);
        break;
    case ToolFamily::Archiver:
        context.ui.MessageBox(res::LoadString(res::IDS_INTERNAL_ARCHIVER_ERROR), MsgIcon::Warning, MsgButtons::Ok);
        countOneError(record);
        break;
    }
}

// The library was loaded but lacks the entry. The path names the library for the compiler, while
// the archiver is reported under its call name.
void reportEntryMissing(const ToolCall& call, const BuildContext& context, const std::string& path, DllEntryArgs& record,
                        ToolCallbacks& callbacks) {
    switch (call.family) {
    case ToolFamily::Compiler:
        context.ui.MessageBox(joinTexts(path, res::IDS_COMPILER_CALL_ERROR, ""), MsgIcon::Warning, MsgButtons::Ok);
        countOneError(record);
        break;
    case ToolFamily::Archiver: {
        const std::string text = joinTexts(call.name, res::IDS_ARCHIVER_CALL_ERROR, "\n\r");
        context.ui.MessageBox(text, MsgIcon::Warning, MsgButtons::Ok);
        callbacks.output(text.c_str());
        countOneError(record);
        break;
    }
    case ToolFamily::Assembler:
    case ToolFamily::Linker:  // as if the entry had raised
    case ToolFamily::XtensaLinker:
        reportRaised(call, context, record);
        break;
    }
}

// The call with the family's reports of a run that did not return.
toolhost::CallResult callAndReport(const ToolCall& call, const BuildContext& context,
                                   const std::vector<std::string>& args, DllEntryArgs& record) {
    ToolCallbacks callbacks(call.family, context);
    const toolhost::CallResult r =
        toolhost::runTool(call.folder, call.file, call.entry.c_str(), args, record, &callbacks);
    switch (r.status) {
    case toolhost::CallStatus::Returned:
        break;
    case toolhost::CallStatus::LibraryNotLoaded:
        reportLoadFailure(call, context, r.library, record, callbacks);
        break;
    case toolhost::CallStatus::EntryNotFound:
        reportEntryMissing(call, context, r.library, record, callbacks);
        break;
    case toolhost::CallStatus::EntryRaised:
        reportRaised(call, context, record);
        break;
    }
    return r;
}

// What a tool's exit code says, as the tools define the codes.
struct ExitCodeMeaning {
    int code;
    const char* text;
};
constexpr ExitCodeMeaning kExitCodeMeanings[] = {
    {toolhost::kExitErrors, "the run ended with errors"},
    {toolhost::kExitUsage, "the command line was refused"},
    {toolhost::kExitFatal, "a fatal error ended the run"},
};
constexpr const char* kOtherExitCode = "the run failed";
constexpr const char* kCountedAsError = "; counted as one error.\n";

std::string toolName(const std::vector<std::string>& args) {
    if (args.empty()) return {};
    const std::string& program = args.front();
    const std::size_t slash = program.find_last_of('/');
    return slash == std::string::npos ? program : program.substr(slash + 1);
}

bool stopped(const BuildContext& context) { return context.stopBuild.load(std::memory_order_relaxed) != 0; }

// lstat looks at a symbolic link itself, so a link whose target is missing still counts as an
// existing file.
bool fileExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

bool CallToolLibrary(const ToolCall& call, const BuildContext& context, const std::vector<std::string>& args,
                     DllEntryArgs& record) {
    return callAndReport(call, context, args, record).succeeded();
}

std::string ToolFailedText(const std::string& tool, int code) {
    const char* meaning = kOtherExitCode;
    for (const ExitCodeMeaning& m : kExitCodeMeanings)
        if (m.code == code) meaning = m.text;
    return tool + ": " + meaning + " (exit code " + std::to_string(code) + ")" + kCountedAsError;
}

std::string OutputNotWrittenText(const std::string& tool, const std::string& output) {
    return output + ": not written by " + tool + kCountedAsError;
}

std::string OutputNotRemovedText(const std::string& output, const std::string& reason) {
    return output + ": the earlier build's file cannot be removed (" + reason + "); the tool did not run.\n";
}

// True only when the tool returned with the success code and each output was written by this run,
// or when a stopped run had itself succeeded. Outputs are dealt with before the call, because
// afterwards the presence of a removed file is the proof that the tool wrote it.
bool RunBuildTool(const ToolCall& call, const BuildContext& context, const BuildJob& job, DllEntryArgs& record) {
    const std::vector<std::string>& args = job.command;
    const std::string tool = toolName(args);
    // An earlier output the tool writes as it stands (a link, a read-only file it refuses, a file
    // with other names) stays; the run must change it to count as having written it.
    std::vector<std::pair<std::string, std::optional<FileStamp>>> kept;
    for (const std::string& output : job.outputs) {
        if (platform::keptByTheWriter(output)) {
            kept.emplace_back(output, StampOf(output));
            // The record goes before the run, so that a failed or stopped run leaves none behind
            // for the file that stays.
            RemoveBuildRecord(output);
            continue;
        }
        // An output that does not exist yet, as in a first build, is no failure. Any other error
        // ends the job before the tool runs, with the outputs earlier in the list already removed.
        if (std::remove(output.c_str()) != 0 && errno != ENOENT) {
            // Turned into text at once, since later calls may change errno.
            const std::string reason = std::strerror(errno);
            context.output.OutputBuild(OutputNotRemovedText(output, reason));
            countOneError(record);
            return false;
        }
        RemoveBuildRecord(output);
    }
    // Taken before the run: an input changed while the tool reads it is not the one recorded.
    const std::optional<std::vector<FileStamp>> inputs = StampInputs(job);
    const toolhost::CallResult r = callAndReport(call, context, args, record);
    // A call that did not return has been reported by callAndReport already. A stopped run is not
    // judged by its exit code or outputs here, and it gets no build record even if it succeeded.
    if (r.status != toolhost::CallStatus::Returned || stopped(context)) return r.succeeded();
    const bool counted = record.errors && *record.errors > 0;
    if (r.code != toolhost::kExitOk) {
        // A tool that counted its own errors gets no further line, and its count stays:
        // countOneError would turn a 5 into a 1.
        if (!counted) {
            context.output.OutputBuild(ToolFailedText(tool, r.code));
            countOneError(record);
        }
        return false;
    }
    // Only kept outputs need their stamps compared, before against after. For the others the
    // answer is false, because they were removed before the run and their existence is enough.
    const auto unchanged = [&kept](const std::string& output) {
        for (const auto& [path, before] : kept)
            if (path == output) return StampOf(output) == before;
        return false;
    };
    // Success by exit code is not enough: the first output that is absent or untouched fails the
    // run, and nothing is recorded for the job.
    for (const std::string& output : job.outputs) {
        if (!fileExists(output) || unchanged(output)) {
            context.output.OutputBuild(OutputNotWrittenText(tool, output));
            countOneError(record);
            return false;
        }
    }
    // Only a run that succeeded is recorded. An output whose record cannot be
    // written is made again at the next build; the Build pane says why.
    if (!job.outputs.empty() && inputs) {
        if (const std::optional<std::string> failed = WriteBuildRecord(job, *inputs))
            context.output.OutputBuild(RecordNotWrittenText(job.outputs.front(), *failed));
    }
    // Reached as well when the inputs could not be stamped or the record was not written: the
    // record does not decide the result of the run.
    return true;
}

}  // namespace nwb
