/*
 * Maps a processor id to a row of one or two hex load files and turns an output name into the
 * names of those files. The lookup tries the table first and falls back to a single ".hex" row, so
 * callers of hexLoadFilesOf get a usable row for any id. File names then follow from the row's
 * extensions, while the class mask of the same row decides which file a space class belongs to.
 */
#include "coff/load_files.h"

#include <algorithm>
#include <iterator>

#include "coff/coff.h"

namespace coff {
namespace {

// The Velk's ".dat" reader puts what lies below the register file's end into the register file
// (space class 32), the rest into the data memory.
constexpr unsigned kVelkRegisterFileClass = 32;
constexpr std::uint32_t kVelkRegisterFileEnd = 0x100;

// The number after the two files is the mask of classes for the first one. A mask of 0 sends every
// class to the second file, though a non-null first file is still named.
const HexLoadFiles kHexLoadFiles[] = {
    {{kProcVelk}, ".hex", false, ".dat", false, 8, kVelkRegisterFileClass, kVelkRegisterFileEnd},
    {{kProcVelkRe, kProcVelkPlus, kProcOrvoB, kProcOrvoBS, kProcOrvoD}, ".hex", true, nullptr, false, 0xFF},
    {{kProcDalenD}, ".hex", false, ".ihx", false, 0},
    {{kProcDalenF, kProcDalenB, kProcDalenC}, ".pgm", false, ".dat", false, 1},
    {{kProcDalenA}, nullptr, false, ".ihx", true, 0},
    {{kProcTolq}, ".dat", false, ".pgm", false, 2},
};
const HexLoadFiles kSingleFile = {{0}, ".hex", true, nullptr, false, 0xFF};

// A dot counts only after the last slash or backslash, so "out.d/prog" has no extension.
std::size_t extensionAt(const std::string& base) {
    const std::size_t slash = base.find_last_of("/\\");
    const std::size_t dot = base.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
    return dot;
}

}  // namespace

const HexLoadFiles* ownHexLoadFilesOf(std::uint16_t processorId) {
    if (processorId == 0) return nullptr;  // the rows' padding, no processor
    for (const HexLoadFiles& row : kHexLoadFiles)
        if (std::find(std::begin(row.ids), std::end(row.ids), processorId) != std::end(row.ids)) return &row;
    return nullptr;
}

const HexLoadFiles& hexLoadFilesOf(std::uint16_t processorId) {
    const HexLoadFiles* row = ownHexLoadFilesOf(processorId);
    return row ? *row : kSingleFile;
}

// On the Velk row class 8 matches the mask and gives 0, while class 16 gives 1. The result numbers
// the row's files, not the entries of hexLoadFileNames: a row without a first file gives 1
// although its list holds one name.
int hexLoadFileOfClass(const HexLoadFiles& row, unsigned spaceClass) {
    const bool primary = row.primary && (row.primaryClasses & spaceClass);
    return primary || !row.secondary ? 0 : 1;
}

std::string ownOutputName(const std::string& base, const char* defaultExtension) {
    return extensionAt(base) == std::string::npos ? base + defaultExtension : base;
}

std::string fixedOutputName(const std::string& base, const char* extension) {
    const std::size_t dot = extensionAt(base);
    return (dot == std::string::npos ? base : base.substr(0, dot)) + extension;
}

// For kProcVelk "out/prog.abs" gives "out/prog.hex" and "out/prog.dat"; for kProcVelkRe it stays
// "out/prog.abs", and only a bare "out/prog" gets ".hex".
std::vector<std::string> hexLoadFileNames(std::uint16_t processorId, const std::string& base) {
    const HexLoadFiles& row = hexLoadFilesOf(processorId);
    std::vector<std::string> names;
    if (row.primary) names.push_back(row.primaryOwn ? ownOutputName(base, row.primary) : fixedOutputName(base, row.primary));
    if (row.secondary)
        names.push_back(row.secondaryOwn ? ownOutputName(base, row.secondary) : fixedOutputName(base, row.secondary));
    return names;
}

}  // namespace coff
