// Command-line parsing: only the second character of an option counts, and
// every option may be given once.
#include "qlib/options.h"

#include <cctype>

#include "qlib/failure.h"

namespace qlib {

namespace {

// Each known letter maps to one non-zero bit, which leaves 0 free to mean an unknown option.
// Upper-case letters are unknown too.
unsigned optionBit(char c) {
    switch (c) {
        case 'q': return kOptQuiet;
        case 'a': return kOptAdd;
        case 'd': return kOptDelete;
        case 'r': return kOptReplace;
        case 'x': return kOptExtract;
        case 't': return kOptList;
        case 's': return kOptSymbols;
        default: return 0;
    }
}

ParseResult usageError(std::string message) {
    return ParseResult{ParseOutcome::UsageError, std::move(message)};
}

}  // namespace

// "lib/a.obj" gives "a.obj". A path without a slash comes back whole, and one that ends in a slash
// gives an empty name.
std::string fileNameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Stops at the first error or at -?, so `out` is complete only when the outcome is Ok.
ParseResult parseOptions(int argc, const char* const* argv, CommandLine& out) {
    out = CommandLine{};
    bool haveLibrary = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!arg.empty() && arg[0] == '-') {
            // A lone "-" yields a null character here, which no option matches, and is reported as
            // an invalid option shown as a blank.
            const char c = arg.size() > 1 ? arg[1] : '\0';
            if (c == '?') {
                return ParseResult{ParseOutcome::Usage, {}};
            }
            const unsigned bit = optionBit(c);
            if (bit == 0) {
                const unsigned char u = static_cast<unsigned char>(c);
                // Control characters and bytes of 0x80 and up are shown as a blank, as a single
                // byte of a UTF-8 sequence is not readable text.
                const bool shown = u < 0x80 && (std::isalnum(u) || std::ispunct(u) || std::isblank(u));
                return usageError(formatMessage("Invalid option '%c'", shown ? c : ' '));
            }
            if (out.flags & bit) {
                return usageError(formatMessage("Option '%c' repeated.", c));
            }
            // The two options exclude each other in either order, hence two tests; the message
            // names the one that came second.
            if (bit == kOptSymbols && (out.flags & kOptList)) {
                return usageError(formatMessage("Option '%c' invalid with option 't'.", c));
            }
            if (bit == kOptList && (out.flags & kOptSymbols)) {
                return usageError(formatMessage("Option '%c' invalid with option 's'.", c));
            }
            out.flags |= bit;
            continue;
        }
        // The first argument that is not an option is the library and the later ones are members,
        // wherever options stand between them.
        if (!haveLibrary) {
            out.libraryPath = arg;
            out.libraryName = fileNameOf(arg);
            haveLibrary = true;
        } else {
            // Stored under the name the header can hold, so that later
            // commands naming the same file find the member again.
            out.members.push_back(CommandMember{fileNameOf(arg).substr(0, kMemberNameLimit), arg});
        }
    }
    if (!haveLibrary) {
        return usageError("No source file specified.");
    }
    return ParseResult{};
}

}  // namespace qlib
