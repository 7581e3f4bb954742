#include "qasm/core/loadfiles/load_files.h"

#include <algorithm>
#include <iterator>

#include "coff/coff.h"

namespace {

// One processor's load files: each by a fixed extension on the source's name,
// or the -o name (that extension when -o named nothing); null: none.
struct LoadFileRow {
    std::uint16_t ids[5];  // 0 pads
    const char* first;
    bool firstIsObjectName;
    const char* second;
    bool secondIsObjectName;
};

const LoadFileRow kLoadFileRows[] = {
    {{coff::kProcVelk}, ".hex", false, ".dat", false},
    // One file under the -o name; Velk+ and VelkMini take the linker's layout, one file for all.
    {{coff::kProcVelkRe, coff::kProcVelkPlus, coff::kProcOrvoB, coff::kProcOrvoBS, coff::kProcOrvoD}, ".hex", true, nullptr,
     false},
    {{coff::kProcDalenD}, ".hex", false, ".ihx", false},
    {{coff::kProcDalenF, coff::kProcDalenB, coff::kProcDalenC, coff::kProcTolq}, ".dat", false, ".pgm", false},
    {{coff::kProcDalenA}, nullptr, false, ".ihx", true},
};

const LoadFileRow* loadFileRowOf(std::uint16_t processorId) {
    if (processorId == 0) return nullptr;  // the rows' padding, no processor
    for (const LoadFileRow& row : kLoadFileRows)
        if (std::find(std::begin(row.ids), std::end(row.ids), processorId) != std::end(row.ids)) return &row;
    return nullptr;
}

}  // namespace

std::string omfDerivedName(const std::string& sourcePath, const char* extension) {
    const std::size_t slash = sourcePath.find_last_of('/');
    const std::size_t dot = sourcePath.find_last_of('.');
    std::string base = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? sourcePath.substr(0, dot) : sourcePath;
    return base + extension;
}

bool omfAbsoluteNames(std::uint16_t processorId, const std::string& sourcePath, const std::string& objectName,
                      bool symbolFile, OmfAbsoluteNames& names) {
    names = {};
    const LoadFileRow* row = loadFileRowOf(processorId);
    if (!row) return false;
    const char* extension[2] = {row->first, row->second};
    const bool own[2] = {row->firstIsObjectName, row->secondIsObjectName};
    for (int i = 0; i < 2; ++i)
        if (extension[i])
            names.load[i] = own[i] && !objectName.empty() ? objectName : omfDerivedName(sourcePath, extension[i]);
    if (symbolFile) names.symbol = omfDerivedName(sourcePath, kOmfSymbolFileExtension);
    return true;
}
