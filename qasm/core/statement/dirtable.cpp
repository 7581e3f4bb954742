/*
 * Finds the directive row for a source word and marks the rows that the selected target does not
 * take. A lookup folds the word into a small stack buffer and searches the table with it, so it
 * allocates nothing. Disabled rows stay in the table and are still returned by a lookup; the
 * caller learns of the mark from the row's flags. Because the marks are written in place, a row
 * pointer obtained earlier shows them too.
 */
#include "qasm/core/statement/statement.h"
#include "qasm/core/state/tablesearch.h"

#include <cstring>

// Every directive keyword, sorted in byte order so that lookup is a binary
// search. Keywords that share a number are spellings of one directive.
DirectiveRow g_directiveTable[kDirectiveRows] = {
    {".$break", 87, 0}, {".$continue", 89, 0}, {".$else", 94, 0}, {".$elseif", 95, 0},
    {".$endif", 96, 0}, {".$if", 98, 0}, {".$repeat", 100, 0}, {".$until", 105, 0},
    {".$wend", 106, 0}, {".$while", 107, 0}, {".align", 1, 0}, {".ascic", 2, 0}, {".ascii", 3, 0},
    {".ascil", 4, 0}, {".asciz", 5, 0}, {".asect", 90, 0}, {".asg", 6, 0}, {".bes", 8, 0},
    {".bfixed", 9, 0}, {".blkb", 11, 0}, {".blkl", 12, 0}, {".blkw", 13, 0}, {".block", 10, 0},
    {".blong", 7, 0}, {".break", 69, 0}, {".bss", 14, 0}, {".byte", 19, 0}, {".clist", 17, 0},
    {".comment", 16, 0}, {".copy", 60, 0}, {".cpu", 15, 0}, {".data", 18, 0}, {".dd", 19, 0},
    {".def", 84, 0}, {".define", 20, 0}, {".else", 25, 0}, {".elseif", 26, 0}, {".emsg", 33, 0},
    {".end", 27, 0}, {".endblock", 28, 0}, {".endfunc", 29, 0}, {".endif", 30, 0},
    {".endloop", 68, 0}, {".endm", 68, 0}, {".endstruct", 103, 0}, {".eos", 31, 0}, {".equ", 32, 0},
    {".error", 33, 0}, {".etag", 34, 0}, {".eval", 35, 0}, {".even", 36, 0}, {".exit", 37, 0},
    {".exitm", 69, 0}, {".extern", 38, 0}, {".external", 38, 0}, {".fcall", 39, 0},
    {".fclist", 40, 0}, {".fcnolist", 41, 0}, {".field", 43, 0}, {".file", 42, 0},
    {".fixed", 45, 0}, {".float", 44, 0}, {".frame", 46, 0}, {".func", 47, 0}, {".global", 48, 0},
    {".globals", 49, 0}, {".globl", 48, 0}, {".if", 50, 0}, {".ifdef", 52, 0}, {".ifeq", 53, 0},
    {".ifeqi", 54, 0}, {".ifma", 55, 0}, {".ifnb", 56, 0}, {".ifndef", 57, 0}, {".ifneq", 58, 0},
    {".ifneqi", 59, 0}, {".include", 60, 0}, {".int", 24, 0}, {".irp", 62, 0}, {".irpc", 63, 0},
    {".length", 81, 0}, {".lfixed", 64, 0}, {".line", 65, 0}, {".list", 66, 0}, {".long", 21, 0},
    {".loop", 61, 0}, {".maccntr", 67, 0}, {".macro", 72, 0}, {".member", 74, 0}, {".mexit", 69, 0},
    {".mlist", 75, 0}, {".mmregs", 76, 0}, {".mmsg", 71, 0}, {".mnolist", 77, 0},
    {".newblock", 88, 0}, {".nolist", 79, 0}, {".org", 80, 0}, {".page", 78, 0}, {".print", 82, 0},
    {".ref", 38, 0}, {".rept", 61, 0}, {".romsize", 86, 0}, {".sblock", 92, 0}, {".sect", 91, 0},
    {".section", 93, 0}, {".set", 97, 0}, {".space", 99, 0}, {".stag", 101, 0}, {".string", 3, 0},
    {".struct", 102, 0}, {".subttl", 108, 0}, {".sym", 109, 0}, {".tab", 83, 0}, {".tag", 104, 0},
    {".target", 110, 0}, {".text", 111, 0}, {".title", 112, 0}, {".trio", 23, 0},
    {".usect", 113, 0}, {".utag", 114, 0}, {".var", 73, 0}, {".vector", 115, 0}, {".warn", 116, 0},
    {".width", 85, 0}, {".wmsg", 116, 0}, {".word", 24, 0}, {"align", 1, 0}, {"bfract", 9, 0},
    {"blkb", 11, 0}, {"blkl", 12, 0}, {"blkw", 13, 0}, {"chip", 15, 0}, {"comment", 16, 0},
    {"condlist", 17, 0}, {"cpu", 15, 0}, {"db", 19, 0}, {"dd", 64, 0}, {"define", 20, 0},
    {"df", 45, 0}, {"dl", 21, 0}, {"ds", 22, 0}, {"dw", 24, 0}, {"elif", 26, 0}, {"else", 25, 0},
    {"elseif", 26, 0}, {"end", 27, 0}, {"endif", 30, 0}, {"endmac", 68, 0}, {"equ", 32, 0},
    {"error", 33, 0}, {"exit", 37, 0}, {"extern", 38, 0}, {"file", 42, 0}, {"fract", 45, 0},
    {"global", 48, 0}, {"globals", 49, 0}, {"if", 50, 0}, {"ifb", 51, 0}, {"ifdef", 52, 0},
    {"ifeq", 53, 0}, {"ifeqi", 54, 0}, {"ifma", 55, 0}, {"ifnb", 56, 0}, {"ifndef", 57, 0},
    {"ifneq", 58, 0}, {"ifneqi", 59, 0}, {"include", 60, 0}, {"lfract", 64, 0}, {"list", 66, 0},
    {"maccntr", 67, 0}, {"macend", 68, 0}, {"macexit", 69, 0}, {"maclist", 70, 0},
    {"macnote", 71, 0}, {"macro", 72, 0}, {"newpage", 78, 0}, {"nolist", 79, 0}, {"org", 80, 0},
    {"pl", 81, 0}, {"print", 82, 0}, {"pt", 83, 0}, {"public", 84, 0}, {"pw", 85, 0},
    {"romsize", 86, 0}, {"scope", 88, 0}, {"segment", 93, 0}, {"set", 97, 0}, {"subtitle", 108, 0},
    {"target", 110, 0}, {"title", 112, 0}, {"var", 97, 0}, {"vector", 115, 0}, {"warning", 116, 0},
    {"xdef", 84, 0}, {"xref", 38, 0},
};

