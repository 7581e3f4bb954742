/*
 * Turns project settings and file names into the paths, lists and build steps the drivers work
 * from. The path helpers compose: a relative path is joined to its folder, and the join supplies
 * the slash. The extension tests compare without regard to case, and the C test among them decides
 * in the step choice whether the assembler reads the source or the compiler's output, which in
 * turn decides whether the source's includes count as inputs.
 */
#include "ide/build/build_paths.h"
#include "ide/project/project.h"
#include "ide/project/project_paths.h"
#include "ide/project/text_lines.h"

#include <cctype>
#include <initializer_list>

namespace nwb {

std::string WithTrailingSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string JoinPath(const std::string& folder, const std::string& file) {
    if (folder.empty()) return file;
    return WithTrailingSlash(folder) + file;
}

std::string InFolder(const std::string& path, const std::string& folder) {
    if (path.empty() || path.front() == '/') return path;
    return JoinPath(folder, path);
}

std::vector<std::string> SplitList(std::string_view text) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    // The `<=` lets the last entry end the loop: for "a, ,b" the starts are 0, 2 and 4, the blank
    // entry is dropped, and start = 6 passes the size of 5.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view entry = text.substr(start, end - start);
        while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t')) entry.remove_prefix(1);
        while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.remove_suffix(1);
        if (!entry.empty()) entries.emplace_back(entry);
        start = end + 1;
    }
    return entries;
}

namespace {
bool anyOf(std::string_view ext, std::initializer_list<std::string_view> list) {
    for (std::string_view e : list)
        if (EqualNoCase(ext, e)) return true;
    return false;
}
}  // namespace

bool IsSourceExtension(std::string_view ext) { return !ext.empty() && ppath::IsBuiltSource(ext); }
bool IsCSourceExtension(std::string_view ext) { return anyOf(ext, {".c", ".cpp", ".cxx"}); }
bool IsObjectExtension(std::string_view ext) { return anyOf(ext, {".o", ".obj"}); }

SourceSteps StepsOf(const std::string& path, const std::string& baseName, const std::string& projectFolder,
                    bool alwaysCallC) {
    SourceSteps steps;
    const bool isC = IsCSourceExtension(NrProject::PathExtension(path));
    steps.compile = isC || alwaysCallC;
    steps.assemble = !alwaysCallC;
    steps.fromCompiler = isC;
    // The folder is prepended as it stands, so it must already end in '/'. The field is filled
    // even when `assemble` is false.
    steps.assemblerInput = isC ? projectFolder + baseName + kCompilerOutputExtension : path;
    return steps;
}

// The result refers to the static empty list or to the caller's own `includes`, so that vector
// must outlive its use.
const std::vector<std::string>& AssemblerIncludes(const SourceSteps& steps, const std::vector<std::string>& includes) {
    static const std::vector<std::string> kNone;
    return steps.fromCompiler ? kNone : includes;
}

}  // namespace nwb
