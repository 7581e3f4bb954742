// The linker driver's settings as the workspace keeps them: defaults, the
// option list and the parse of its items.
#include <algorithm>
#include <strings.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "ide/build/build_paths.h"
#include "ide/build/linker_driver.h"
#include "ide/build/linker_spaces.h"
#include "ide/build/option_tokens.h"
#include "ide/project/project.h"
#include "ide/settings/linker_dialog_rules.h"
#include "ide/settings/stored_text.h"
#include "platform/gcc12_warnings.h"

namespace nwb {

namespace {

// The tokens of the item being parsed, for the options that take more of it.
thread_local OptionTokens* t_itemTokens = nullptr;

// The '%' in front marks the number as hex: 255 becomes "%FF".
std::string hexUpper(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%%%" PRIX32, v);
    return text;
}

// Any radix other than kRadixDecimal is written as hex.
std::string number(uint32_t v, int radix) { return radix == kRadixDecimal ? std::to_string(v) : hexUpper(v); }

// " -<letter> <names> <start> , <length>" or, bounds end, " : <end>".
std::string rangeItem(char letter, const std::string& names, uint32_t start, uint32_t length, int radix, int bounds) {
    // The names may be one word or two: a bank area passes its name and its space joined by a
    // blank.
    std::string item = std::string(" -") + letter + " " + names + " " + number(start, radix);
    if (bounds == kBoundsLength) return item + " , " + number(length, radix);
    // The end is inclusive: start %100 with length %10 ends at %10F. A zero length writes the
    // start as the end, and readPair turns equal numbers back into length 0. The unsigned sum may
    // wrap to 0 for a range that reaches the top of the space; subtracting 1 then gives %FFFFFFFF.
    return item + " : " + number(length ? start + length - 1 : start, radix);
}

// Drops each '%', 'h' and 'H' wherever it stands, so "%1F0h" and "1F0" both give "1F0" and the
// caller can put its own single '%' in front.
std::string withoutPercentAndH(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p)
        if (*p != '%' && *p != 'h' && *p != 'H') out += *p;
    return out;
}

// The pointers still belong to the target's list and hold only while that list stands. The
// position in the vector is also the index into the settings' orders.
std::vector<const ADDRRANGE*> spacesOf(const TARGETINFO& target) {
    std::vector<const ADDRRANGE*> spaces;
    for (const ADDRRANGE* r = target.addressRanges.get(); r; r = r->next.get()) spaces.push_back(r);
    return spaces;
}

// The smallest of three limits, so that an index below it is valid in the result of spacesOf as
// well as in the orders array.
int orderSpaceCount(const TARGETINFO& target) {
    return std::min<int>(std::min<int>(target.addressSpaceCount, kLnkMaxSpaces), static_cast<int>(spacesOf(target).size()));
}

// Compares case as well, unlike the lookups of space names, which ignore it.
template <class T>
bool sameText(const T& a, const T& b) {
    return std::strcmp(a, b) == 0;
}

// The sameNode overloads compare a record's contents and leave out its next link; sameList picks
// the overload by node type. A field added to a node must be added to its overload too, or a
// change in it goes unseen by SameSettings.
bool sameNode(const LnkAssignNode& a, const LnkAssignNode& b) { return sameText(a.section, b.section) && sameText(a.space, b.space); }
bool sameNode(const LnkBankNode& a, const LnkBankNode& b) {
    return sameText(a.section, b.section) && sameText(a.bankArea, b.bankArea) && sameText(a.address, b.address);
}
bool sameNode(const LnkBankAreaNode& a, const LnkBankAreaNode& b) {
    return a.start == b.start && a.length == b.length && sameText(a.name, b.name) && sameText(a.space, b.space);
}
bool sameNode(const LnkRangeNode& a, const LnkRangeNode& b) {
    return a.start == b.start && a.length == b.length && sameText(a.name, b.name);
}
bool sameNode(const LnkSymbolNode& a, const LnkSymbolNode& b) { return sameText(a.name, b.name) && sameText(a.value, b.value); }
bool sameNode(const LnkCopyNode& a, const LnkCopyNode& b) {
    return sameText(a.section, b.section) && sameText(a.space, b.space) && sameText(a.at, b.at);
}
bool sameNode(const LnkLocateNode& a, const LnkLocateNode& b) { return sameText(a.section, b.section) && sameText(a.address, b.address); }
bool sameNode(const LnkGroupNode& a, const LnkGroupNode& b) { return sameText(a.name, b.name) && sameText(a.sections, b.sections); }
bool sameNode(const LnkNoloadNode& a, const LnkNoloadNode& b) { return sameText(a.section, b.section); }
bool sameNode(const LnkOrderNode& a, const LnkOrderNode& b) { return sameText(a.section, b.section); }

template <class Node>
bool sameList(const LnkList<Node>& a, const LnkList<Node>& b) {
    // Both lists are walked in step, so the same records in another order count as different.
    const Node* p = a.Head();
    const Node* q = b.Head();
    for (; p && q; p = p->next, q = q->next)
        if (!sameNode(*p, *q)) return false;
    // One list may have ended before the other; they are equal only when both ran out together.
    return !p && !q;
}

// A number pair of a range or bank area: start, then "," and a length or ":"
// and an end. Both numbers in the same radix; an end below the start fails.
struct NumberPair {
    uint32_t start;
    // 0 when the item gave the same start and end.
    uint32_t length;
    // Holds for both numbers, as readPair refuses a mixed pair.
    bool hex;
    // True for the "," form and false for the ":" form; the r option sets the bounds mode from it.
    bool lengthForm;
};

std::optional<NumberPair> readPair(OptionTokens& tokens) {
    // All three tokens are taken before any is checked, so a failed pair has still used them up.
    // The separator must be a token of its own, which is why rangeItem puts blanks around it.
    const auto first = tokens.Next(" ");
    const auto separator = tokens.Next(" ");
    const auto second = tokens.Next(" ");
    if (!first || !separator || !second) return std::nullopt;
    const auto a = ParseOptionNumber(TrimOptionToken(*first));
    const auto b = ParseOptionNumber(TrimOptionToken(*second));
    // The settings hold one radix for all the ranges, so a pair with one hex and one decimal
    // number could not be written back as it was.
    if (!a || !b || a->hex != b->hex) return std::nullopt;
    const std::string sep = TrimOptionToken(*separator);
    if (sep == ",") {
        // A range past the 32-bit space has no end to write in the other form.
        if (b->value > 0 && uint64_t{a->value} + b->value - 1 > UINT32_MAX) return std::nullopt;
        // Start %FFFFFF00 with length %100 ends exactly at %FFFFFFFF and passes the check above;
        // length %101 does not.
        return NumberPair{a->value, b->value, a->hex, true};
    }
    if (sep != ":" || b->value < a->value) return std::nullopt;
    // Computed in 64 bits because start 0 and end %FFFFFFFF give %100000000, which would become 0
    // in 32 bits.
    const uint64_t length = uint64_t{b->value} - a->value + 1;
    if (length > UINT32_MAX) return std::nullopt;  // the whole 32-bit space has no length
    // %100 : %1FF gives length %100. Equal numbers give length 0, the counterpart of how rangeItem
    // writes a zero length.
    return NumberPair{a->value, b->value == a->value ? 0u : static_cast<uint32_t>(length), a->hex, false};
}

// A quoted value ('...'); none when a quote is missing.
std::optional<std::string> readQuoted(OptionTokens& tokens, std::string_view delimiters) {
    const auto token = tokens.Next(delimiters);
    if (!token) return std::nullopt;
    // Only the text between the quotes is returned, and it may be empty, which differs from no
    // value. Callers treat no value as nothing to store, not as a failure.
    return Unquote(TrimOptionToken(*token), '\'');
}

// A name: empty after trimming it would vanish from the item built again.
std::optional<std::string> readName(OptionTokens& tokens, std::string_view delimiters) {
    const auto token = tokens.Next(delimiters);
    if (!token) return std::nullopt;
    std::string name = TrimOptionToken(*token);
    if (name.empty()) return std::nullopt;
    return name;
}

// The page that shows what the option of each letter holds.
struct OptionPage {
    // Each character is one option letter, not part of a word.
    std::string_view letters;
    LnkCategory category;
};
// Each letter that ParseOption accepts stands in exactly one row. A new option needs its letter
// here too, or a failure in it is reported with the tab's name alone.
constexpr OptionPage kOptionPages[] = {
    {"qwWx", kLnkGeneral},      {"Zagm", kLnkOutput},       {"r", kLnkMemoryMap}, {"G", kLnkGrouping},
    {"R", kLnkRanges},          {"d", kLnkSymbols},         {"o", kLnkOrdering},  {"A", kLnkAssignments},
    {"N", kLnkNoloading},       {"c", kLnkCopies},          {"l", kLnkLocating},  {"vVB", kLnkOverlayAreas},
    {"b", kLnkOverlays},
};

// The option letter of an address space's range.
constexpr char kRangeOption = 'r';

// The target's space a range item names; a space the target lacks may be one
// of the family's former layout, which stands for the linker's space.
ADDRRANGE* RangeSpace(const TARGETINFO& target, const std::string& name) {
    // Space names are matched without regard to case, and the first match in the target's list
    // wins.
    auto spaceNamed = [&](const std::string& wanted) -> ADDRRANGE* {
        for (ADDRRANGE* r = target.addressRanges.get(); r; r = r->next.get())
            if (strcasecmp(r->name.c_str(), wanted.c_str()) == 0) return r;
        return nullptr;
    };
    ADDRRANGE* range = spaceNamed(name);
    // The target's own name has priority; the mapped name is tried only after it. The result is
    // null when neither is found, so callers must test it.
    return range ? range : spaceNamed(LinkerSpaceName(target.familyId, name));
}

}  // namespace

