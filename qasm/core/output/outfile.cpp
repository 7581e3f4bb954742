/*
 * Puts one assembler output behind calls that turn each failure into a fatal error. A caller
 * constructs the object, writes, calls finish and then commits, and commit is just commitAll with
 * an array of one. Files that belong together go through commitAll in one call.
 */
#include "qasm/core/output/outfile.h"

#include <algorithm>
#include <vector>

#include "qasm/core/diag/diag.h"
#include "qasm/core/output/output.h"
#include "qasm/core/state/runservices.h"

OmfOutputFile::OmfOutputFile(std::string finalName, bool binary) : finalName_(std::move(finalName)) {
    // Never over a source of the run, nor over another output of it.
    if (omfNamesSourceFile(finalName_) || !asmClaimOutput(finalName_.c_str()))
        asmFatal(kFatalErrorOpeningObjectFile, finalName_);
    // Opened only after the name has been claimed, so a refused name creates no file.
    if (file_.open(finalName_, binary) != platform::OutputError::None)
        asmFatal(kFatalErrorOpeningObjectFile, finalName_);
}

OmfOutputFile::~OmfOutputFile() = default;

void OmfOutputFile::write(const void* data, std::size_t length) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (length > 0) {
        // 70000 bytes go out as 65535 and then 4465; a length of zero writes nothing.
        const std::size_t piece = std::min<std::size_t>(length, 65535);
        if (!file_.stream() || std::fwrite(p, 1, piece, file_.stream()) != piece)
            asmFatal(kFatalErrorWritingObjectFile);
        p += piece;
        length -= piece;
    }
}

void OmfOutputFile::finish() {
    if (!file_.finish()) asmFatal(kFatalErrorWritingObjectFile);
}

void OmfOutputFile::commit() {
    OmfOutputFile* const self[] = {this};
    commitAll(self, 1);
}

void OmfOutputFile::commitAll(OmfOutputFile* const* files, std::size_t count) {
    std::vector<platform::OutputFile*> outputs;
    // Null entries and files already committed are left out, so callers may pass an array with
    // gaps.
    for (std::size_t i = 0; i < count; ++i)
        if (files[i] && !files[i]->committed_) outputs.push_back(&files[i]->file_);
    switch (asmCommitOutputs(outputs.data(), outputs.size())) {
    case platform::OutputError::None:
        break;
    case platform::OutputError::Open:
        for (std::size_t i = 0; i < count; ++i)
            if (files[i]) asmFatal(kFatalErrorOpeningObjectFile, files[i]->finalName_);
        break;
    case platform::OutputError::Write:
        asmFatal(kFatalErrorWritingObjectFile);
    }
    for (std::size_t i = 0; i < count; ++i)
        if (files[i]) files[i]->committed_ = true;
}
