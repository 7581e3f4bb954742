/*
 * Writes and checks a text record that tells whether a build output still matches the run that
 * made it. A run's inputs are stamped first, and after the run those stamps go with fresh stamps
 * of the outputs, the command and the given items into one text beside the first output. A check
 * parses that text in the same order and compares it with the job and with the files as they are
 * now. Writer and reader share no format description, so a change to one needs the same change in
 * the other.
 */
#include "ide/build/build_record.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/outfile.h"
#include "platform/regular_file.h"

namespace nwb {
namespace {

// The whole line is compared, number included, so a record under any other header reads as Damaged
// and its output is not taken as current.
constexpr std::string_view kHeader = "nwb build record 3\n";
// A command of the tools' own lengths fits many times over; a longer file is no record.
constexpr std::uint64_t kMaxRecordBytes = 1u << 20;
constexpr const char* kRecordTempPattern = "nvrXXXXXX";

// The argument "val.o" becomes "5 val.o" and a line end. Because the reader goes by the count, a
// blank or line end inside the bytes does no harm.
void AppendSized(std::string& text, const std::string& bytes) {
    text += std::to_string(bytes.size());
    text += ' ';
    text += bytes;
    text += '\n';
}

// Files as their path and stamp; every path and argument is kept as its
// length and its bytes, so no byte of it needs quoting.
void AppendFiles(std::string& text, const std::vector<std::string>& paths, const std::vector<FileStamp>& stamps) {
    text += std::to_string(paths.size()) + "\n";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        AppendSized(text, paths[i]);
        // There must be a stamp for each path: StampsOf gives the outputs one apiece, and
        // WriteBuildRecord compares the counts for the inputs.
        const FileStamp& s = stamps[i];
        text += std::to_string(s.size) + " " + std::to_string(s.seconds) + " " + std::to_string(s.nanoseconds) + " " +
                std::to_string(s.changeSeconds) + " " + std::to_string(s.changeNanoseconds) + " " +
                std::to_string(s.fileNumber) + "\n";
    }
}

std::string RecordText(const BuildJob& job, const std::vector<FileStamp>& outputs,
                       const std::vector<FileStamp>& inputs) {
    // The order is header, outputs, inputs, command, given, each list led by its count;
    // CheckBuildRecord reads them back in just this order.
    std::string text(kHeader);
    AppendFiles(text, job.outputs, outputs);
    AppendFiles(text, job.inputs, inputs);
    text += std::to_string(job.command.size()) + "\n";
    for (const std::string& arg : job.command) AppendSized(text, arg);
    text += std::to_string(job.given.size()) + "\n";
    for (const std::string& item : job.given) AppendSized(text, item);
    return text;
}

// A reader over the record's text; any slip leaves it failed.
class Reader {
public:
    explicit Reader(std::string_view text) : rest_(text) {}
    bool failed() const { return failed_; }
    bool atEnd() const { return rest_.empty(); }

    bool Literal(std::string_view literal) {
        // substr cuts the length to what is left, so a text shorter than the literal compares
        // unequal and fails instead of reading past the end.
        if (failed_ || rest_.substr(0, literal.size()) != literal) return Fail();
        rest_.remove_prefix(literal.size());
        return true;
    }
    // A decimal number ended by `end`.
    std::int64_t Number(char end) {
        std::int64_t value = 0;
        if (failed_) return 0;
        const auto [ptr, ec] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
        // The end of the text is ruled out before `*ptr` is read, so a number cut off at the end
        // fails. A value too large for 64 bits fails through `ec`, and a minus sign, which
        // from_chars accepts, through the test for negatives.
        if (ec != std::errc() || ptr == rest_.data() || ptr == rest_.data() + rest_.size() || *ptr != end ||
            value < 0)
            return Fail(), 0;
        rest_.remove_prefix(static_cast<std::size_t>(ptr - rest_.data()) + 1);
        return value;
    }
    std::string Bytes(std::int64_t count) {
        // `>=` keeps room for the line end after the bytes: a count of 5 needs at least 6
        // characters left. A failed Number hands in 0, and `failed_` then stops the read here.
        if (failed_ || static_cast<std::uint64_t>(count) >= rest_.size()) return Fail(), std::string();
        std::string bytes(rest_.substr(0, static_cast<std::size_t>(count)));
        rest_.remove_prefix(static_cast<std::size_t>(count));
        Literal("\n");
        return bytes;
    }

private:
    bool Fail() {
        failed_ = true;
        return false;
    }
    std::string_view rest_;
    bool failed_ = false;
};

// Files as the record names them, in order.
struct RecordedFiles {
    std::vector<std::string> paths;
    std::vector<FileStamp> stamps;
};

RecordedFiles ReadFiles(Reader& in) {
    RecordedFiles files;
    const std::int64_t count = in.Number('\n');
    // The count comes from the file, so nothing is reserved by it; a count larger than the real
    // list ends at the first failed read.
    for (std::int64_t i = 0; i < count && !in.failed(); ++i) {
        files.paths.push_back(in.Bytes(in.Number(' ')));
        FileStamp stamp;
        stamp.size = in.Number(' ');
        stamp.seconds = in.Number(' ');
        stamp.nanoseconds = in.Number(' ');
        stamp.changeSeconds = in.Number(' ');
        stamp.changeNanoseconds = in.Number(' ');
        stamp.fileNumber = in.Number('\n');
        files.stamps.push_back(stamp);
    }
    return files;
}

// The stamps of `paths` now; none when one has none.
std::optional<std::vector<FileStamp>> StampsOf(const std::vector<std::string>& paths) {
    std::vector<FileStamp> stamps;
    stamps.reserve(paths.size());
    for (const std::string& path : paths) {
        const std::optional<FileStamp> stamp = StampOf(path);
        if (!stamp) return std::nullopt;
        stamps.push_back(*stamp);
    }
    return stamps;
}

// Why an output has no stamp: it is missing, or it is there but no regular file.
std::string unstampedOutputText(const std::vector<std::string>& outputs) {
    for (const std::string& path : outputs) {
        // The files are looked at again here, after StampsOf gave up, so the loop can find them
        // all regular by now; the general text below covers that.
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return path + " is missing";
        if (!S_ISREG(st.st_mode)) return path + " is no regular file";
    }
    return "an output is no regular file";
}

}  // namespace

