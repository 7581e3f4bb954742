// The linker command file of one link: the whole link job in the linker's
// command language, each line echoed to the Tool pane as it is written.
#pragma once
#include <string>
#include <vector>

#include "ide/build/build_context.h"
#include "ide/build/linker_driver.h"

namespace nwb {

struct CommandLine {
    std::string text;  // with its "\n"
    // A field would break the line apart (a line end) or end a quoted file
    // name early (a double quote): written, it would read as other commands.
    bool unsafe = false;
};

// The lines, in the order the linker reads them.
std::vector<CommandLine> CommandFileLines(const LinkerSettings& settings, const LinkJob& job);

enum class CommandFileStatus { Written, NotCreated, WriteFailed };

// Creates (or empties) `path` and writes the lines. A line that cannot be
// written, or an unsafe one, ends the writing: what is written stays.
CommandFileStatus WriteCommandFile(const std::string& path, const std::vector<CommandLine>& lines, BuildOutput& output);

}  // namespace nwb