// "Linker > <page>", or "Linker" for a letter no page shows.
std::string LinkerPlaceOfOption(char letter) {
    // ParseItem reports letter 0 when the failing token was empty; the loop then matches no page
    // and the tab's title is returned alone.
    std::string place = kLinkerTabTitle;
    for (const OptionPage& page : kOptionPages)
        if (letter && page.letters.find(letter) != std::string_view::npos)
            return place + kSettingPathJoin + kLnkCategoryNames[static_cast<std::size_t>(page.category)];
    return place;
}

bool SameSettings(const LinkerSettings& a, const LinkerSettings& b) {
    // The library text is compared as typed, so "a,b" and "a, b" count as different although they
    // name the same libraries.
    if (a.both != b.both || a.hex != b.hex || a.debugInfo != b.debugInfo || a.mapFile != b.mapFile || a.quiet != b.quiet ||
        a.suppressWarnings != b.suppressWarnings || a.bankVectors != b.bankVectors ||
        a.warningsAsErrors != b.warningsAsErrors || a.radix != b.radix || a.boundsMode != b.boundsMode ||
        a.bankVector != b.bankVector || a.libraries != b.libraries)
        return false;
    // Compares every slot, including those beyond the current target's spaces. The target's
    // address ranges are not part of LinkerSettings, so a change in them does not show here.
    for (int i = 0; i < kLnkMaxSpaces; ++i)
        if (!sameList(a.orders[i], b.orders[i])) return false;
    return sameList(a.assignments, b.assignments) && sameList(a.banks, b.banks) && sameList(a.bankAreas, b.bankAreas) &&
           sameList(a.ranges, b.ranges) && sameList(a.symbols, b.symbols) && sameList(a.copies, b.copies) &&
           sameList(a.locates, b.locates) && sameList(a.groups, b.groups) && sameList(a.noloads, b.noloads);
}