namespace {

// The stamp of input `i` of `job` now; none when a required input has none.
std::optional<FileStamp> InputStampOf(const BuildJob& job, std::size_t i) {
    std::optional<FileStamp> stamp = StampOf(job.inputs[i]);
    // With inputs {val.c, a.h, b.h} and includesFrom = 1, a missing a.h gets kAbsent while a
    // missing val.c leaves no stamp. The default kNoIncludes is the largest index value, so no
    // input reaches it.
    if (!stamp && i >= job.includesFrom) stamp = kAbsent;
    return stamp;
}

}  // namespace

std::optional<std::vector<FileStamp>> StampInputs(const BuildJob& job) {
    std::vector<FileStamp> stamps;
    stamps.reserve(job.inputs.size());
    for (std::size_t i = 0; i < job.inputs.size(); ++i) {
        const std::optional<FileStamp> stamp = InputStampOf(job, i);
        if (!stamp) return std::nullopt;
        stamps.push_back(*stamp);
    }
    return stamps;
}

std::string BuildRecordPath(const std::string& output) { return output + kBuildRecordExtension; }

BuildRecordState CheckBuildRecord(const BuildJob& job) {
    // Also keeps `front()` below from being called on an empty list.
    if (job.outputs.empty()) return BuildRecordState::Missing;
    const std::optional<std::vector<FileStamp>> outputs = StampsOf(job.outputs);
    if (!outputs) return BuildRecordState::Missing;
    std::string text;
    switch (platform::ReadRegularFile(BuildRecordPath(job.outputs.front()), text, kMaxRecordBytes)) {
    case platform::InputError::None:
        break;
    // A record that cannot be opened counts as not there; other read errors, such as a file over
    // the size limit, count as Damaged.
    case platform::InputError::Open:
        return BuildRecordState::Missing;
    default:
        return BuildRecordState::Damaged;
    }
    Reader in(text);
    // The results of these reads go unchecked because a failure sticks: later reads return 0 or
    // empty strings, the loops stop, and one test after the last list catches it.
    in.Literal(kHeader);
    const RecordedFiles made = ReadFiles(in);
    const RecordedFiles read = ReadFiles(in);
    const std::int64_t count = in.Number('\n');
    std::vector<std::string> command;
    for (std::int64_t i = 0; i < count && !in.failed(); ++i) command.push_back(in.Bytes(in.Number(' ')));
    std::vector<std::string> given;
    const std::int64_t items = in.failed() ? 0 : in.Number('\n');
    for (std::int64_t i = 0; i < items && !in.failed(); ++i) given.push_back(in.Bytes(in.Number(' ')));
    // Text left over after the last list makes the record Damaged too, even when all before it was
    // well formed.
    if (in.failed() || !in.atEnd()) return BuildRecordState::Damaged;
    // The lists are compared in order, so the same includes in another order give OtherCommand.
    // Equal input paths also make index `i` below valid for both the job and the recorded stamps.
    if (command != job.command || given != job.given || made.paths != job.outputs || read.paths != job.inputs)
        return BuildRecordState::OtherCommand;
    for (std::size_t i = 0; i < read.paths.size(); ++i) {
        const std::optional<FileStamp> now = InputStampOf(job, i);
        // An include recorded as absent matches while it is still absent, and gives OtherInput
        // once a file appears there.
        if (!now || *now != read.stamps[i]) return BuildRecordState::OtherInput;
    }
    return made.stamps == *outputs ? BuildRecordState::Current : BuildRecordState::OtherOutput;
}

std::optional<std::string> WriteBuildRecord(const BuildJob& job, const std::vector<FileStamp>& inputs) {
    // A different number of stamps would make AppendFiles pair paths with the wrong stamps or read
    // past the end.
    if (job.outputs.empty() || inputs.size() != job.inputs.size()) return std::string("no run to record");
    // Outputs are stamped here, so the call belongs after the tool has finished writing them; the
    // inputs' stamps come from before the run.
    const std::optional<std::vector<FileStamp>> outputs = StampsOf(job.outputs);
    if (!outputs) return unstampedOutputText(job.outputs);
    platform::OutputFile file;
    // The record is the output's, not what a link at its path points to.
    if (file.open(BuildRecordPath(job.outputs.front()), true, kRecordTempPattern, platform::OutputLinks::Replace,
                  platform::OutputSpecial::Refuse) != platform::OutputError::None)
        return file.failureText();
    if (!file.write(RecordText(job, *outputs, inputs))) return file.failureText();
    platform::OutputFile* files[] = {&file};
    // Only the commit puts the new text at the record's path; a failed open or write returns
    // before it.
    if (platform::commitOutputs(files, 1) != platform::OutputError::None) return file.failureText();
    return std::nullopt;
}

std::string RecordNotWrittenText(const std::string& output, const std::string& reason) {
    return BuildRecordPath(output) + ": the build record cannot be written (" + reason + "); " + output +
           " will be made again at the next build.\n";
}

// Only a file: a folder of the user's at the record's path is not removed.
void RemoveBuildRecord(const std::string& output) { ::unlink(BuildRecordPath(output).c_str()); }

}  // namespace nwb
