// The linker driver and its thirteen settings pages: the pages get copies of
// the settings before the sheet is shown; after OK the driver takes back
// the switches always and a list only when its page was modified.
#include <algorithm>

#include "ide/build/linker_driver.h"
#include "platform/gcc12_warnings.h"

namespace nwb {

namespace {

// Copies a page's list into the settings only when the user changed it there, then clears the
// flag, so a second take-back finds nothing to do. A step that still needs the flag must run
// before this call.
template <class Node>
void takeBack(LnkList<Node>& settings, LnkListPage<Node>& page) {
    if (!page.modified) return;
    settings.CopyFrom(page.list.Head());
    page.modified = false;
}

// Names of one order text: separated by runs of blanks and commas.
void takeOrder(LnkList<LnkOrderNode>& order, const std::string& text) {
    // The old order goes first, so an empty text leaves an empty order.
    order.Clear();
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ',')) ++i;
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != ',') ++end;
        // Blanks or commas at the end of the text leave end equal to i, and no record is added. "
        // a,, b " gives two records, "a" and "b".
        if (end > i) {
            // A name longer than the record holds is cut to its field.
            const std::string name = text.substr(i, std::min<std::size_t>(end - i, sizeof(LnkOrderNode::section) - 1));
            SetField(order.Append()->section, name);
        }
        i = end;
    }
}

}  // namespace

int NrLinker::SettingsToPages(const TARGETINFO& target) {
    const LinkerSettings& s = settings_;
    LinkerPages& p = pages_;
    p.general.quiet = s.quiet;
    p.general.suppressWarnings = s.suppressWarnings;
    // The page holds one of three values: 0 for off, 1 for on, 2 for on while warnings are also
    // suppressed. PagesToSettings takes 1 and 2 alike as on.
    p.general.warningsAsErrors = s.warningsAsErrors ? (s.suppressWarnings ? 2 : 1) : 0;
    p.general.libraries = s.libraries;
    p.output.mapFile = s.mapFile;
    p.output.debugInfo = s.debugInfo;
    // Two flags become one choice, and both is asked first because it is stored together with hex.
    p.output.format = s.both ? LnkOutputFormat::Both : (s.hex ? LnkOutputFormat::HexOnly : LnkOutputFormat::CoffOnly);
    p.bankAreas.overlaySupport = overlaySupport_;
    // Without overlay support the page shows bank vectors as off, whatever the settings hold.
    p.bankAreas.bankVectors = overlaySupport_ ? s.bankVectors : 0;
    p.bankAreas.bankVector = s.bankVector;
    p.bankAreas.Set(s.bankAreas.Head());
    p.memory.radix = s.radix;
    p.memory.boundsMode = s.boundsMode;
    p.memory.LoadMemoryMap(target);
    int i = 0;
    // The captions follow the target's list order and stop at kLnkMaxSpaces, the size the loop
    // below also uses for the order texts.
    for (const ADDRRANGE* r = target.addressRanges.get(); r && i < kLnkMaxSpaces; r = r->next.get(), ++i) {
        p.memory.captions[i] = r->name + ":";
        p.ordering.captions[i] = r->name + ":";
    }
    for (i = 0; i < kLnkMaxSpaces; ++i) {
        // The text is cleared before the count is tested, so a space beyond the target's count
        // shows no order from an earlier target.
        p.ordering.orders[i].clear();
        if (i >= target.addressSpaceCount) continue;
        NV_GCC12_IGNORE_BEGIN("-Wrestrict")
        for (const LnkOrderNode* n = s.orders[i].Head(); n; n = n->next)
            p.ordering.orders[i] += (p.ordering.orders[i].empty() ? "" : ",") + std::string(n->section);
        NV_GCC12_IGNORE_END
    }
    p.ranges.Set(s.ranges.Head());
    p.assign.Set(s.assignments.Head());
    p.banks.Set(s.banks.Head());
    p.symbols.Set(s.symbols.Head());
    p.locate.Set(s.locates.Head());
    p.group.Set(s.groups.Head());
    p.noload.Set(s.noloads.Head());
    p.copies.Set(s.copies.Head());
    return 1;
}

void NrLinker::PagesToSettings(TARGETINFO& target) {
    LinkerSettings& s = settings_;
    LinkerPages& p = pages_;
    s.both = p.output.format == LnkOutputFormat::Both;
    // Both and HexOnly each set hex, so Both is stored as both = 1 and hex = 1, the pair that
    // option Z sets.
    s.hex = p.output.format != LnkOutputFormat::CoffOnly;
    s.debugInfo = p.output.debugInfo != 0;
    s.mapFile = p.output.mapFile != 0;
    s.quiet = p.general.quiet != 0;
    s.suppressWarnings = p.general.suppressWarnings != 0;
    s.warningsAsErrors = p.general.warningsAsErrors != 0;
    s.bankVectors = p.bankAreas.bankVectors != 0;
    s.bankVector = p.bankAreas.bankVector;
    s.libraries = p.general.libraries;
    takeBack(s.assignments, p.assign);
    takeBack(s.ranges, p.ranges);
    // Must come before takeBack on the bank areas, which clears the modified flag tested here.
    if (p.bankAreas.modified) overlaySupport_ = p.bankAreas.overlaySupport;
    takeBack(s.bankAreas, p.bankAreas);
    takeBack(s.banks, p.banks);
    takeBack(s.symbols, p.symbols);
    takeBack(s.groups, p.group);
    takeBack(s.noloads, p.noload);
    takeBack(s.locates, p.locate);
    takeBack(s.copies, p.copies);
    // The ranges go into the target, not into settings_. Radix and bounds form are edited on the
    // same page, so the one flag covers all three.
    if (p.memory.modified) {
        p.memory.StoreMemoryMap(target);
        s.radix = p.memory.radix;
        s.boundsMode = p.memory.boundsMode;
        p.memory.modified = false;
    }
    if (p.ordering.modified) {
        // One flag covers the texts of every space, so all the orders are rebuilt even when one
        // text was edited.
        for (int i = 0; i < kLnkMaxSpaces; ++i) takeOrder(s.orders[i], p.ordering.orders[i]);
        p.ordering.modified = false;
    }
    // Set on each call, without comparing old and new values.
    settingsChanged_ = 1;
}

}  // namespace nwb