NrLinker::NrLinker(const BuildContext& context) : context_(context) {}

// Replaces settings_ as a whole, lists included; the target's ranges and overlaySupport_ stay as
// they are.
void NrLinker::SetDefaults() { settings_ = LinkerSettings{}; }

void NrLinker::SetDebugDefaults() {
    settings_ = LinkerSettings{};
    // both and hex are set together, as option Z and the Output page do it.
    settings_.both = 1;
    settings_.hex = 1;
    settings_.debugInfo = 1;
    settings_.mapFile = 1;
    settings_.quiet = 1;
}

// The target is needed because the address ranges are kept there and not in the settings.
OptionList NrLinker::BuildOptionList(NrProject& project) { return BuildOptionList(project.GetTarget()); }

OptionList NrLinker::BuildOptionList(const TARGETINFO& target) {
    const LinkerSettings& s = settings_;
    // The list is rebuilt from nothing on each call. Its items are written in the form ParseItem
    // reads, so a change of wording here needs the same change in ParseOption.
    options_.clear();
    std::string item;
    // both is tested first since hex is set with it; Z alone brings back both flags.
    if (s.both)
        item += " -Z";
    else if (s.hex)
        item += " -a";
    const std::pair<int, const char*> switches[] = {
        {s.debugInfo, " -g"}, {s.mapFile, " -m"}, {s.quiet, " -q"}, {s.suppressWarnings, " -w"},
        {s.warningsAsErrors, " -W"}, {s.bankVectors, " -v"},
    };
    // The switches share one item, such as " -Z -g -q". ParseItem can read on after a switch,
    // while an option with operands ends its item and so gets one of its own below.
    for (const auto& [on, text] : switches)
        if (on) item += text;
    if (!item.empty()) options_.push_back(item);
    // The vector is written only while bank vectors are on, so its value is not in the list when
    // they are off. %1F0 is written as " -V '%1f0'".
    if (s.bankVectors) {
        char text[32];
        std::snprintf(text, sizeof text, " -V '%%%" PRIx32 "'", s.bankVector);
        options_.push_back(text);
    }
    // FirstUnkeptSetting walks the lists in this same order, so what it finds is the first one met
    // in the option list.
    for (const LnkAssignNode* n = s.assignments.Head(); n; n = n->next)
        options_.push_back(std::string(" -A ") + n->section + " " + n->space);
    for (const LnkBankNode* n = s.banks.Head(); n; n = n->next)
        options_.push_back(std::string(" -b ") + n->section + " " + n->bankArea + " @ '" + n->address + "'");
    for (const LnkBankAreaNode* n = s.bankAreas.Head(); n; n = n->next)
        options_.push_back(rangeItem('B', std::string(n->name) + " " + n->space, n->start, n->length, s.radix, s.boundsMode));
    for (const LnkCopyNode* n = s.copies.Head(); n; n = n->next)
        options_.push_back(std::string(" -c ") + n->section + " " + n->space + " @ '" + n->at + "'");
    for (const LnkSymbolNode* n = s.symbols.Head(); n; n = n->next)
        options_.push_back(std::string(" -d ") + n->name + " = '" + n->value + "'");
    for (const LnkGroupNode* n = s.groups.Head(); n; n = n->next)
        options_.push_back(std::string(" -G ") + n->name + " = '" + n->sections + "'");
    for (const LnkNoloadNode* n = s.noloads.Head(); n; n = n->next) options_.push_back(std::string(" -N '") + n->section + "'");
    // The address is reduced to its digits and gets one '%', which the parser removes again:
    // "1F0h" is written as '%1F0' and comes back as "1F0".
    for (const LnkLocateNode* n = s.locates.Head(); n; n = n->next)
        options_.push_back(std::string(" -l ") + n->section + " '%" + withoutPercentAndH(n->address) + "'");
    for (const LnkRangeNode* n = s.ranges.Head(); n; n = n->next)
        options_.push_back(rangeItem('R', n->name, n->start, n->length, s.radix, s.boundsMode));
    const std::vector<const ADDRRANGE*> spaces = spacesOf(target);
    // Slot i of the orders belongs to the target's space at position i, and the item carries that
    // space's name. Orders in slots past the count are not written.
    for (int i = 0; i < orderSpaceCount(target); ++i) {
        // An item without names would add nothing when read, so an empty order is left out.
        if (s.orders[i].Empty()) continue;
        std::string names;
        NV_GCC12_IGNORE_BEGIN("-Wrestrict")
        for (const LnkOrderNode* n = s.orders[i].Head(); n; n = n->next) names += (names.empty() ? "" : ",") + std::string(n->section);
        NV_GCC12_IGNORE_END
        options_.push_back(" -o " + spaces[i]->name + " " + names);
    }
    // Each space of the target gets an item, changed or not. These items also carry the radix and
    // bounds form, which have no option of their own.
    for (const ADDRRANGE* r : spaces) options_.push_back(rangeItem('r', r->name, r->start, r->length, s.radix, s.boundsMode));
    // Each library gets its own item; the parser joins them again with ", ".
    for (const std::string& library : SplitList(s.libraries)) options_.push_back(" -x " + library);
    return options_;
}

