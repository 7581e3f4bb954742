// Branch-size optimisation between the passes: rounds over the recorded
// branch sites, each handed back to the module that recorded it, until a
// round changes nothing.
#include "qasm/core/module/module.h"

#include <vector>

#include "qasm/core/diag/diag.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/object/section.h"

std::int32_t miOptimizeBranch(BranchSite* site, std::int32_t* settled) {
    // Block padding is resized where the growths are applied; it stays for
    // the rounds after.
    if (omfIsAlignPad(site)) return 0;
    SectionRecord* savedSection = g_currentSection;
    const std::uint32_t savedLocation = site->section->location;
    g_currentSection = site->section;
    site->section->location = site->location;
    std::int32_t growth = 0;
    ExprValue target{};
    if (asmEvalTree(&target, site->target) == 0) {
        // Each site goes back to the module that recorded it.
        if (site->moduleType != g_descriptor.moduleType) miFillDescriptor(site->moduleType);
        if (g_descriptor.branchOptimiser) growth = g_descriptor.branchOptimiser(site, &target, settled);
        else *settled = 1;
    }
    site->section->location = savedLocation;
    g_currentSection = savedSection;
    return growth;
}

void miOptimiseBranches() {
    const std::int32_t moduleType = g_descriptor.moduleType;
    // Growth can only go on while some site changes; a module that flips a
    // site back and forth must not hang the assembler.
    constexpr int kMaxRounds = 1000;
    // Kept from run to run, like the arenas: its memory is reused.
    static std::vector<BranchGrowth> growths;
    for (int round = 0;; ++round) {
        if (round == kMaxRounds) yyfatali(kFatalInternalAt, "qasm", __LINE__);
        // Every site of a round sees the layout the round started with; the
        // round's growths are then applied together, so a round costs one
        // pass over the sites and one sweep per section that changed.
        growths.clear();
        for (BranchSite** link = omfBranchSiteLink(); *link;) {
            BranchSite* site = *link;
            std::int32_t settled = 0;
            const std::int32_t growth = miOptimizeBranch(site, &settled);
            if (growth != 0) growths.push_back(BranchGrowth{site, growth});
            if (settled)
                *link = site->next;
            else
                link = &site->next;
        }
        omfApplyBranchGrowths(growths);
        if (growths.empty()) break;
    }
    if (g_descriptor.moduleType != moduleType && moduleType != 0) miFillDescriptor(moduleType);
}

void miPreparePass2() {
    if (omfPass2Prepared()) return;
    omfDropUnusedAndClose();
    miOptimiseBranches();
    omfLayOutForPass2();
}
