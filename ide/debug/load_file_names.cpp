/*
 * Maps a family's processor code to the id its object files carry, and uses that id to ask the
 * COFF library which other hex files belong to a program file.
 */
#include "ide/debug/load_file_names.h"

#include "coff/coff.h"
#include "coff/load_files.h"
#include "ide/project/families.h"

namespace nwb {
namespace {

struct FamilyObjects {
    int processorCode;
    std::uint16_t processorId;
};
// OrvoN has a processor code of its own but shares OrvoB's object id, so the id does not tell the
// two apart.
constexpr FamilyObjects kFamilyObjects[] = {
    {kProcessorVelk, coff::kProcVelk},     {kProcessorVelkPlus, coff::kProcVelkPlus},
    {kProcessorDalenA, coff::kProcDalenA}, {kProcessorOrvoB, coff::kProcOrvoB},
    {kProcessorOrvoD, coff::kProcOrvoD},   {kProcessorOrvoN, coff::kProcOrvoB},
};

}  // namespace

std::optional<std::uint16_t> ObjectProcessorId(int processorCode) {
    for (const FamilyObjects& row : kFamilyObjects)
        if (row.processorCode == processorCode) return row.processorId;
    return std::nullopt;
}

std::vector<std::string> DataFilesBeside(int processorCode, const std::string& loadFile) {
    std::vector<std::string> others;
    const std::optional<std::uint16_t> id = ObjectProcessorId(processorCode);
    if (!id) return others;
    // The program file is left out by exact text comparison, so a different spelling of its path
    // would not match.
    for (std::string& name : coff::hexLoadFileNames(*id, loadFile))
        if (name != loadFile) others.push_back(std::move(name));
    return others;
}

}  // namespace nwb
