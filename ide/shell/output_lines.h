// Reading the output panes' lines: where a Build or Find line points to, and
// the Raw Command console's input and answer.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nwb {

struct SourceLocation {
    std::string file;
    int line0;  // 0-based; negative when the line had a mark but no number
};

// A Build line: the mark is the first ": line " followed by a number (the file
// is the text before it, colons kept); without one, the first "line" (the file
// is the text before it up to its last colon). Nothing without a mark.
std::optional<SourceLocation> ParseBuildLine(const std::string& line);
// A file name as a Find line shows it: one line of valid UTF-8 whatever bytes
// the name holds. A backslash is doubled; a line feed, carriage return and tab
// are written "\n", "\r" and "\t"; any other control byte, and every byte
// that is not part of a valid UTF-8 sequence, as "\x" and two hex digits.
std::string FindLinePath(std::string_view path);
// A Find line: the first "(" followed by digits and "):"; the file is the text
// before it, read back from its shown form.
std::optional<SourceLocation> ParseFindLine(const std::string& line);

inline constexpr const char* kRawPrompt = "Tx>";
inline constexpr const char* kRawReply = "Rx>";
inline constexpr const char* kRawUsage = "Invalid Cmd. Usage: xx xx xx ..., Where x is a hex digit.";

// The command bytes of an entered line (prompt included), or nothing when the
// line is not at least two hex bytes each followed by one separator character.
std::optional<std::vector<uint8_t>> ParseRawCommand(const std::string& line);

// Sends command bytes, answers the reply bytes; throws NrErrorHandling when the
// exchange fails or there is no connection.
using RawCommandSender = std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)>;

// The reply text of an entered line: the usage text when invalid, the error's
// text when the exchange fails, otherwise each reply byte as two hex digits and a blank.
std::string ProcessCommandLine(const std::string& line, const RawCommandSender& send);

// What Enter adds to the console after the entered line: "Rx>" reply "\n" "Tx>",
// or only "Tx>" when the line is only the prompt.
std::string RawCommandAnswer(const std::string& entered, const RawCommandSender& send);

}  // namespace nwb
