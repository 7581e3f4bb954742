// The linker's address spaces for a project's family.
#include "ide/build/linker_spaces.h"

#include <strings.h>

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "coff/coff.h"
#include "coff/spaces.h"
#include "ide/debug/load_file_names.h"
#include "ide/project/families.h"

namespace nwb {
namespace {

// The option items that name a space where the linker takes only its own: the target's
// spaces, an assignment's space, an overlay area's space.
constexpr char kSpaceOption = 'r';
constexpr char kAssignOption = 'A';
constexpr char kBankAreaOption = 'B';

// Names of an earlier layout of the device database and the linker's space each stood for.
struct FormerSpace {
    int processorCode;
    const char* former;
    const char* linker;
};
constexpr FormerSpace kFormerSpaces[] = {
    {kProcessorDalenA, "PROG", "ROM"},
    {kProcessorDalenA, "DATA", "RAM0"},
};

std::optional<std::span<const coff::PredefinedSpace>> spacesOf(int processorCode) {
    if (const std::optional<std::uint16_t> id = ObjectProcessorId(processorCode)) return coff::predefinedSpaces(*id);
    return std::nullopt;
}

// "ROM, RAM0 and RAM1".
std::string namesText(std::span<const coff::PredefinedSpace> spaces) {
    std::string text;
    for (std::size_t i = 0; i < spaces.size(); ++i) {
        if (i > 0) text += i + 1 == spaces.size() ? " and " : ", ";
        text += spaces[i].name;
    }
    return text;
}

}  // namespace

std::string LinkerSpaceName(int processorCode, const std::string& name) {
    for (const FormerSpace& row : kFormerSpaces)
        if (row.processorCode == processorCode && strcasecmp(row.former, name.c_str()) == 0) return row.linker;
    return name;
}

std::optional<std::string> UnknownSpaceText(const TARGETINFO& target, const LinkerSettings& settings) {
    const auto spaces = spacesOf(target.familyId);
    if (!spaces) return std::nullopt;
    // Each named space with the option letter of the page that sets it.
    std::vector<std::pair<char, std::string>> named;
    for (const ADDRRANGE* r = target.addressRanges.get(); r; r = r->next.get()) named.emplace_back(kSpaceOption, r->name);
    for (const LnkAssignNode* n = settings.assignments.Head(); n; n = n->next) named.emplace_back(kAssignOption, n->space);
    for (const LnkBankAreaNode* n = settings.bankAreas.Head(); n; n = n->next) named.emplace_back(kBankAreaOption, n->space);
    for (const auto& [option, name] : named) {
        bool known = false;
        for (const coff::PredefinedSpace& space : *spaces) known = known || strcasecmp(space.name, name.c_str()) == 0;
        if (!known)
            return LinkerPlaceOfOption(option) + ": '" + name + "' is no address space of the linker for " +
                   target.familyName + " objects; its spaces are " + namesText(*spaces) + ".";
    }
    return std::nullopt;
}

}  // namespace nwb
