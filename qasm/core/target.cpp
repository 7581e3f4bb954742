/*
 * Keeps the run's table of target processors and remembers which one is selected. asmInitTargets
 * fills g_rows from the constant table and must run before any lookup, since until then the rows
 * have no names to match. Row 0 is a changeable derivative row that begins as a copy of row 1, and
 * the host's -p option can give it a name. Lookups return pointers into g_rows, and the selection
 * is one such pointer, so a change to a row is seen through both.
 */
#include "qasm/core/target.h"

#include <strings.h>

#include <cstring>

#include "qasm/core/asmstate.h"
#include "qasm/core/nametable.h"

namespace {

const char* const kOrvoOff[] = {".mmregs", ".romsize", ".target", ".vector", nullptr};
const char* const kVelkOff[] = {".asect", ".mmregs", ".romsize", ".sblock", ".target", ".usect", nullptr};
const char* const kVelkReOff[] = {".bss", ".data", ".mmregs", ".romsize", ".text", nullptr};
const char* const kDalenFOff[] = {".bss", ".data", ".mmregs", ".target", ".text", nullptr};
const char* const kMirrixOff[] = {".asect", ".bss", ".data", ".mmregs", ".sblock", ".target", ".usect", ".vector", nullptr};
const char* const kDalenAOff[] = {".asect", ".bss", ".data", ".mmregs", ".sblock", ".target", ".usect", nullptr};
const char* const kDalenBOff[] = {".target", ".romsize", ".$if", nullptr};
const char* const kDalenCOff[] = {".target", ".romsize", nullptr};
const char* const kDalenDOff[] = {".bss", ".data", ".mmregs", ".target", ".text", nullptr};
const char* const kVelkPlusOff[] = {".asect", ".romsize", ".sblock", ".target", ".usect", nullptr};
const char* const kTolqOff[] = {".mmregs", ".target", ".romsize", ".vector", nullptr};

// The null at the end stops the loop in asmInitTargets that turns these names into list nodes.
const char* const kVelkExcluded[] = {"btj", "btjnz", "btjz", "ldx", nullptr};
const char* const kVelkPlusExcluded[] = {"wdh", nullptr};

struct BuiltinRow {
    const char* name;
    std::int32_t targetType;
    std::int32_t moduleType;
    const char* const* off;
    const char* const* excluded;
    std::uint32_t vectorOrigin;
};

// Entry i lands in g_rows[i + 1], and the first entry also seeds row 0, so putting another one
// first changes what a derivative starts from. A new entry needs kTargetRows raised with it.
const BuiltinRow kBuiltin[kTargetRows - 1] = {
    {"OrvoN", 6, 5, kOrvoOff, nullptr, 0},
    {"OrvoI", 6, 5, kOrvoOff, nullptr, 0},
    {"OrvoB", 4, 4, kOrvoOff, nullptr, 0},
    {"OrvoBL", 4, 4, kOrvoOff, nullptr, 0},
    {"OrvoBS", 5, 4, kOrvoOff, nullptr, 0},
    {"OrvoBSL", 5, 4, kOrvoOff, nullptr, 0},
    {"OrvoD", 7, 6, kOrvoOff, nullptr, 0},
    {"OrvoDL", 7, 6, kOrvoOff, nullptr, 0},
    {"OrvoDS", 8, 7, kOrvoOff, nullptr, 0},
    {"OrvoDSL", 8, 7, kOrvoOff, nullptr, 0},
    {"Velk", 0, 1, kVelkOff, kVelkExcluded, 0},
    {"VelkRa", 0, 1, kVelkOff, kVelkExcluded, 0},
    {"VelkRe", 2, 1, kVelkReOff, kVelkExcluded, 0},
    {"DalenF", 9, 8, kDalenFOff, nullptr, 0},
    {"Mirrix", 11, 10, kMirrixOff, nullptr, 4092},
    {"DalenA", 10, 9, kDalenAOff, nullptr, 4092},
    {"PavoJ", 12, 11, kDalenBOff, nullptr, 0},
    {"DalenB", 12, 11, kDalenBOff, nullptr, 0},
    {"DalenC", 13, 12, kDalenCOff, nullptr, 0},
    {"DalenD", 3, 1, kDalenDOff, nullptr, 4092},
    {"Velk+", 1, 2, kVelkPlusOff, kVelkPlusExcluded, 0},
    {"VelkMini", 1, 2, kVelkPlusOff, kVelkPlusExcluded, 0},
    {"Tolq", 14, 13, kTolqOff, nullptr, 0},
};

TargetRow g_rows[kTargetRows];
// Rows do not share nodes: three rows with four names take 12 and two rows with one name take 2.
// Longer lists must still fit the array.
ExcludedMnemonic g_excluded[16];  // the built-in rows name 14
TargetRow* g_selected = nullptr;

// Ignores case and returns the first match, so starting at 0 lets a named derivative row hide a
// built-in row of the same name.
TargetRow* findFrom(int first, const char* name) {
    for (int i = first; i < kTargetRows; ++i)
        if (g_rows[i].name && strcasecmp(g_rows[i].name, name) == 0) return &g_rows[i];
    return nullptr;
}

}  // namespace

void asmInitTargets() {
    int nextExcluded = 0;
    for (int i = 1; i < kTargetRows; ++i) {
        const BuiltinRow& b = kBuiltin[i - 1];
        ExcludedMnemonic* list = nullptr;
        // Points at the link to fill next, which keeps the nodes in table order without a special
        // case for the first.
        ExcludedMnemonic** tail = &list;
        for (const char* const* m = b.excluded; m && *m; ++m) {
            ExcludedMnemonic* e = &g_excluded[nextExcluded++];
            e->next = nullptr;
            e->mnemonic = *m;
            *tail = e;
            tail = &e->next;
        }
        // The values follow the member order of TargetRow, where the name comes third, not first
        // as in BuiltinRow.
        g_rows[i] = TargetRow{b.targetType, b.moduleType, b.name, b.off, list, b.vectorOrigin};
    }
    // The derivative row starts as OrvoN without a name.
    g_rows[0] = g_rows[1];
    g_rows[0].name = "";
    g_selected = nullptr;
}

TargetRow* asmFindTarget(const char* name) { return findFrom(0, name); }
TargetRow* asmFindBuiltinTarget(const char* name) { return findFrom(1, name); }
TargetRow* asmDerivativeRow() { return &g_rows[0]; }
TargetRow* asmSelectedTarget() { return g_selected; }

// Another row of the same target type replaces the selection: OrvoI after OrvoN (both 6) returns
// 0, while OrvoB (4) returns 8 and leaves OrvoN selected.
int asmSelectTarget(TargetRow* row) {
    if (g_selected && g_selected->targetType != row->targetType) return 8;
    g_selected = row;
    return 0;
}

void asmApplyHostTarget(int argc, char** argv) {
    const DllEntryArgs* host = g_asm.host;
    if (!host || !host->category) return;
    // The first argument that starts with -p decides: if its name is empty or longer than 127
    // characters, row 0 keeps its name and later options are not tried.
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-' || argv[i][1] != 'p') continue;
        const char* name = argv[i] + 2;
        if (!*name || std::strlen(name) > 127) return;
        g_rows[0].name = nameIntern(name);
        return;
    }
}

bool asmReadDerivativeFile(const char*, const char*) { return false; }

void asmLoadProcessorModules() {}
