// Path and list helpers the drivers share.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace nwb {

// `folder` with one '/' at its end (an empty folder stays empty).
std::string WithTrailingSlash(std::string folder);
std::string JoinPath(const std::string& folder, const std::string& file);
// A stored path as the tools in the project folder find it: a relative one lies in that folder.
std::string InFolder(const std::string& path, const std::string& folder);
// Entries separated by commas, each trimmed of blanks and tabs, empty entries dropped.
std::vector<std::string> SplitList(std::string_view text);

// ".s", ".asm", ".c", ".cpp", ".cxx": sources the build compiles or assembles.
bool IsSourceExtension(std::string_view ext);
// ".c", ".cpp", ".cxx": sources that go through the C compiler.
bool IsCSourceExtension(std::string_view ext);
// The C compiler's output beside the project: "<folder><base>.s", which the build then assembles.
inline constexpr const char* kCompilerOutputExtension = ".s";

// ".o", ".obj": objects the project holds as they are.
bool IsObjectExtension(std::string_view ext);

// What a build runs for a source file: the C compiler for a C source (for
// every source when the target always calls it), then, unless the target
// always calls the compiler, the assembler on the source itself or on the
// compiler's output. The build threads and the build records' test both
// take it from here, so the test asks about the runs the build makes.
struct SourceSteps {
    bool compile = false;
    bool assemble = false;
    bool fromCompiler = false;  // the assembler's input is the compiler's output
    std::string assemblerInput;
};
SourceSteps StepsOf(const std::string& path, const std::string& baseName, const std::string& projectFolder,
                    bool alwaysCallC);
// The files the assembly of a source reads besides its input: the source's
// includes; none for the compiler's output, whose compile read them.
const std::vector<std::string>& AssemblerIncludes(const SourceSteps& steps, const std::vector<std::string>& includes);

}  // namespace nwb
