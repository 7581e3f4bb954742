// The assembler driver's settings: defaults, the option list the workspace
// keeps, its parse, and the exchange with the settings pages.
#include "ide/build/assembler_driver.h"
#include "ide/build/option_tokens.h"

namespace nwb {

namespace {

// The tokens of the item being parsed, for the options that take the rest of it.
thread_local OptionTokens* t_itemTokens = nullptr;

// The state of a check box whose option depends on another: 0 is off, 1 is on, 2 is on while the
// option it depends on is off. A symbol table of 1 without a listing file shows as 2;
// PagesToSettings turns any nonzero state back into 1, so the choice survives the round trip.
int threeState(int value, int dependsOn) { return value ? (dependsOn ? 1 : 2) : 0; }

}  // namespace

// A new driver starts from the debug defaults.
NrAssembler::NrAssembler(const BuildContext& context) : context_(context) { NrAssembler::SetDebugDefaults(); }

void NrAssembler::SetDefaults() { settings_ = AssemblerSwitches{}; }

// Starts from a blank set, so the symbols and the include path are emptied as well.
void NrAssembler::SetDebugDefaults() {
    settings_ = AssemblerSwitches{};
    settings_.debugInfo = 1;
    settings_.transformJumps = 1;
    settings_.listingFile = 1;
    settings_.quiet = 1;
}

// The plain switches share one item and each text carries its own leading space: the debug
// defaults give " -l -g -j -q". Symbols and include path get items of their own, because
// ParseOption takes the whole rest of an item as their value and would swallow any switch behind
// them.
OptionList NrAssembler::BuildOptionList() {
    options_.clear();
    const AssemblerSwitches& s = settings_;
    std::string item;
    const std::pair<int, const char*> switches[] = {
        {s.absoluteOutput, " -a"}, {s.listingFile, " -l"}, {s.debugInfo, " -g"},        {s.transformJumps, " -j"},
        {s.quiet, " -q"},          {s.symbolTable, " -t"}, {s.suppressWarnings, " -w"}, {s.warningsAsErrors, " -W"},
        {s.crossReference, " -x"}, {s.compatibility, " -P"},
    };
    for (const auto& [on, text] : switches)
        if (on) item += text;
    if (!item.empty()) options_.push_back(item);
    if (!s.symbols.empty()) options_.push_back(" -d \"" + s.symbols + "\"");
    if (!s.includePath.empty()) options_.push_back(" -I \"" + s.includePath + "\"");
    return options_;
}

bool NrAssembler::ParseItem(const std::string& item) {
    OptionTokens tokens(item);
    OptionTokens* previous = t_itemTokens;
    // ParseOption's signature has no room for the tokenizer, so it is handed over through this
    // thread's pointer. The former value is put back at the end, which keeps an outer parse intact
    // and leaves no pointer to the local object.
    t_itemTokens = &tokens;
    int success = 1;
    int done = 0;
    // Ends at the first unknown option, after an option that took the rest of the item, or when
    // the tokens run out. Options parsed before a failure stay set.
    while (success && !done) {
        const std::optional<std::string> token = tokens.Next(" -");
        if (!token) break;
        ParseOption(&success, &done, token->c_str());
    }
    t_itemTokens = previous;
    return success != 0;
}

void NrAssembler::ParseOptionString(const std::string& item) { ParseItem(item); }

void NrAssembler::ParseOption(int* success, int* done, const char* token) {
    const std::string t = TrimOptionToken(token ? token : "");
    AssemblerSwitches& s = settings_;
    // An empty token or a null one selects 0, which falls to the default and fails the parse.
    switch (t.empty() ? 0 : t[0]) {
    case 'I':
    case 'd': {
        *done = 1;
        // Outside ParseItem there is no tokenizer, so these two options then change nothing, yet
        // still end the parse without an error.
        std::optional<std::string> rest = t_itemTokens ? t_itemTokens->Rest() : std::nullopt;
        if (!rest) return;
        const std::optional<std::string> text = Unquote(TrimOptionToken(*rest), '"');
        if (!text) return;  // no closing quote: nothing changes
        (t[0] == 'I' ? s.includePath : s.symbols) = *text;
        return;
    }
    case 'P': s.compatibility = 1; return;
    case 'W': s.warningsAsErrors = 1; return;
    case 'a': return;  // absolute output is never taken from the workspace
    case 'g': s.debugInfo = 1; return;
    case 'j': s.transformJumps = 1; return;
    case 'l': s.listingFile = 1; return;
    case 'q': s.quiet = 1; return;
    case 't': s.symbolTable = 1; return;
    case 'w': s.suppressWarnings = 1; return;
    case 'x': s.crossReference = 1; return;
    default: *success = 0; return;
    }
}

int NrAssembler::SettingsToPages() {
    const AssemblerSwitches& s = settings_;
    pages_.listing = {s.listingFile, threeState(s.symbolTable, s.listingFile), threeState(s.crossReference, s.listingFile)};
    pages_.object = {s.absoluteOutput, s.transformJumps, s.debugInfo};
    // Here the dependence is reversed: warnings can count as errors only while they are not
    // suppressed, so both switches on show state 2.
    pages_.messages = {s.quiet, threeState(s.warningsAsErrors, !s.suppressWarnings), s.suppressWarnings};
    pages_.preprocessor = {s.includePath, s.symbols, s.compatibility};
    return 1;
}

void NrAssembler::PagesToSettings() {
    AssemblerSwitches& s = settings_;
    s.listingFile = pages_.listing.listingFile != 0;
    s.symbolTable = pages_.listing.listSymbols != 0;
    s.crossReference = pages_.listing.crossReference != 0;
    s.debugInfo = pages_.object.debugInfo != 0;
    s.transformJumps = pages_.object.transformJumps != 0;
    s.quiet = pages_.messages.suppressBanner != 0;
    s.suppressWarnings = pages_.messages.suppressWarnings != 0;
    s.warningsAsErrors = pages_.messages.warningsAsErrors != 0;
    s.includePath = pages_.preprocessor.includePath;
    s.symbols = pages_.preprocessor.symbols;
    s.compatibility = pages_.preprocessor.compatibility != 0;
    // The page's value for absolute output is not taken back, just as ParseOption ignores its
    // letter: neither the sheet nor the workspace turns it on.
    s.absoluteOutput = 0;
    // Set even when the pages held the same values as before.
    settingsChanged_ = 1;
}

}  // namespace nwb
