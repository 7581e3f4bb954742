#include "ide/build/build_record.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/outfile.h"
#include "platform/regular_file.h"

namespace nwb {
namespace {

constexpr std::string_view kHeader = "nwb build record 1\n";
// A command of the tools' own lengths fits many times over; a longer file is no record.
constexpr std::uint64_t kMaxRecordBytes = 1u << 20;
constexpr const char* kRecordTempPattern = "nvrXXXXXX";

// What the run left at the output's path: size, then time to the nanosecond.
struct Stamp {
    std::int64_t size = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    bool operator==(const Stamp&) const = default;
};

std::optional<Stamp> StampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Stamp{static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                 static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

// Every argument is kept as its length and its bytes, so no byte of it needs quoting.
std::string RecordText(const Stamp& stamp, const std::vector<std::string>& command) {
    std::string text(kHeader);
    text += std::to_string(stamp.size) + " " + std::to_string(stamp.seconds) + " " +
            std::to_string(stamp.nanoseconds) + "\n" + std::to_string(command.size()) + "\n";
    for (const std::string& arg : command) {
        text += std::to_string(arg.size());
        text += ' ';
        text += arg;
        text += '\n';
    }
    return text;
}

// A reader over the record's text; any slip leaves it failed.
class Reader {
public:
    explicit Reader(std::string_view text) : rest_(text) {}
    bool failed() const { return failed_; }
    bool atEnd() const { return rest_.empty(); }

    bool Literal(std::string_view literal) {
        if (failed_ || rest_.substr(0, literal.size()) != literal) return Fail();
        rest_.remove_prefix(literal.size());
        return true;
    }
    // A decimal number ended by `end`.
    std::int64_t Number(char end) {
        std::int64_t value = 0;
        if (failed_) return 0;
        const auto [ptr, ec] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
        if (ec != std::errc() || ptr == rest_.data() || ptr == rest_.data() + rest_.size() || *ptr != end ||
            value < 0)
            return Fail(), 0;
        rest_.remove_prefix(static_cast<std::size_t>(ptr - rest_.data()) + 1);
        return value;
    }
    std::string Bytes(std::int64_t count) {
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

}  // namespace

std::string BuildRecordPath(const std::string& output) { return output + kBuildRecordExtension; }

BuildRecordState CheckBuildRecord(const std::string& output, const std::vector<std::string>& command) {
    const std::optional<Stamp> now = StampOf(output);
    if (!now) return BuildRecordState::Missing;
    std::string text;
    switch (platform::ReadRegularFile(BuildRecordPath(output), text, kMaxRecordBytes)) {
    case platform::InputError::None:
        break;
    case platform::InputError::Open:
        return BuildRecordState::Missing;
    default:
        return BuildRecordState::Damaged;
    }
    Reader in(text);
    in.Literal(kHeader);
    Stamp recorded;
    recorded.size = in.Number(' ');
    recorded.seconds = in.Number(' ');
    recorded.nanoseconds = in.Number('\n');
    const std::int64_t count = in.Number('\n');
    std::vector<std::string> made;
    for (std::int64_t i = 0; i < count && !in.failed(); ++i) made.push_back(in.Bytes(in.Number(' ')));
    if (in.failed() || !in.atEnd()) return BuildRecordState::Damaged;
    if (recorded != *now) return BuildRecordState::OtherOutput;
    return made == command ? BuildRecordState::Current : BuildRecordState::OtherCommand;
}

bool WriteBuildRecord(const std::string& output, const std::vector<std::string>& command) {
    const std::optional<Stamp> stamp = StampOf(output);
    if (!stamp) return false;
    platform::OutputFile file;
    // The record is the output's, not what a link at its path points to.
    if (file.open(BuildRecordPath(output), true, kRecordTempPattern, platform::OutputLinks::Replace,
                  platform::OutputSpecial::Refuse) != platform::OutputError::None)
        return false;
    if (!file.write(RecordText(*stamp, command))) return false;
    platform::OutputFile* files[] = {&file};
    return platform::commitOutputs(files, 1) == platform::OutputError::None;
}

void RemoveBuildRecord(const std::string& output) { std::remove(BuildRecordPath(output).c_str()); }

}  // namespace nwb
