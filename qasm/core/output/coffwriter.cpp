// Writing the relocatable object file, and the entry that chooses between
// the object and the load files.
#include <filesystem>
#include <system_error>

#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/macros/macros.h"
#include "qasm/core/object/omfstate.h"
#include "qasm/core/output/outfile.h"
#include "qasm/core/output/output.h"
#include "qasm/core/target/target.h"

void omfWriteCoffFile(const OmfSettings& settings, const std::string& objectName) {
    OmfObject object;
    // The output file is opened only after the build succeeds, so a failed build leaves before any
    // file is touched.
    if (!omfBuildObject(settings, object)) return;
    OmfOutputFile file(objectName.empty() ? omfDerivedName(settings.sourcePath, ".o") : objectName, true);
    omfEncodeObject(object, [&file](const std::uint8_t* data, std::size_t length) { file.write(data, length); });
    file.commit();
}

const char* omfMainSourcePath() {
    // Follows `prev` to the outermost source, so the result is the same while an include file is
    // being read. Without a source it is an empty string.
    const SourceRecord* s = g_asm.source;
    while (s && s->prev) s = s->prev;
    return s && s->path ? s->path : "";
}

bool omfNamesSourceFile(const std::string& path) {
    // The comparison is by file, not by spelling, so two paths to one file match. A path that
    // cannot be examined sets `ec` and leaves the answer to macroIncludedFile.
    std::error_code ec;
    return (std::filesystem::equivalent(path, omfMainSourcePath(), ec) && !ec) || macroIncludedFile(path);
}

void omfWriteOutput(const char* sourcePath, const char* objectName) {
    OmfSettings settings{asmProcessorId(), asmHeaderFlags(), omfTimeStamp(), sourcePath ? sourcePath : ""};
    // A null name becomes empty, which makes omfWriteCoffFile derive one from the source path.
    const std::string name = objectName ? objectName : "";
    if (asmOpt(kOptAbsolute))
        omfWriteAbsoluteFiles(settings, name, asmOpt(kOptDebugSym));
    else
        omfWriteCoffFile(settings, name);
}