// Looks for the first value that would not survive being written and read back, because it
// contains a character at which the parser ends that token. Library names and section orders are
// not examined.
std::optional<UnkeptSetting> NrLinker::FirstUnkeptSetting() const {
    const LinkerSettings& s = settings_;
    std::optional<UnkeptSetting> found;
    const auto holds = [&found](const std::string& field, const char* value, std::string_view stops) {
        // The first find stays; later calls do nothing, so the walk below needs no early exit.
        if (found) return;
        // Each value must be tested with the same stop set that ParseOption uses for it, otherwise
        // a value passes here and is still cut when read.
        const std::size_t at = std::string_view(value).find_first_of(stops);
        if (at != std::string_view::npos) found = UnkeptSetting{field, value[at]};
    };
    // For values typed in a dialog; the field is named by that dialog's own label.
    const auto check = [&holds](LnkDialogKind kind, const char* value, std::string_view stops) {
        holds(LnkDialog(kind).textField, value, stops);
    };
    // Names are read up to a blank (an assignment's space up to '='); the pages
    // take only names of the linker's rule, but an older file may hold others.
    const auto name = [&holds](LnkCategory category, const char* what, const char* value) {
        holds(std::string(kLnkCategoryNames[static_cast<std::size_t>(category)]) + " " + what, value, kLnkNameStop);
    };
    // Each record in the order of its item: names first, then the quoted text.
    for (const LnkAssignNode* n = s.assignments.Head(); n; n = n->next) {
        name(kLnkAssignments, "section", n->section);
        // The space is the last operand of its item and is read with kLnkValueStop, not with the
        // name stops, so it is tested with that set.
        holds(std::string(kLnkCategoryNames[kLnkAssignments]) + " space", n->space, kLnkValueStop);
    }
    for (const LnkBankNode* n = s.banks.Head(); n; n = n->next) {
        name(kLnkOverlays, "section", n->section);
        name(kLnkOverlays, "bank area", n->bankArea);
        check(LnkDialogKind::Bank, n->address, kLnkAddressStop);
    }
    for (const LnkBankAreaNode* n = s.bankAreas.Head(); n; n = n->next) {
        // Start and length are numbers that rangeItem formats, so only the two names can hold a
        // stop.
        name(kLnkOverlayAreas, "name", n->name);
        name(kLnkOverlayAreas, "space", n->space);
    }
    for (const LnkCopyNode* n = s.copies.Head(); n; n = n->next) {
        name(kLnkCopies, "section", n->section);
        name(kLnkCopies, "space", n->space);
        check(LnkDialogKind::Copy, n->at, kLnkAddressStop);
    }
    for (const LnkSymbolNode* n = s.symbols.Head(); n; n = n->next) {
        name(kLnkSymbols, "name", n->name);
        check(LnkDialogKind::Symbol, n->value, kLnkValueStop);
    }
    for (const LnkGroupNode* n = s.groups.Head(); n; n = n->next) {
        name(kLnkGrouping, "name", n->name);
        check(LnkDialogKind::Group, n->sections, kLnkValueStop);
    }
    // The section text has a stop set of its own, the one case N reads with.
    for (const LnkNoloadNode* n = s.noloads.Head(); n; n = n->next)
        check(LnkDialogKind::Noload, n->section, kLnkNoloadStop);
    for (const LnkLocateNode* n = s.locates.Head(); n; n = n->next) {
        name(kLnkLocating, "section", n->section);
        // Tested with kLnkValueStop, as case l reads it, and not with the address stops of
        // overlays and copies.
        check(LnkDialogKind::Locate, n->address, kLnkValueStop);
    }
    for (const LnkRangeNode* n = s.ranges.Head(); n; n = n->next) name(kLnkRanges, "name", n->name);
    return found;
}

