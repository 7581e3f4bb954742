// The linker command file of one link: the whole link job in the linker's
// command language, each line echoed to the Tool pane as it is written.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ide/build/build_context.h"
#include "ide/build/linker_driver.h"
#include "ide/settings/linker_page_rules.h"

namespace nwb {

// Where a line's fields come from, as the user knows them.
inline constexpr const char* kFieldProjectFolder = "Project folder";
inline constexpr const char* kFieldProjectName = "Project name";
inline constexpr const char* kFieldProjectFiles = "Project files";
inline constexpr const char* kFieldModules = kLnkModulesField;
inline constexpr const char* kFieldApplicationLibraries = "Application libraries";

// The message of a refused line: "<field>: " kRefusedLineText <the character> kRefusedLineTail.
inline constexpr const char* kRefusedLineText = "the link command file cannot carry ";
inline constexpr const char* kRefusedLineTail = "; the linker did not run.";

struct CommandLine {
    std::string text;  // with its "\n"
    // The setting the line's fields come from.
    const char* field = nullptr;
    // A character the line cannot carry: a line end (or a NUL) in any field would break
    // the line apart, a double quote in a file name would end it early, a ';' in a
    // directive's names would start a comment; written, each would read as other commands.
    // The linker reads no other control character and no DEL anywhere, and the grave
    // accent only inside a quoted file name.
    std::optional<char> refused;
    bool unsafe() const { return refused.has_value(); }
};

// One input file of the link and the setting it comes from.
struct LinkInput {
    const char* field;
    std::string path;
};

// The objects and libraries the link reads, in its order: each project source as its object,
// the project's objects and libraries, the library list, the application libraries.
std::vector<LinkInput> LinkInputs(const LinkerSettings& settings, const LinkJob& job);

// The output name the link is given: "<folder><project>", the load files named from it.
std::string OutputBase(const LinkJob& job);
// The map the link writes while the map switch is on: "<folder><project>.map".
std::string MapFilePath(const LinkJob& job);
// The symbol file a hex link with debug information writes: the output name with ".sym".
std::string SymbolFilePath(const LinkJob& job);

// The lines, in the order the linker reads them.
std::vector<CommandLine> CommandFileLines(const LinkerSettings& settings, const LinkJob& job);

enum class CommandFileStatus {
    Written,
    NotCreated,  // the file (or its temporary beside it) cannot be made
    WriteFailed,
    Refused,  // a line cannot be carried: nothing was created
};

struct CommandFileResult {
    CommandFileStatus status = CommandFileStatus::Written;
    std::string reason;                    // why NotCreated or WriteFailed, in the system's words
    const CommandLine* refused = nullptr;  // Refused: the first line that cannot be carried
};

// Writes the lines to `path` under a temporary name beside it and puts the
// file in place only when every line is written, so a failed write leaves
// no partial file (a device at the path is written into). Lines that cannot
// be carried are refused before anything is made or echoed.
CommandFileResult WriteCommandFile(const std::string& path, const std::vector<CommandLine>& lines, BuildOutput& output);

// The message of a refused line: the setting and the character.
std::string RefusedLineText(const CommandLine& line);

}  // namespace nwb
