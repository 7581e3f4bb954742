#include "qasm/core/output/outfile.h"

#include <algorithm>
#include <cerrno>

#include "qasm/core/diag/diag.h"
#include "qasm/core/output/output.h"

OmfOutputFile::OmfOutputFile(std::string finalName, bool binary) : finalName_(std::move(finalName)) {
    if (omfNamesSourceFile(finalName_)) asmFatal(kFatalErrorOpeningObjectFile, finalName_);
    // Exclusive creation: an existing file of that name is never reused.
    for (int n = 0; n < 1000 && !file_; ++n) {
        tempName_ = finalName_ + ".qtmp" + std::to_string(n);
        file_ = std::fopen(tempName_.c_str(), binary ? "wbx" : "wx");
        if (!file_ && errno != EEXIST) break;
    }
    if (!file_) {
        tempName_.clear();
        asmFatal(kFatalErrorOpeningObjectFile, finalName_);
    }
}

OmfOutputFile::~OmfOutputFile() {
    if (file_) std::fclose(file_);
    if (!committed_ && !tempName_.empty()) std::remove(tempName_.c_str());
}

void OmfOutputFile::write(const void* data, std::size_t length) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (length > 0) {
        const std::size_t piece = std::min<std::size_t>(length, 65535);
        if (!file_ || std::fwrite(p, 1, piece, file_) != piece) asmFatal(kFatalErrorWritingObjectFile);
        p += piece;
        length -= piece;
    }
}

void OmfOutputFile::finish() {
    if (!file_) return;
    const int rc = std::fclose(file_);
    file_ = nullptr;
    if (rc != 0) asmFatal(kFatalErrorWritingObjectFile);
}

void OmfOutputFile::commit() {
    finish();
    if (committed_) return;
    if (std::rename(tempName_.c_str(), finalName_.c_str()) != 0) asmFatal(kFatalErrorWritingObjectFile);
    committed_ = true;
}

void OmfOutputFile::commitAll(OmfOutputFile* const* files, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (files[i]) files[i]->finish();
    for (std::size_t i = 0; i < count; ++i) {
        OmfOutputFile* f = files[i];
        if (!f || f->committed_) continue;
        if (std::rename(f->tempName_.c_str(), f->finalName_.c_str()) == 0) {
            f->committed_ = true;
            continue;
        }
        for (std::size_t k = 0; k < i; ++k)
            if (files[k] && files[k]->committed_) std::remove(files[k]->finalName_.c_str());
        asmFatal(kFatalErrorWritingObjectFile);
    }
}
