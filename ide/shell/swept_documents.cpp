/*
 * Sweeps a path before opening it, unless IsSameFile matches it to a document already open.
 */
#include "ide/shell/swept_documents.h"

#include "ide/shell/source_document.h"

namespace nwb {

bool SweptDocuments::Open(const std::string& path) {
    bool open = false;
    for (int i = 0; i < inner_->Count() && !open; ++i) open = IsSameFile(inner_->PathAt(i), path);
    if (!open && sweep_) sweep_(path);
    return inner_->Open(path);
}

}  // namespace nwb
