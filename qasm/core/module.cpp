/*
 * Holds the one processor descriptor and searches its tables for the words of a statement. The
 * lookups are binary searches, so each table must be sorted in the order its comparison uses, and
 * a table with count 0 is never touched. An instruction row found here can go to
 * miAssembleStatement, which hands it to the descriptor's parse hook.
 */
#include "qasm/core/module.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "qasm/core/asmstate.h"
#include "qasm/core/diag.h"

ProcessorDescriptor g_descriptor;

namespace {

// Compares a word, folded to upper case, with an upper-case key in signed
// byte order; a word that ends first is smaller. Sets `rest` to where the
// word goes on when the key ended first.
int compareUpper(const char* word, const char* key, const char** rest) {
    // Key ADD against word add.b: the key ends at index 3, rest becomes ".b" and the result is 1.
    // If the bytes differ earlier, rest is left unset.
    std::size_t i = 0;
    for (;; ++i) {
        const signed char k = static_cast<signed char>(key[i]);
        const signed char w = static_cast<signed char>(std::toupper(static_cast<unsigned char>(word[i])));
        if (k == 0) {
            if (rest) *rest = word + i;
            return w == 0 ? 0 : 1;
        }
        if (w != k) return w < k ? -1 : 1;
    }
}

}  // namespace

// With every count zero, the searches find nothing until a module fills the tables.
void miClearDescriptor() { std::memset(&g_descriptor, 0, sizeof g_descriptor); }

const InstructionRow* miFindInstruction(const char* word, std::uint16_t* suffix) {
    if (suffix) *suffix = 0;
    std::int32_t lo = 0, hi = g_descriptor.instructionCount - 1;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        const InstructionRow* row = &g_descriptor.instructions[mid];
        const char* rest = nullptr;
        int c = compareUpper(word, row->mnemonic, &rest);
        // Must run before the search narrows: add.b compares greater than ADD, so the loop would
        // otherwise move past the row that owns the suffix. The hook's answer is final, even when
        // null.
        if (c > 0 && rest && *rest == '.' && g_descriptor.decoderLookup) return g_descriptor.decoderLookup(row, rest);
        if (c == 0) return row;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}

const RegisterRow* miFindRegister(const char* word) {
    std::int32_t lo = 0, hi = g_descriptor.registerCount - 1;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        int c = compareUpper(word, g_descriptor.registers[mid].name, nullptr);
        if (c == 0) return &g_descriptor.registers[mid];
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}

const ConditionRow* miFindCondition(const char* word) {
    std::int32_t lo = 0, hi = g_descriptor.conditionCount - 1;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        // strcasecmp compares in lower case, so here an underscore sorts before the letters; in
        // the upper-case tables it sorts after them.
        int c = strcasecmp(word, g_descriptor.conditions[mid].name);
        if (c == 0) return &g_descriptor.conditions[mid];
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}

std::uint16_t miFindModuleKeyword(const char* word) {
    std::int32_t lo = 0, hi = g_descriptor.keywordCount - 1;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        int c = compareUpper(word, g_descriptor.keywords[mid].name, nullptr);
        if (c == 0) return g_descriptor.keywords[mid].token;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    // 256 means not found, so no keyword row can use it as its token.
    return 256;
}

void miAssembleStatement(StatementLabel* label, const InstructionRow* row) {
    if (row->flags & kInstExcluded) {
        asmError(7);
        return;
    }
    if (g_descriptor.parse) g_descriptor.parse(label, row);
    // Counts uses from pass 2 on, whatever the parse hook reported. The cast writes into the
    // module's own table, which must therefore be writable.
    if (g_asm.pass >= 2) const_cast<InstructionRow*>(row)->refCount++;
}

void miClearDecoderFlags() { g_descriptor.decoderFlags = 0; }

// Does not reset the flags; without miClearDecoderFlags in between, a later check warns again.
void miCheckDecoderFlags() {
    if (g_descriptor.decoderFlags != 0) asmWarning(13);
}