std::optional<std::string> NrLinker::ParseOptionString(const std::string& item, NrProject& project) {
    // The r items set the target's address spaces, which the project owns.
    char failed = 0;
    // No value means success. On failure the options read earlier in the item stay applied, as
    // ParseOption writes straight into settings_.
    if (ParseItem(item, project.GetTarget(), &failed)) return std::nullopt;
    return LinkerPlaceOfOption(failed);
}

RangeReview NrLinker::ReviewRanges(TARGETINFO& target, const TARGETINFO& defaults) const {
    // The namespace must be written out: inside the class the plain name finds this method, which
    // would then call itself without end.
    return nwb::ReviewRanges(target, defaults);
}

// ParseOption accepts an r item whose space the target lacks and stores no range for it. This test
// lets a caller notice such an item; it changes neither settings nor target.
bool NrLinker::NamesMissingSpace(const std::string& item, const TARGETINFO& target) const {
    OptionTokens tokens(item);
    const std::optional<std::string> option = tokens.Next(" -");
    // The whole token must be "r", not merely start with it.
    if (!option || TrimOptionToken(*option) != std::string(1, kRangeOption)) return false;
    const auto space = readName(tokens, kLnkNameStop);
    // An item that does not read is said as any other unread item.
    return space && readPair(tokens) && !RangeSpace(target, *space);
}

