// What each command of the second pass does to the spaces and sections.
// A command with an error is dropped whole; the pass goes on.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "names/arena.h"
#include "names/nametable.h"
#include "qlink/expr.h"
#include "qlink/loader.h"
#include "qlink/messages.h"
#include "qlink/model.h"
#include "qlink/passes.h"
#include "qlink/scanner.h"
#include "qlink/symtab.h"

namespace qlink {
namespace {

// Each command returns 0 when it ran to its end (the line is then checked
// for extra characters), or the error it reported.
using Command = int (*)();

// Reports positive errors only; other values pass through silently. Zero becomes -1, so a failed
// command can never look like one that ran to its end.
int fail(int error, const char* name = nullptr) {
    if (error > 0) lnkError(error, name);
    return error ? error : -1;
}

// Takes one comma if it is there, so operands may be parted by a comma or just by blanks.
void optionalComma() {
    if (g_scan.tok == ',') lnkScan();
}

bool isOrvoBank() { return g_lnk->outHeader.magic == coff::kProcOrvoB || g_lnk->outHeader.magic == coff::kProcOrvoBS; }

// Every absolute operand of a command is an address (bank, bank vector,
// copy, locate).
int absoluteOperand(std::uint32_t& out) {
    if (const int e = lnkAbsoluteAddress(out)) return fail(e);
    return 0;
}

// Ties a section to a bank area: the space of the area gets a copy request, and the section itself
// gets the address range of the area. Both are changed only after every operand has passed.
int cmdBank() {
    if (g_scan.tok != kTokName) return fail(kErrSymbolName);
    LinkSection* sec = lnkFindSectionNoCase(g_scan.name);
    if (!sec) return fail(kErrNotSection, g_scan.name);
    lnkScan();
    optionalComma();
    if (g_scan.tok != kTokName) return fail(kErrSymbolName);
    const char* areaName = g_scan.name;
    BankArea* area = nullptr;
    for (BankArea& a : g_lnk->bankAreas) {
        if (strcasecmp(a.name, areaName) == 0) {
            area = &a;
            break;
        }
    }
    if (!area) return fail(kErrNotBankArea, areaName);
    AddressSpace* space = lnkFindSpace(area->spaceName);
    if (!space) return fail(kErrNotSpace, area->spaceName);
    lnkScan();
    optionalComma();
    CopyRequest req;
    req.section = sec;
    if (g_scan.tok != kTokEol) {
        if (const int e = absoluteOperand(req.address)) return e;
        // A bank size of zero turns the check off and also keeps the remainder from dividing by
        // zero. With a size of 0x4000, address 0x8000 passes and 0x9000 fails.
        if (g_lnk->bankSize && req.address % static_cast<std::uint32_t>(g_lnk->bankSize)) return fail(kErrBankAlign);
        req.fixed = true;
    } else {
        // With no address on the line, the request carries the alignment instead and is not marked
        // fixed.
        req.bankAlignment = static_cast<std::uint32_t>(g_lnk->bankSize);
    }
    space->copies.push_back(req);
    // The end of an area is its last address, so the length needs the extra one: 0x4000 to 0x7FFF
    // is 0x4000 bytes.
    sec->ranges = {RangeEntry{area->start, area->end - area->start + 1}};
    sec->low = area->start;
    sec->high = area->end;
    sec->flags |= kSectBanked;
    return 0;
}

int cmdBankArea() {
    if (g_scan.tok != kTokName) return fail(kErrSymbolName);
    // The name is kept before the scanner moves on, as the next token replaces g_scan.name.
    const char* name = g_scan.name;
    lnkScan();
    optionalComma();
    if (g_scan.tok != kTokName) return fail(kErrSymbolName);
    const PredefinedSpace* row = lnkPredefinedSpace(g_scan.name);
    if (!row) return fail(kErrNotSpace, g_scan.name);
    lnkScan();
    optionalComma();
    RangeEntry range;
    if (const int e = lnkReadRange(range, name)) return fail(e);
    if (g_lnk->bankSize && range.start % static_cast<std::uint32_t>(g_lnk->bankSize)) return fail(kErrBankAlign);
    AddressSpace* space = lnkFindSpace(row->name);
    if (!space) return fail(kErrNotSpace, row->name);
    // A range that cannot be reserved draws only a warning. It is then taken out of the free
    // ranges by removeRange, and the area is recorded all the same.
    if (!coff::reserveRange(space->freeRanges, range)) {
        lnkWarning(kWarnAllocOutside, name, space->name);
        coff::removeRange(space->freeRanges, range);
    }
    g_lnk->bankAreas.push_back({name, nameIntern(row->name), row->spaceClass, range.start, range.end()});
    return 0;
}

int cmdBankVector() {
    std::uint32_t v = 0;
    if (const int e = absoluteOperand(v)) return e;
    g_lnk->bankVector = static_cast<std::int32_t>(v);
    // These two processor types take only multiples of 8 from 0 to 56, so 40 passes and 44 fails.
    // For other types the value is not restricted.
    if (isOrvoBank() && (static_cast<std::int32_t>(v) < 0 || v > 56 || v % 8)) return fail(kErrBankVector);
    return 0;
}

// Asks for a copy of a section in a space. Unlike cmdBank it leaves the ranges and flags of the
// section alone.
int cmdCopy() {
    if (g_scan.tok != kTokName) return fail(kErrSymbolName);
    LinkSection* sec = lnkFindSectionNoCase(g_scan.name);
    if (!sec) return fail(kErrNotSection, g_scan.name);
    lnkScan();
    if (g_scan.tok != kTokName) return fail(kErrSymbolName);
    AddressSpace* space = lnkFindSpace(g_scan.name);
    if (!space) return fail(kErrNotSpace, g_scan.name);
    lnkScan();
    CopyRequest req;
    req.section = sec;
    // Only an unquoted "at" introduces an address. Anything else here is left unread, and
    // finishCommand warns about it.
    if (g_scan.tok == kTokName && !g_scan.quoted && strcasecmp(g_scan.name, "at") == 0) {
        lnkScan();
        if (const int e = absoluteOperand(req.address)) return e;
        req.fixed = true;
    }
    space->copies.push_back(req);
    return 0;
}

int cmdDefine() {
    if (g_scan.tok != kTokName) return fail(kErrSymbolName);
    const char* name = g_scan.name;
    lnkScan();
    if (g_scan.tok != '=') return fail(kErrAssignOp);
    LinkSymbol* existing = lnkLookupSymbol(name);
    // A symbol that is known but not yet defined may be given its value here; only a second
    // definition is an error.
    if (existing && (existing->flags & kSymDefined)) return fail(kErrDuplicate, name);
    LinkSymbol* s = lnkDefineSymbol(nullptr, name, nullptr, 0);
    // The text is interned because the symbol holds a plain pointer to it, and the string returned
    // here is gone after this statement.
    s->defineText = nameIntern(lnkRestOfLine().c_str());
    s->flags |= kSymCommandPending;
    g_lnk->defines.push_back(s);
    g_scan.tok = kTokEol;  // the text is evaluated after placement
    return 0;
}

// Works from the stored group definitions and not from the words on the line, which is why the
// line is marked as read at the end. The first member that has a space sets the target, and each
// later one must match its class.
int cmdGroup() {
    for (GroupDef& g : g_lnk->groups) {
        for (const char* member : g.members) {
            SectionFragment* f = lnkFindFragment(member);
            if (!f) continue;
            AddressSpace* space = f->section ? f->section->space : nullptr;
            if (!space) continue;
            if (!g.target) g.target = space;
            if (space->spaceClass != g.target->spaceClass) lnkError(kErrGrouping, g.name);
        }
    }
    g_scan.tok = kTokEol;
    return 0;
}

// Adds to `sum` without clearing it, so that cmdLocate can total several sections. One absolute
// fragment is enough to refuse, since its address is already fixed.
int sumOf(LinkSection* sec, std::uint32_t& sum) {
    for (SectionFragment* f : sec->fragments) {
        if (f->absolute()) return fail(kErrLocateAbsolute, sec->name);
        sum += f->size;
    }
    return 0;
}

int cmdLocate() {
    if (g_scan.tok != kTokName) return fail(kErrSectionName);
    const char* name = g_scan.name;
    // Spaces are looked up first, so a group wins over a section of the same name.
    AddressSpace* space = lnkFindSpace(name);
    LinkSection* sec = space ? nullptr : lnkFindSectionNoCase(name);
    if (!space && !sec) return fail(kErrNotSection, name);
    // Of the spaces, only those made for groups can be located; an ordinary one is refused as if
    // it were no section.
    if (space && !space->group) return fail(kErrNotSection, name);
    lnkScan();
    std::uint32_t address = 0;
    if (const int e = absoluteOperand(address)) return e;
    std::uint32_t sum = 0;
    if (space) {
        GroupDef* g = lnkFindGroup(name);
        for (const char* member : g ? g->members : std::vector<const char*>{}) {
            for (AddressSpace* s : g_lnk->spaces) {
                for (LinkSection* m : s->order) {
                    // This compares pointers, not text, so it relies on both names being the same
                    // interned string.
                    if (m->name == member)
                        if (const int e = sumOf(m, sum)) return e;
                }
            }
        }
    } else if (const int e = sumOf(sec, sum)) {
        return e;
    }
    // The sum is done in 64 bits so that it cannot wrap. At 0xFFFFFF00, 0x100 bytes end exactly at
    // 0xFFFFFFFF and pass, while 0x101 bytes fail.
    if (sum && static_cast<std::uint64_t>(address) + sum - 1 > 0xFFFFFFFFull) {
        lnkError(kErrPastSpaceEnd, name, static_cast<unsigned long>(address));
        return kErrPastSpaceEnd;
    }
    // With nothing to place, the range is still one byte long, so it keeps the address. Otherwise
    // 0x200 bytes at 0x8000 give a high address of 0x81FF.
    const RangeEntry r{address, sum ? sum : 1};
    const std::uint32_t high = sum ? address + sum - 1 : address;
    if (space) {
        space->freeRanges = {r};
        space->low = address;
        space->high = high;
    } else {
        sec->ranges = {r};
        sec->low = address;
        sec->high = high;
    }
    return 0;
}

int cmdNoLoad() {
    while (true) {
        if (g_scan.tok != kTokName) return fail(kErrSectionName);
        const char* name = g_scan.name;
        // A group name marks the matching sections in whichever space they sit; a name that is no
        // group must be a section.
        if (GroupDef* g = lnkFindGroup(name)) {
            for (const char* member : g->members) {
                for (AddressSpace* s : g_lnk->spaces) {
                    for (LinkSection* m : s->order) {
                        if (m->name == member) m->flags |= kSectNoLoad;
                    }
                }
            }
        } else if (LinkSection* sec = lnkFindSectionNoCase(name)) {
            sec->flags |= kSectNoLoad;
        } else {
            return fail(kErrNotSection, name);
        }
        lnkScan();
        if (g_scan.tok != ',') return 0;
        lnkScan();
    }
}

// Works in two steps: the line is read into `listed`, then one space has those sections moved to
// its front in the order given.
int cmdOrder() {
    std::vector<LinkSection*> listed;
    std::uint8_t firstClass = 0;
    while (true) {
        if (g_scan.tok != kTokName) return fail(kErrSectionName);
        LinkSection* sec = lnkFindSectionNoCase(g_scan.name);
        if (!sec) return fail(kErrNotSection, g_scan.name);
        // Order and range exclude each other, and the later command wins: the ranges go here,
        // while cmdRange clears the ordered flag.
        if (!sec->ranges.empty()) {
            lnkWarning(kWarnOrderOverridesRange, sec->name);
            sec->ranges.clear();
        }
        // Catches a section named twice on this line as well as one ordered by an earlier line. It
        // keeps its first position and is not listed again.
        if (sec->flags & kSectOrdered) {
            lnkWarning(kWarnDuplicateEntry, sec->name);
        } else {
            sec->flags |= kSectOrdered;
            // The class comes from the first fragment, or from the space when the section has
            // none. The first listed section sets the class that the others must share.
            const std::uint8_t c = sec->fragments.empty() ? sec->space->spaceClass : sec->fragments.front()->spaceClass;
            if (listed.empty()) firstClass = c;
            else if (c != firstClass) return fail(kErrOrderSpace);
            listed.push_back(sec);
        }
        lnkScan();
        if (g_scan.tok != ',') break;
        lnkScan();
    }
    if (listed.empty()) return 0;
    AddressSpace* space = nullptr;
    for (AddressSpace* s : g_lnk->spaces) {
        if (!s->group && s->spaceClass == firstClass) {
            space = s;
            break;
        }
    }
    // When no ordinary space has that class, the first space of the link is used instead.
    if (!space && !g_lnk->spaces.empty()) space = g_lnk->spaces.front();
    if (!space) return 0;
    std::vector<LinkSection*> rest;
    for (LinkSection* s : space->order) {
        if (std::find(listed.begin(), listed.end(), s) == listed.end()) rest.push_back(s);
    }
    std::vector<LinkSection*> front;
    // Listed sections that are not in this space are left out, so none is added to a space it does
    // not belong to. With A B C D in the space, listing C and A gives C A B D.
    for (LinkSection* s : listed) {
        if (std::find(space->order.begin(), space->order.end(), s) != space->order.end()) front.push_back(s);
    }
    front.insert(front.end(), rest.begin(), rest.end());
    space->order = front;
    return 0;
}

// Adds a range in ascending order, merged with the one before it when that
// one ends right where it starts; false when it overlaps one of the list.
bool insertRange(std::vector<RangeEntry>& list, const RangeEntry& r) {
    // Half-open bounds in 64 bits let a range reach the top of the address space without wrapping.
    // 0x1000 to 0x1FFF and a range from 0x2000 touch but do not overlap.
    const std::uint64_t lo = r.start, hi = lo + r.length;
    for (const RangeEntry& e : list) {
        const std::uint64_t elo = e.start, ehi = elo + e.length;
        if (lo < ehi && elo < hi) return false;
    }
    auto at = std::find_if(list.begin(), list.end(), [&](const RangeEntry& e) { return e.start > r.start; });
    if (at != list.begin()) {
        RangeEntry& before = *std::prev(at);
        if (static_cast<std::uint64_t>(before.start) + before.length == lo) {
            before.length += r.length;
            return true;
        }
    }
    list.insert(at, r);
    return true;
}

int cmdRange() {
    if (g_scan.tok != kTokName) return fail(kErrSpaceOrSection);
    const char* name = g_scan.name;
    AddressSpace* space = lnkFindSpace(name);
    LinkSection* sec = space ? nullptr : lnkFindSectionNoCase(name);
    // A predefined space that this link does not have is accepted: its ranges are read and
    // checked, then dropped.
    if (!space && !sec && !lnkPredefinedSpace(name)) return fail(kErrNeither, name);
    lnkScan();
    std::vector<RangeEntry> list;
    // Tested on a copy that starts with the present ranges of the section, so new ranges are
    // checked against old ones and each other while the section stays unchanged until the whole
    // line is read.
    std::vector<RangeEntry> check = sec ? sec->ranges : std::vector<RangeEntry>{};
    while (true) {
        RangeEntry r;
        if (const int e = lnkReadRange(r, name)) return fail(e);
        if (!insertRange(check, r)) return fail(kErrOverlap, name);
        insertRange(list, r);
        if (g_scan.tok != ',') break;
        lnkScan();
    }
    // For a space the new list replaces the free ranges, while for a section it is added to those
    // it has. The list is ascending and holds at least one entry, so front and back give the low
    // and high address.
    if (space) {
        space->freeRanges = list;
        space->low = list.front().start;
        space->high = list.back().end();
    } else if (sec) {
        for (const RangeEntry& r : list) insertRange(sec->ranges, r);
        sec->low = sec->ranges.front().start;
        sec->high = sec->ranges.back().end();
        if (sec->flags & kSectOrdered) {
            lnkWarning(kWarnRangeOverridesOrder, sec->name);
            sec->flags &= ~kSectOrdered;
        }
        // Addresses held by absolute fragments are taken out of the ranges, so that they are not
        // offered to other fragments.
        for (SectionFragment* f : sec->fragments) {
            if (f->absolute() && f->size) coff::removeRange(sec->ranges, {f->address, f->size});
        }
    }
    return 0;
}

// Extra characters are mentioned only after a command that succeeded, as a failed one may have
// stopped in the middle of the line.
void finishCommand(int result) {
    if (result == 0 && g_scan.tok != kTokEol) lnkWarning(kWarnExtra);
}

void pass2Line() {
    if (g_scan.tok != kTokKeyword) return;
    lnkCommand();
}

}  // namespace

// Records the space chosen for a section. It checks the end of the line itself because lnkCommand
// returns at once for this keyword.
void lnkAssign() {
    int result = 0;
    if (g_scan.tok != kTokName) {
        result = fail(kErrSymbolName);
    } else {
        const char* section = g_scan.name;
        lnkScan();
        if (g_scan.tok != kTokName) {
            result = fail(kErrSymbolName);
        } else if (const PredefinedSpace* row = lnkPredefinedSpace(g_scan.name)) {
            lnkScan();
            AssignRecord* earlier = nullptr;
            for (AssignRecord& a : g_lnk->assigns) {
                if (strcasecmp(a.section, section) == 0) earlier = &a;
            }
            // Repeating an assignment to the same class is accepted and adds no second record; a
            // different class is an error.
            if (earlier && earlier->spaceClass != row->spaceClass) result = fail(kErrMultiAssign, section);
            else if (!earlier) g_lnk->assigns.push_back({section, nameIntern(row->name), row->spaceClass, false});
        } else {
            result = fail(kErrNotSpace, g_scan.name);
        }
    }
    finishCommand(result);
}

void lnkCommand() {
    // Indexed by keyword number, so the order here must follow the keyword values, and a new
    // command needs its entry in the matching place.
    static const Command kCommands[] = {nullptr, cmdBank, cmdBankArea, cmdBankVector, cmdCopy, cmdDefine,
                                        cmdGroup, cmdLocate, cmdNoLoad, cmdOrder, cmdRange};
    const int k = g_scan.keyword;
    if (k == kKwAssign) return;
    if (k < 0 || k >= kKeywordCount) lnkInternal("qlink2", __LINE__);
    // Steps past the keyword, so each command starts with its first operand as the current token.
    lnkScan();
    finishCommand(kCommands[k]());
}

void lnkCommandPass2() { lnkReadCommandFile(pass2Line, false); }

void lnkMakeGroupSpaces() {
    for (GroupDef& g : g_lnk->groups) {
        // The first member with a fragment decides the default range, and one space is made for
        // the whole group. A group without such a member gets no space.
        for (const char* member : g.members) {
            SectionFragment* f = lnkFindFragment(member);
            if (!f) continue;
            if (lnkFindSpace(g.name)) {
                lnkError(kErrGrouping, g.name);
                break;
            }
            AddressSpace& space = g_lnk->spaceStore.emplace_back();
            const DefaultRange r = lnkDefaultRange(f->spaceClass, g_lnk->outHeader.magic);
            space.name = g.name;
            space.spaceClass = kClassSpecial;
            space.group = true;
            if (r.length) space.freeRanges.push_back({r.start, r.length});
            space.low = r.start;
            space.high = r.start + r.length - 1;
            g_lnk->spaces.push_back(&space);
            // Both the list of spaces and the group keep this address, so spaceStore must not move
            // its elements as it grows.
            g.space = &space;
            break;
        }
    }
}

// The order matters: group spaces must exist before the commands run, because cmdLocate finds a
// group through its space, and the commands must have set ranges and order before anything is
// placed. Symbols come after placement, and pool 2 is released last.
void lnkAllocate() {
    lnkMakeGroupSpaces();
    lnkFrameOverlays();
    lnkCommandPass2();
    lnkSettleOverlays();
    lnkPlaceGroups();
    for (std::size_t i = 0; i < g_lnk->spaces.size(); ++i) lnkPlaceSpace(g_lnk->spaces[i]);
    lnkFinishSymbols();
    releasePool(2);
}

}  // namespace qlink
