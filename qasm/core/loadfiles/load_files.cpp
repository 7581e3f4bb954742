#include "qasm/core/loadfiles/load_files.h"

#include "coff/load_files.h"

std::string omfDerivedName(const std::string& sourcePath, const char* extension) {
    const std::size_t slash = sourcePath.find_last_of('/');
    const std::size_t dot = sourcePath.find_last_of('.');
    std::string base = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? sourcePath.substr(0, dot) : sourcePath;
    return base + extension;
}

bool omfAbsoluteNames(std::uint16_t processorId, const std::string& sourcePath, const std::string& objectName,
                      bool symbolFile, OmfAbsoluteNames& names) {
    names = {};
    // The linker's files for the processor: each by a fixed extension on the
    // source's name, or the -o name (that extension when -o named nothing).
    const coff::HexLoadFiles* row = coff::ownHexLoadFilesOf(processorId);
    if (!row) return false;
    const char* extension[2] = {row->primary, row->secondary};
    const bool own[2] = {row->primaryOwn, row->secondaryOwn};
    for (int i = 0; i < 2; ++i)
        if (extension[i])
            names.load[i] = own[i] && !objectName.empty() ? objectName : omfDerivedName(sourcePath, extension[i]);
    if (symbolFile) names.symbol = omfDerivedName(sourcePath, kOmfSymbolFileExtension);
    return true;
}