void NrLinker::ParseOption(int* success, int* done, const char* token, NrProject& project) {
    // Called outside ParseItem, this reaches switches only: an option with operands has no item
    // text to read them from.
    ParseOption(success, done, token, project.GetTarget());
}

bool NrLinker::ParseItem(const std::string& item, TARGETINFO& target, char* failed) {
    OptionTokens tokens(item);
    // The former pointer is put back at the end, so a nested parse leaves the outer one intact and
    // t_itemTokens does not go on pointing to the local tokens.
    OptionTokens* previous = t_itemTokens;
    t_itemTokens = &tokens;
    int success = 1;
    int done = 0;
    // Switches leave done at 0 and the loop reads on, so " -g -m" sets both. An option with
    // operands sets done, and whatever follows it in the item is not read.
    while (success && !done) {
        const std::optional<std::string> token = tokens.Next(" -");
        // An item without any option counts as read, not as failed.
        if (!token) break;
        ParseOption(&success, &done, token->c_str(), target);
        if (!success && failed) {
            const std::string letter = TrimOptionToken(*token);
            *failed = letter.empty() ? 0 : letter.front();
        }
    }
    t_itemTokens = previous;
    return success != 0;
}

void NrLinker::ParseOption(int* success, int* done, const char* token, TARGETINFO& target) {
    LinkerSettings& s = settings_;
    // A null token is taken as an empty one, which gives letter 0 and fails in the default case.
    const std::string t = TrimOptionToken(token ? token : "");
    // Only the first character decides; the rest of the token is ignored.
    const char letter = t.empty() ? 0 : t[0];
    switch (letter) {
    case 'W': s.warningsAsErrors = 1; return;
    // Sets hex too, because other code tests hex by itself.
    case 'Z': s.both = 1; s.hex = 1; return;
    case 'a': s.hex = 1; return;
    case 'g': s.debugInfo = 1; return;
    case 'm': s.mapFile = 1; return;
    case 'q': s.quiet = 1; return;
    case 'v': s.bankVectors = 1; return;
    case 'w': s.suppressWarnings = 1; return;
    // These letters take operands and are handled in the second switch. A new one must be listed
    // in both, or the default here refuses it.
    case 'A': case 'B': case 'G': case 'N': case 'R': case 'V': case 'b': case 'c': case 'd': case 'l': case 'o':
    case 'r': case 'x': break;
    default: *success = 0; return;
    }
    *done = 1;
    // Stands in when no ParseItem is running, so that the reads below have an object to work on
    // and find no operands.
    OptionTokens empty("");
    OptionTokens& tokens = t_itemTokens ? *t_itemTokens : empty;
    auto fail = [&] { *success = 0; };
    switch (letter) {
    case 'A': {
        const auto section = readName(tokens, kLnkNameStop);
        const auto space = readName(tokens, kLnkValueStop);
        if (!section || !space) return fail();
        // The record is filled in a local node and appended only when every field was accepted, so
        // a failure adds no partial record to the list. The other list options do the same.
        LnkAssignNode node{};
        if (!SetField(node.section, *section) || !SetField(node.space, *space)) return fail();
        *s.assignments.Append() = node;
        return;
    }
    case 'B': {
        const auto name = readName(tokens, kLnkNameStop);
        const auto space = readName(tokens, kLnkNameStop);
        if (!name || !space) return fail();
        // The tokens can be read forward only, so the pair must come after both names, in the
        // order rangeItem writes them.
        const auto pair = readPair(tokens);
        if (!pair) return fail();
        LnkBankAreaNode node{};
        if (!SetField(node.name, *name) || !SetField(node.space, *space)) return fail();
        node.start = pair->start;
        node.length = pair->length;
        *s.bankAreas.Append() = node;
        return;
    }
    case 'R': {
        const auto name = readName(tokens, kLnkNameStop);
        if (!name) return fail();
        // Both bounds forms arrive here as start and length; the form itself is kept only from r
        // items.
        const auto pair = readPair(tokens);
        if (!pair) return fail();
        LnkRangeNode node{};
        if (!SetField(node.name, *name)) return fail();
        node.start = pair->start;
        node.length = pair->length;
        *s.ranges.Append() = node;
        return;
    }
    // Groups and symbols share one layout, a name and a quoted value, and differ only in the list
    // they go to.
    case 'G':
    case 'd': {
        const auto name = readName(tokens, kLnkNameStop);
        if (!name) return fail();
        const auto value = readQuoted(tokens, kLnkValueStop);
        if (!value) return;  // an open quote changes nothing
        if (letter == 'G') {
            LnkGroupNode node{};
            if (!SetField(node.name, *name) || !SetField(node.sections, *value)) return fail();
            *s.groups.Append() = node;
        } else {
            LnkSymbolNode node{};
            if (!SetField(node.name, *name) || !SetField(node.value, *value)) return fail();
            *s.symbols.Append() = node;
        }
        return;
    }
    case 'N': {
        const auto value = readQuoted(tokens, kLnkNoloadStop);
        // Missing quotes leave the list alone and the item still counts as read.
        if (!value) return;
        LnkNoloadNode node{};
        if (!SetField(node.section, *value)) return fail();
        *s.noloads.Append() = node;
        return;
    }
    case 'V': {
        // The text is brought to bare digits and given one '%', so "1F0h" and "%1F0" are both read
        // as hex 1F0.
        const auto value = readQuoted(tokens, " ");
        if (!value) return;
        NV_GCC12_IGNORE_BEGIN("-Wrestrict")
        const auto n = ParseOptionNumber("%" + withoutPercentAndH(value->c_str()));
        NV_GCC12_IGNORE_END
        if (!n) return fail();
        // Whether the vector is used is a separate switch, v; this option does not turn it on.
        s.bankVector = n->value;
        return;
    }
    // Both have two names and a quoted address; the second name is a bank area for b and a space
    // for c.
    case 'b':
    case 'c': {
        const auto section = readName(tokens, kLnkNameStop);
        const auto second = readName(tokens, kLnkNameStop);
        if (!section || !second) return fail();
        const auto address = readQuoted(tokens, kLnkAddressStop);
        if (!address) return;
        if (letter == 'b') {
            LnkBankNode node{};
            if (!SetField(node.section, *section) || !SetField(node.bankArea, *second) || !SetField(node.address, *address))
                return fail();
            *s.banks.Append() = node;
        } else {
            LnkCopyNode node{};
            if (!SetField(node.section, *section) || !SetField(node.space, *second) || !SetField(node.at, *address))
                return fail();
            *s.copies.Append() = node;
        }
        return;
    }
    case 'l': {
        const auto section = readName(tokens, kLnkNameStop);
        if (!section) return fail();
        // Not const, because the leading '%' is removed in place below.
        auto address = readQuoted(tokens, kLnkValueStop);
        if (!address) return;
        // The writer puts a '%' before the address as typed; it is not the user's.
        if (!address->empty() && address->front() == '%') address->erase(0, 1);
        LnkLocateNode node{};
        if (!SetField(node.section, *section) || !SetField(node.address, *address)) return fail();
        *s.locates.Append() = node;
        return;
    }
    case 'o': {
        const auto space = readName(tokens, kLnkNameStop);
        if (!space) return fail();
        const std::vector<const ADDRRANGE*> spaces = spacesOf(target);
        // Gives a position that is valid for s.orders too, since the search stops at
        // orderSpaceCount; -1 means not found.
        auto indexOf = [&](const std::string& name) {
            for (int i = 0; i < orderSpaceCount(target); ++i)
                if (strcasecmp(spaces[i]->name.c_str(), name.c_str()) == 0) return i;
            return -1;
        };
        // A space of the family's former layout orders the linker's space it stood for.
        int index = indexOf(*space);
        // The current name is tried first, so a space the target really has is never replaced by
        // its mapped one.
        if (index < 0) index = indexOf(LinkerSpaceName(target.familyId, *space));
        if (index < 0) return fail();
        // A longer name fails here, while takeOrder cuts it to the field.
        constexpr std::size_t kOrderNameMax = 63;
        // Names are appended as they are read: those before a failing name stay in the list, and a
        // second item for the same space adds to the first.
        while (const auto token = tokens.Next(" ,")) {
            const std::string name = TrimOptionToken(*token);
            LnkOrderNode node{};
            if (name.empty() || name.size() > kOrderNameMax || !SetField(node.section, name)) return fail();
            *s.orders[index].Append() = node;
        }
        return;
    }
    case 'r': {
        const auto space = readName(tokens, kLnkNameStop);
        if (!space) return fail();
        const auto pair = readPair(tokens);
        if (!pair) return fail();
        // Each r item overwrites both values, so the last one read decides. BuildOptionList writes
        // all of them in one form, which keeps its own items consistent.
        s.radix = pair->hex ? kRadixHex : kRadixDecimal;
        s.boundsMode = pair->lengthForm ? kBoundsLength : kBoundsEnd;
        ADDRRANGE* range = RangeSpace(target, *space);
        // An unknown space is no failure here: the radix and bounds form are still taken, and
        // NamesMissingSpace can tell the caller about the range.
        if (range) {
            range->start = pair->start;
            range->length = pair->length;
        }
        return;
    }
    case 'x': {
        // Stops at a comma only, so a library path may contain blanks.
        const auto library = readName(tokens, ",");
        if (!library) return fail();
        // Collects the libraries of separate items into one text: "a" and then "b" give "a, b".
        // The separator is left out before the first.
        if (!s.libraries.empty()) s.libraries += ", ";
        s.libraries += *library;
        return;
    }
    default: return;
    }
}

}  // namespace nwb
