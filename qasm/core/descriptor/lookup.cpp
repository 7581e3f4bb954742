// The lookups in the module's tables: instructions (with the decoder's
// suffixes), registers, conditions and module keywords.
#include "qasm/core/descriptor/descriptor.h"
#include "qasm/core/state/tablesearch.h"

#include <strings.h>

namespace {

// Compares a word, folded to upper case, with an upper-case key in signed
// byte order; a word that ends first is smaller. Sets `rest` to where the
// word goes on when the key ended first.
int compareUpper(const char* word, const char* key, const char** rest) {
    std::size_t i = 0;
    for (;; ++i) {
        const signed char k = static_cast<signed char>(key[i]);
        const signed char w = static_cast<signed char>(foldUpper(word[i]));
        if (k == 0) {
            if (rest) *rest = word + i;
            return w == 0 ? 0 : 1;
        }
        if (w != k) return w < k ? -1 : 1;
    }
}

}  // namespace

const InstructionRow* miFindInstruction(const char* word, std::uint16_t* suffix) {
    if (suffix) *suffix = 0;
    // A word that goes on with '.' after a mnemonic is the decoder lookup's
    // to settle, and its answer (a row or none) ends the search.
    bool decoded = false;
    const InstructionRow* decodedRow = nullptr;
    const InstructionRow* row =
        tableSearch(g_descriptor.instructions, g_descriptor.instructionCount, [&](const InstructionRow& r) {
            const char* rest = nullptr;
            const int c = compareUpper(word, r.mnemonic, &rest);
            if (c > 0 && rest && *rest == '.' && g_descriptor.decoderLookup) {
                decoded = true;
                decodedRow = g_descriptor.decoderLookup(&r, rest);
                return 0;
            }
            return c;
        });
    return decoded ? decodedRow : row;
}

const RegisterRow* miFindRegister(const char* word) {
    return tableSearch(g_descriptor.registers, g_descriptor.registerCount,
                       [&](const RegisterRow& r) { return compareUpper(word, r.name, nullptr); });
}

const ConditionRow* miFindCondition(const char* word) {
    return tableSearch(g_descriptor.conditions, g_descriptor.conditionCount,
                       [&](const ConditionRow& r) { return strcasecmp(word, r.name); });
}

std::uint16_t miFindModuleKeyword(const char* word) {
    const ModuleKeywordRow* row = tableSearch(g_descriptor.keywords, g_descriptor.keywordCount,
                                              [&](const ModuleKeywordRow& r) { return compareUpper(word, r.name, nullptr); });
    return row ? row->token : kNoModuleKeyword;
}