// The leading dot is part of the keyword and can change the meaning: "DB" folds to "db", number
// 19, while ".dd" is 19 but "dd" is 64.
const DirectiveRow* asmFindDirective(const char* word) {
    // No keyword is longer than this; a longer word is no directive.
    constexpr std::size_t kLongest = 16;
    // One more than the longest word, for the terminator.
    char folded[kLongest + 1];
    std::size_t n = 0;
    for (; word[n]; ++n) {
        // Tested before the write: a word of 16 characters fills indexes 0 to 15 and ends with the
        // zero at 16, while a 17th character leaves here.
        if (n == kLongest) return nullptr;
        const char c = word[n];
        // Only ASCII capitals change, whatever the locale, so the result compares in the same byte
        // order the table is sorted in.
        folded[n] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    folded[n] = 0;
    // A new row must go where strcmp expects it ("$" and "." sort before the letters), or the
    // search can miss it and its neighbours. kDirectiveRows must grow with it: set too high, it
    // leaves rows with a null keyword for strcmp to read.
    return tableSearch(g_directiveTable, kDirectiveRows,
                       [&](const DirectiveRow& r) { return std::strcmp(folded, r.keyword); });
}

// Works by number, so the spellings of a directive go together: 60 marks ".copy", ".include" and
// "include".
void asmDisableDirectives(const std::int32_t* numbers) {
    for (DirectiveRow& row : g_directiveTable) {
        // Cleared first so that marks from an earlier selection do not add up; the other flag bits
        // are kept.
        row.flags &= ~kDirDisabled;
        // Zero can end the list because no row has the number 0; a null list fails the first test
        // and leaves the row enabled.
        for (const std::int32_t* n = numbers; n && *n; ++n)
            if (*n == row.number) row.flags |= kDirDisabled;
    }
}
