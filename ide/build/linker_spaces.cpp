// The linker's address spaces for a project's family.
#include "ide/build/linker_spaces.h"

#include <strings.h>

#include <cstdint>
#include <iterator>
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

// The ranges an earlier version of the device rows gave each new project of a chip, whole: the
// VelkPlus's ROM and XDATA both over its whole program memory, then its XDATA in the upper half
// with the ROM still over all of it; data loaded over code in either.
struct FormerRange {
    const char* space;
    std::uint32_t start;
    std::uint32_t length;
};
struct FormerDefaults {
    const char* chip;
    FormerRange ranges[3];
};
constexpr FormerDefaults kFormerDefaults[] = {
    {"VelkPlus", {{"ROM", 0, 0x10000}, {"RFILE", 0, 0x1000}, {"XDATA", 0, 0x10000}}},
    {"VelkPlus", {{"ROM", 0, 0x10000}, {"RFILE", 0, 0x1000}, {"XDATA", 0x8000, 0x8000}}},
};

bool sameRanges(const TARGETINFO& target, const FormerDefaults& former) {
    std::size_t count = 0;
    for (const ADDRRANGE* r = target.addressRanges.get(); r; r = r->next.get()) {
        bool found = false;
        for (const FormerRange& f : former.ranges)
            found = found || (strcasecmp(f.space, r->name.c_str()) == 0 && f.start == r->start && f.length == r->length);
        if (!found) return false;
        ++count;
    }
    return count == std::size(former.ranges);
}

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

RangeReview ReviewRanges(TARGETINFO& target, const TARGETINFO& defaults) {
    RangeReview review;
    for (const FormerDefaults& former : kFormerDefaults) {
        if (strcasecmp(former.chip, target.chipId.c_str()) != 0 || !sameRanges(target, former)) continue;
        for (ADDRRANGE* r = target.addressRanges.get(); r; r = r->next.get())
            for (const ADDRRANGE* d = defaults.addressRanges.get(); d; d = d->next.get())
                if (strcasecmp(r->name.c_str(), d->name.c_str()) == 0) {
                    r->start = d->start;
                    r->length = d->length;
                }
        review.outcome = RangeReview::Outcome::BroughtForward;
        return review;
    }
    const std::optional<std::uint16_t> id = ObjectProcessorId(target.familyId);
    const auto spaces = spacesOf(target.familyId);
    if (!id || !spaces) return review;
    const unsigned shared = coff::sharedMemoryClasses(*id);
    // The target's ranges whose spaces are the one memory.
    std::vector<const ADDRRANGE*> onOneMemory;
    for (const ADDRRANGE* r = target.addressRanges.get(); r; r = r->next.get()) {
        const std::string name = LinkerSpaceName(target.familyId, r->name);
        for (const coff::PredefinedSpace& space : *spaces)
            if (strcasecmp(space.name, name.c_str()) == 0 && (space.spaceClass & shared) != 0 && r->length != 0)
                onOneMemory.push_back(r);
    }
    // The list runs from the last space to the first: the first space is named first.
    for (std::size_t i = onOneMemory.size(); i-- > 0;)
        for (std::size_t j = i; j-- > 0;) {
            const ADDRRANGE& a = *onOneMemory[i];
            const ADDRRANGE& b = *onOneMemory[j];
            const std::uint64_t aEnd = std::uint64_t{a.start} + a.length, bEnd = std::uint64_t{b.start} + b.length;
            if (a.start < bEnd && b.start < aEnd) {
                review.outcome = RangeReview::Outcome::Shared;
                review.first = a.name;
                review.second = b.name;
                return review;
            }
        }
    return review;
}

}  // namespace nwb
