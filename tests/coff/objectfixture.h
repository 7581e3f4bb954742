// Small object modules for the librarian's tests, laid out as the assembler
// writes them: file header, one ".text" section with its data, the symbol
// table (".file", the section symbol, statics, publics, externals) and the
// string table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "coff/bytes.h"
#include "coff/coff.h"

namespace qlibtest {

struct ObjectPlan {
    std::uint16_t processor = coff::kProcOrvoB;
    std::vector<std::string> publics;   // class 2, defined in .text
    std::vector<std::string> externs;   // class 2, section 0: not indexed
    std::vector<std::string> statics;   // class 3: not indexed
    std::vector<std::string> absolutes; // class 2, section -1: not indexed
    std::size_t codeBytes = 10;
};

struct ObjectLayout {
    std::uint32_t symbolTableOffset = 0;
    std::uint32_t symbolCount = 0;
    std::uint32_t stringTableOffset = 0;  // where the string table starts
};

coff::Bytes makeObject(const ObjectPlan& plan, ObjectLayout* layout = nullptr);

// Shorthand: an OrvoB object defining the given publics.
coff::Bytes makeObject(std::vector<std::string> publics, std::size_t codeBytes = 10);

}  // namespace qlibtest
