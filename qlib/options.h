// The librarian's command line: option flags, the library and the members.
#pragma once
#include <string>
#include <vector>

namespace qlib {

constexpr unsigned kOptQuiet = 0x01;
constexpr unsigned kOptAdd = 0x02;
constexpr unsigned kOptDelete = 0x04;
constexpr unsigned kOptReplace = 0x08;
constexpr unsigned kOptExtract = 0x10;
constexpr unsigned kOptList = 0x20;
constexpr unsigned kOptSymbols = 0x40;

// The longest member name an archive header holds.
constexpr std::size_t kMemberNameLimit = 16;

struct CommandMember {
    std::string name;  // file name and extension, cut to the header's 16 characters
    std::string path;  // the argument as given
};

struct CommandLine {
    unsigned flags = 0;
    std::string libraryPath;  // as given
    std::string libraryName;  // file name and extension, for messages
    std::vector<CommandMember> members;
};

enum class ParseOutcome {
    Ok,
    Usage,       // -? asked for the usage line
    UsageError,  // `message` says what was wrong
};

struct ParseResult {
    ParseOutcome outcome = ParseOutcome::Ok;
    std::string message;
};

// File name and extension of a path.
std::string fileNameOf(const std::string& path);

ParseResult parseOptions(int argc, const char* const* argv, CommandLine& out);

}  // namespace qlib
