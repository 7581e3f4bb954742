#include "qasm/core/matchers/matchers.h"
#include "qasm/core/state/tablesearch.h"

#include <cctype>
#include <cstring>

#include "coff/field_relocation.h"
#include "coff/spaces.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/descriptor/descriptor.h"
#include "qasm/core/object/section.h"
#include "qasm/core/target/target.h"
#include "qasm/core/symbols/symbols.h"
#include "qasm/core/interface/module_interface.h"

namespace {

// ---- What the matchers need from the sections: the current section's
// location, origin and symbol, and the relocation queue with the statement's
// last-two-relocations slots.

SectionRecord* current() { return g_currentSection; }

std::int32_t originOf(const SectionRecord* section) {
    return section ? static_cast<std::int32_t>(section->origin) : 0;
}

SymbolRecord* symbolOf(const SectionRecord* section) { return section ? section->symbol : nullptr; }

// One relocation entry a field asks for: the operation, its width in bits,
// and the symbol, or for a pair prefix the value it carries.
struct Entry {
    std::int32_t operation = -1;
    std::int32_t width = 0;
    SymbolRecord* symbol = nullptr;
    std::int32_t carried = 0;
};

// A field's relocation entries, queued in this order. The object model keeps
// the statement's last two queued entries, so a pair prefix and its high
// part (or the two entries of a difference) are moved together by
// omfAdjustRLDList.
struct Plan {
    Entry first;
    Entry second;
};

void queue(const Entry& e) {
    if (e.operation < 0) return;
    omfQueueRelocation(e.operation, e.width, e.operation == kRldPairPrefix ? nullptr : e.symbol,
                       static_cast<std::uint32_t>(e.carried));
}

void commit(const Plan& plan) {
    queue(plan.first);
    queue(plan.second);
}

// ---- Field arithmetic.

std::int64_t fieldLimit(std::int32_t width) { return std::int64_t{1} << width; }

std::int32_t maskTo(std::int32_t value, std::int32_t width) {
    if (width >= 32) return value;
    if (width <= 0) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) & ((std::uint32_t{1} << width) - 1));
}

// An integer fits a field of `width` bits when it lies in the field's signed
// or unsigned range: -1 fills a byte, 256 does not, nor does -129.
bool fitsField(std::int32_t value, std::int32_t width, bool checkBelow) {
    if (width >= 32) return true;
    if (width <= 0) return value == 0;
    if (value >= fieldLimit(width)) return false;
    return !checkBelow || value >= -fieldLimit(width - 1);
}

std::int32_t highByte(std::int32_t v) { return (v >> 8) & 0xFF; }
std::int32_t lowByte(std::int32_t v) { return v & 0xFF; }

// The current section's location moved to a field for the time of one
// matcher, so that queued relocations carry the field's address.
class FieldLocation {
public:
    explicit FieldLocation(std::int32_t offset) : section_(current()) {
        if (section_) {
            saved_ = section_->location;
            section_->location += static_cast<std::uint32_t>(offset);
        }
    }
    ~FieldLocation() {
        if (section_) section_->location = saved_;
    }
    FieldLocation(const FieldLocation&) = delete;
    FieldLocation& operator=(const FieldLocation&) = delete;

private:
    SectionRecord* section_;
    std::uint32_t saved_ = 0;
};

std::int32_t locationNow() { return current() ? static_cast<std::int32_t>(current()->location) : 0; }

// The symbol an entry of a kind-2, -3 or -4 value is against: the value's
// own, else its section's, else the current section's.
SymbolRecord* valueSymbol(const ExprValue* v) {
    if (v->symbol) return v->symbol;
    if (v->section) return symbolOf(v->section);
    return symbolOf(current());
}

SymbolRecord* subtractedSymbol(const ExprValue* v) {
    if (v->subtracted) return v->subtracted;
    if (v->section) return symbolOf(v->section);
    return symbolOf(current());
}

void fail(ExprValue* v, int number) {
    asmError(number);
    v->value = 0;
}

// Data types as a set, for the rules that tell which parts of an address a
// field takes as a pair or as a low part.
using TypeSet = std::uint32_t;
constexpr TypeSet typeBit(std::uint8_t type) { return TypeSet{1} << type; }
constexpr TypeSet kHighOnly = typeBit(kTypeHighByte);
constexpr TypeSet kHighBoth = typeBit(kTypeHighByte) | typeBit(kTypeHigh16);
constexpr TypeSet kLowOnly = typeBit(kTypeLowByte);
constexpr TypeSet kLowBoth = typeBit(kTypeLowByte) | typeBit(kTypeLow16);

// Entries for a relocatable or external value: for a HIGH type in
// `pairTypes` a pair prefix carrying the value and a high-part entry; for a
// LOW type in `lowTypes` a low-part entry; otherwise `plainOp`.
void planSymbolic(const ExprValue* v, std::int32_t width, std::int32_t plainOp, TypeSet pairTypes, TypeSet lowTypes,
                  Plan* plan) {
    const TypeSet t = typeBit(v->type);
    if (t & pairTypes) {
        plan->first = Entry{kRldPairPrefix, 16, nullptr, v->value};
        plan->second = Entry{kRldHighPart, width, valueSymbol(v)};
    } else if (t & lowTypes) {
        plan->first = Entry{kRldLowPart, width, valueSymbol(v)};
    } else {
        plan->first = Entry{plainOp, width, valueSymbol(v)};
    }
}

// Entries for the value kinds every address field treats alike: a
// difference (the subtracted symbol with the difference flag's operation,
// then the symbol added) and a negated value (the symbol subtracted). False
// for another kind.
bool planDifference(const ExprValue* v, std::int32_t width, Plan* plan) {
    if (v->kind == kRelDifference) {
        plan->first = Entry{v->difference ? kRldSubtract : kRldAdd, width, subtractedSymbol(v)};
        plan->second = Entry{kRldAdd, width, valueSymbol(v)};
        return true;
    }
    if (v->kind == kRelNegated) {
        plan->first = Entry{kRldSubtract, width, valueSymbol(v)};
        return true;
    }
    return false;
}

// Relocation of an address, data or short-address field of `width` bits,
// `plainOp` for a plain symbolic value; a kind-2 value takes its section's
// origin. False for a kind no address takes.
bool planAddress(ExprValue* v, std::int32_t width, std::int32_t plainOp, TypeSet pairTypes, TypeSet lowTypes,
                 Plan* plan) {
    switch (v->kind) {
    case kRelAbsolute: return true;
    case kRelRelocatable:
    case kRelExternal:
        if (v->kind == kRelRelocatable) v->value += originOf(v->section);
        planSymbolic(v, width, plainOp, pairTypes, lowTypes, plan);
        return true;
    default: return planDifference(v, width, plan);
    }
}

// The bits of an address or data field by data type. An integer out of the
// field's range is error 69. Below the signed range only a value that no
// relocation changes any more is refused; a relocated value is finished by
// the linker. A data field keeps its value on error and leaves the 16-bit
// parts (HIGH16, LOW16) to the relocation.
int addressBits(ExprValue* v, std::int32_t width, bool dataField) {
    switch (v->type) {
    case kTypeInteger:
    case kTypeCharacter:
    case kTypeComplement:
        if (!fitsField(v->value, width, v->kind == kRelAbsolute)) {
            asmError(kErrRelocatableAddressExpressionOutRange);
            v->value = dataField ? maskTo(v->value, width) : 0;
            return -1;
        }
        break;
    case kTypeHighByte: v->value = highByte(v->value); break;
    case kTypeHigh16:
        if (!dataField) v->value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v->value) >> 16);
        break;
    case kTypeLowByte: v->value = lowByte(v->value); break;
    case kTypeLow16:
        if (!dataField) v->value &= 0xFFFF;
        break;
    default: break;
    }
    v->value = maskTo(v->value, width);
    return 0;
}

// The bits of a relative or short-address field by data type: an integer
// the field's own range rule refused (`integerFits` false) is error 69; a
// HIGH or LOW type takes its byte.
int byteFieldBits(ExprValue* v, std::int32_t width, bool integerFits) {
    switch (v->type) {
    case kTypeInteger:
    case kTypeCharacter:
    case kTypeComplement:
        if (!integerFits) {
            fail(v, 69);
            return -1;
        }
        break;
    case kTypeHighByte: v->value = highByte(v->value); break;
    case kTypeLowByte: v->value = lowByte(v->value); break;
    default: break;
    }
    v->value = maskTo(v->value, width);
    return 0;
}

bool signedFits(std::int64_t value, std::int32_t width) {
    return width >= 32 || (value >= -fieldLimit(width - 1) && value < fieldLimit(width - 1));
}

// The address-part entry a data field of a HIGH, LOW, HIGH16 or LOW16 type
// takes, or -1 for another type.
std::int32_t addressPartOperation(std::uint8_t type) {
    switch (type) {
    case kTypeHighByte: return kRldHighByte;
    case kTypeLowByte: return kRldLowByte;
    case kTypeHigh16: return kRldHigh16;
    case kTypeLow16: return kRldLow16;
    default: return -1;
    }
}

// The address a relocation's symbol stands for when this source is assembled
// straight into load files: its section's, as the absolute writer takes it;
// false for a symbol the linker would have to find.
bool placedAddress(const SymbolRecord* symbol, std::int64_t* out) {
    if (!symbol || !symbol->section) return false;
    *out = symbol->section->virtualAddress;
    return true;
}

// The value a data field finally holds when this source is assembled
// straight into load files; false where that is not known here.
bool absoluteOutputValue(const ExprValue* v, std::int64_t* out) {
    if (!asmOpt(kOptAbsolute)) return false;
    std::int64_t added = 0, taken = 0;
    switch (v->kind) {
    case kRelRelocatable:
    case kRelExternal:
        if (!placedAddress(valueSymbol(v), &added)) return false;
        break;
    case kRelDifference:
        if (!placedAddress(valueSymbol(v), &added) || !placedAddress(subtractedSymbol(v), &taken)) return false;
        if (!v->difference) taken = -taken;
        break;
    case kRelNegated:
        if (!placedAddress(valueSymbol(v), &taken)) return false;
        break;
    default: return false;
    }
    *out = static_cast<std::int64_t>(v->value) + added - taken;
    return true;
}

// A part of a relocatable or external address in a field of any other
// width than a byte's HIGH or LOW: the whole value goes with the entry,
// which takes its part of the final address whatever the field's width or
// unit. False (nothing done) for any other value or field.
bool addressPartField(ExprValue* v, std::int32_t width) {
    const std::int32_t partOp = addressPartOperation(v->type);
    const bool symbolic = v->kind == kRelRelocatable || v->kind == kRelExternal;
    if (!symbolic || partOp < 0 || ((v->type == kTypeHighByte || v->type == kTypeLowByte) && width == 8)) return false;
    if (v->kind == kRelRelocatable) v->value += originOf(v->section);
    Plan plan;
    plan.first = Entry{kRldPairPrefix, 16, nullptr, v->value};
    plan.second = Entry{partOp, width, valueSymbol(v)};
    commit(plan);
    // Assembled straight into load files: the part of the final address,
    // said where a byte cannot hold it.
    std::int64_t final = 0;
    if (width == 8 && absoluteOutputValue(v, &final) &&
        !coff::fitsField(coff::addressPart(static_cast<std::uint8_t>(partOp), static_cast<std::uint32_t>(final)), 8))
        asmWarning(kWarnOperandOutRange);
    v->value = maskTo(static_cast<std::int32_t>(coff::addressPart(static_cast<std::uint8_t>(partOp), static_cast<std::uint32_t>(v->value))), width);
    return true;
}

int addressField(ExprValue* v, std::int32_t width) {
    if (addressPartField(v, width)) return 0;
    Plan plan;
    if (!planAddress(v, width, kRldAddChecked, kHighBoth, kLowBoth, &plan)) {
        fail(v, 68);
        return -1;
    }
    commit(plan);
    return addressBits(v, width, false);
}

// What qasm -a says of a data field's final value, as the linker would:
// a word or wider that does not fit is refused, a byte is said. A plain
// address in units of 16 bits or more is not checked where it is a short
// form of class-4 space, which takes a part of it; elsewhere a field wider
// than a byte is refused past either end, as on the byte chips.
int absoluteOutputCheck(ExprValue* v, std::int32_t width, std::int64_t final) {
    const bool fits = coff::fitsField(final, static_cast<unsigned>(width));
    bool refused = !fits && width > 8;
    bool said = !fits && width <= 8;
    if (current() && current()->unitWidth > 1 && width <= 16 && (v->kind == kRelRelocatable || v->kind == kRelExternal)) {
        const SymbolRecord* y = valueSymbol(v);
        const bool shortForm = y && y->section && y->section->spaceClass == 4 &&
                               coff::classFourShortForm(asmProcessorId(), static_cast<unsigned>(width));
        refused = !shortForm && (final >= fieldLimit(width) || (width > 8 && !fits));
        said = !shortForm && !refused && width == 8 && !fits;
    }
    if (refused) {
        asmError(kErrRelocatableAddressExpressionOutRange);
        v->value = maskTo(v->value, width);
        return -1;
    }
    if (said) asmWarning(kWarnOperandOutRange);
    return 0;
}

int dataField(ExprValue* v, std::int32_t width) {
    Plan plan;
    if (addressPartField(v, width)) return 0;
    // A value still undefined reaches here only from pass 1 (pass 2 has
    // reported it in the evaluator); it takes no relocation.
    if (v->kind != kRelUndefined && !planAddress(v, width, kRldAddChecked, kHighOnly, kLowOnly, &plan))
        yyfatali(kFatalInternalAt, "qasmmatch", __LINE__);
    // A value the field cannot hold as a signed one goes whole with a pair
    // prefix, so that the final value is checked, not what its bits read.
    if (plan.first.operation >= 0 && width < 32 && exprIsIntegerType(v->type) && !signedFits(v->value, width))
        queue(Entry{kRldPairPrefix, 16, nullptr, v->value});
    commit(plan);
    // Assembled straight into load files, the field's final value is known
    // here; it is checked once the value's own bits are.
    std::int64_t final = 0;
    const bool known = exprIsIntegerType(v->type) && absoluteOutputValue(v, &final);
    if (width < 32 && addressBits(v, width, true) != 0) return -1;
    return known ? absoluteOutputCheck(v, width, final) : 0;
}


// a - b over 32-bit addresses: a displacement wraps as the address space
// does, where signed arithmetic would overflow.
std::int32_t wrappedDifference(std::int32_t a, std::int64_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The section-relative end of a relative field's instruction, as the
// relative entry counts it: the entry subtracts the section's address. The
// location of an absolute section is an address already, so its origin
// comes off; elsewhere the location counts from the origin.
std::int64_t relativeEnd(const SectionRecord* s, std::int32_t adjustment) {
    if (!s) return adjustment;
    const std::int64_t L = s->location, O = static_cast<std::uint32_t>(originOf(s));
    return s->kind == kSectionAbsolute ? L + adjustment - O : O + adjustment + L;
}

// The displacement a relative field finally holds when this source is
// assembled straight into load files, where every section's address is known
// now; false when a relocation the assembler cannot resolve remains.
bool absoluteOutputDisplacement(const ExprValue* v, std::int64_t field, std::int64_t* out) {
    const SectionRecord* here = current();
    if (!asmOpt(kOptAbsolute) || !here) return false;
    if (v->kind == kRelRelocatable && v->section) {
        *out = field + v->section->virtualAddress - here->virtualAddress;
        return true;
    }
    if (v->kind == kRelAbsolute) {
        *out = field - here->virtualAddress;
        return true;
    }
    return false;
}

int relativeField(ExprValue* v, std::int32_t width, std::int32_t adjustment) {
    SectionRecord* here = current();
    const std::int64_t L = here ? here->location : 0;
    const std::int64_t O = static_cast<std::uint32_t>(originOf(here));
    const std::int64_t base = O + adjustment + L;
    const std::int64_t end = relativeEnd(here, adjustment);
    const bool absoluteHere = here && here->kind == kSectionAbsolute;
    Plan plan;
    switch (v->kind) {
    case kRelAbsolute:
        if (absoluteHere) {
            // Both ends are addresses: nothing is left to relocate.
            v->value = wrappedDifference(v->value, L + adjustment);
        } else {
            v->value = wrappedDifference(v->value, base);
            plan.first = Entry{kRldSubtract, width, symbolOf(here)};
        }
        break;
    case kRelRelocatable:
        v->value = wrappedDifference(v->value, -static_cast<std::int64_t>(static_cast<std::uint32_t>(originOf(v->section))) + end);
        planSymbolic(v, width, kRldRelative, kHighOnly, kLowOnly, &plan);
        break;
    case kRelExternal:
        v->value = wrappedDifference(v->value, end);
        planSymbolic(v, width, kRldRelative, kHighOnly, kLowOnly, &plan);
        break;
    case kRelDifference:
        v->value = wrappedDifference(v->value, base);
        plan.first = Entry{v->difference ? kRldSubtract : kRldAdd, width, subtractedSymbol(v)};
        break;
    case kRelNegated: plan.first = Entry{kRldSubtract, width, valueSymbol(v)}; break;
    default: fail(v, 68); return -1;
    }
    commit(plan);
    // Whoever finishes the field (the linker, or the load-file writer here)
    // reads it sign-extended: a value outside the field's signed range would
    // come back as another displacement, and so would a final displacement
    // outside it once every address is known.
    std::int64_t resolved = v->value;
    const bool inReach = signedFits(v->value, width) &&
                         (!absoluteOutputDisplacement(v, v->value, &resolved) || signedFits(resolved, width));
    return byteFieldBits(v, width, inReach);
}

int shortAddress(ExprValue* v, std::int32_t width, std::int32_t operation, std::int32_t statementLocation) {
    Plan plan;
    // A label of this section, as it compares with the location counter.
    const bool sameSection = v->kind == kRelRelocatable && v->section == current();
    const std::int32_t local = v->value;
    if (!planAddress(v, width, operation, kHighOnly, 0, &plan)) {
        fail(v, 68);
        return -1;
    }
    commit(plan);
    // The operand must lie in the statement's 256-unit page. Only an address
    // known here can be compared; the linker places the others.
    const bool known = v->kind == kRelAbsolute || sameSection;
    const std::int32_t address = sameSection ? local : v->value;
    const bool inPage = width <= 4 || !known || (address >> 8) == (statementLocation >> 8);
    return byteFieldBits(v, width, inPage);
}

int topBits(ExprValue* v, std::int32_t width, std::int32_t operation) {
    Plan plan;
    switch (v->kind) {
    case kRelAbsolute:
        // The field takes the top bits of a 16-bit address; a wider absolute
        // value would lose its high bits silently.
        if (exprIsIntegerType(v->type) && (v->value < -32768 || v->value > 0xFFFF)) {
            fail(v, 69);
            return -1;
        }
        break;
    case kRelRelocatable:
        v->value += originOf(v->section);
        plan.first = Entry{operation, width, valueSymbol(v)};
        break;
    case kRelExternal: plan.first = Entry{operation, width, valueSymbol(v)}; break;
    default: fail(v, 68); return -1;
    }
    commit(plan);
    if (width > 16) width = 16;
    if (width < 0) width = 0;
    const std::uint32_t address = static_cast<std::uint32_t>(v->value) & 0xFFFF;
    v->value = maskTo(static_cast<std::int32_t>(address >> (16 - width)), width);
    return 0;
}

// ---- Tokens.

std::int32_t matchToken(std::int16_t code, std::int32_t error) {
    if (yytoken != code) return error;
    yyadvance();
    return 0;
}

// The text of a name token, or null when the current token is no name.
const char* nameOfToken() {
    switch (yytoken) {
    case tokName:
    case tokScopedName:
    case tokExternName:
    case tokLocalRef: return yylval.asPtr<const char>();
    case tokSymbol: {
        const SymbolRecord* s = yylval.asPtr<const SymbolRecord>();
        return s ? s->name : nullptr;
    }
    case tokRegister: {
        const RegisterRow* r = yylval.asPtr<const RegisterRow>();
        return r ? r->name : nullptr;
    }
    case tokCondition: {
        const ConditionRow* c = yylval.asPtr<const ConditionRow>();
        return c ? c->name : nullptr;
    }
    default:
        // A word of the module's own keyword table comes as its token code.
        if (yytoken > tokComma)
            for (std::int32_t i = 0; i < g_descriptor.keywordCount; ++i)
                if (g_descriptor.keywords[i].token == static_cast<std::uint16_t>(yytoken))
                    return g_descriptor.keywords[i].name;
        return nullptr;
    }
}

bool equalsUpper(const char* name, const char* word) {
    for (;; ++name, ++word) {
        const char n = foldUpper(*name);
        if (n != *word) return false;
        if (n == 0) return true;
    }
}

int compareLower(const char* word, const char* key) {
    for (;; ++word, ++key) {
        const unsigned char w = static_cast<unsigned char>(foldLower(*word));
        const unsigned char k = static_cast<unsigned char>(foldLower(*key));
        if (w != k) return w < k ? -1 : 1;
        if (w == 0) return 0;
    }
}

// The lexer's character class of '"'.
constexpr int kClassDoubleQuote = 281;

bool sectionNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '?' || c == '.';
}

// Evaluates the expression at the current token; false after an error the
// evaluator reported.
bool evaluate(ExprValue* v) {
    std::memset(v, 0, sizeof *v);
    return expressioneval(v) == 0;
}

}  // namespace

extern "C" {

std::int32_t MatchComma(void) {
    if (yytoken == tokComma) {
        yyadvance();
        return 0;
    }
    // The alternative syntax lets operands follow one another without commas.
    return asmOpt(kOptAltSyntax) ? 0 : 99;
}

std::int32_t MatchColon(void) { return matchToken(tokColon, 98); }
std::int32_t MatchPound(void) { return matchToken(tokPound, 97); }
std::int32_t MatchLParen(void) { return matchToken(tokLParen, 103); }
std::int32_t MatchRParen(void) { return matchToken(tokRParen, 104); }
std::int32_t MatchAssign(void) { return matchToken(tokAssign, 100); }

std::int32_t MatchLiteral(const char* const* words, std::int32_t* count) {
    const std::int32_t n = *count;
    const char* name = nameOfToken();
    for (std::int32_t i = 0; i < n; ++i) {
        const char* word = words[i] ? words[i] : "";
        if (name ? (*word && equalsUpper(name, word)) : *word == 0) {
            *count = i;
            if (name) yyadvance();
            return 0;
        }
    }
    return kErrInvalidOperand;
}

const ModuleKeywordRow* miDDirLookup(const char* word, const ModuleKeywordRow* table, std::int32_t count) {
    if (!word || !table) return nullptr;
    return tableSearch(table, count, [&](const ModuleKeywordRow& r) { return compareLower(word, r.name); });
}

namespace {

struct NewSectionShape {
    std::uint16_t unitWidth;
    std::int32_t moduleType;
};

// A section a `.sect` names for the first time takes the unit width the
// processor's space table gives a section without a space (the linker counts
// it in the same until an assign places it) and the module type of the
// target's first predefined section that belongs to a processor module (bookkeeping and I/O sections belong to none). Not every
// target has a ".text" (OrvoDS, OrvoDSL, DalenD); with no target's sections
// made, the plain ".text" serves.
NewSectionShape newSectionShape() {
    const SectionSet set = asmPredefinedSections();
    for (int i = 0; i < set.count; ++i) {
        const SectionTemplateRow& row = set.rows[i];
        if (row.kind == kSectionOrdinary && row.moduleType != 0)
            return {coff::unassignedSectionUnit(asmProcessorId()), static_cast<std::int32_t>(row.moduleType)};
    }
    if (const SectionRecord* text = omfFindSection(".text", false)) return {text->unitWidth, text->moduleType};
    return {1, g_descriptor.moduleType};
}

}  // namespace

std::int32_t MatchSectionName(SymbolRecord** symbol) {
    const std::uint32_t savedFlags = yyflags & kLexRawNames;
    yyflags |= kLexRawNames;
    yyadvance();
    yyflags = (yyflags & ~kLexRawNames) | savedFlags;
    const char* name = nullptr;
    if (yytoken == tokString) {
        const char* text = yylval.asPtr<const char>();
        if (text && sectionNameStart(text[0])) name = text;
    } else {
        name = nameOfToken();
    }
    if (!name) return kErrInvalidOperand;
    yyadvance();
    if (omfRefuseBookkeepingName(name)) return -1;
    if (SectionRecord* found = omfFindSection(name, true)) {
        *symbol = found->symbol;
        // Reported, yet taken: the statements after it stay as in pass 1.
        omfRefuseUnplaceable(found);
        return 0;
    }
    SymbolRecord* sym = symLookupOrCreate(SymbolKey{kSpaceOrdinary, name});
    if (g_asm.pass >= 2) {
        if (sym->flags & kSymDefined2) {
            asmError(kErrLabelAlreadyDefined, name);
            return -1;
        }
        *symbol = sym;
        return 0;
    }
    SectionRecord* created = omfCreateSection(kClassUnassigned, kSectionOrdinary, sym, 0, 0);
    const NewSectionShape shape = newSectionShape();
    created->unitWidth = shape.unitWidth;
    created->moduleType = shape.moduleType;
    *symbol = sym;
    return 0;
}

std::int32_t MatchStructName(SymbolRecord** symbol) {
    if (yytoken == tokName || yytoken == tokScopedName) {
        const std::uint32_t space = yytoken == tokScopedName ? kSpaceScoped : kSpaceOrdinary;
        *symbol = symLabelRefer(SymbolKey{space, yylval.asPtr<const char>()});
        yyadvance();
        return 0;
    }
    if (yytoken == tokSymbol) {
        SymbolRecord* s = yylval.asPtr<SymbolRecord>();
        if (s && s->binding == kBindTag) {
            *symbol = s;
            yyadvance();
            return 0;
        }
    }
    return kErrExpectedStructureName;
}

std::int32_t MatchAbsInt(std::int32_t* value) {
    ExprValue v;
    if (!evaluate(&v)) return -1;
    if (v.kind == kRelUndefined) {
        // A forward reference in pass 1: the statement goes on with 0.
        asmError(kErrExpectedAbsoluteIntegerExpression);
        *value = 0;
        return 0;
    }
    if (v.kind != kRelAbsolute || !exprIsIntegerType(v.type)) return kErrExpectedAbsoluteIntegerExpression;
    *value = v.value;
    return 0;
}

std::int32_t MatchFixed(double* value) {
    ExprValue v;
    if (!evaluate(&v)) return -1;
    if (v.kind != kRelAbsolute || v.type != kTypeFloat) return kErrExpectedFixedPointExpression;
    *value = v.real;
    return 0;
}

std::int32_t MatchFloat(double* value) {
    ExprValue v;
    if (!evaluate(&v)) return -1;
    if (v.kind != kRelAbsolute) return kErrExpectedFloatingPointExpression;
    if (v.type == kTypeInteger) {
        *value = static_cast<double>(v.value);
        return 0;
    }
    if (v.type != kTypeFloat) return kErrExpectedFloatingPointExpression;
    *value = v.real;
    return 0;
}

std::int32_t MatchString(const char** text) {
    ExprValue v;
    if (!evaluate(&v)) return -1;
    if (v.kind != kRelAbsolute || v.type != kTypeText) return kErrExpectedStringExpression;
    *text = v.text();
    return 0;
}

std::int32_t MatchLogical(std::int32_t* value) {
    // A condition must be decided now: no forward references.
    const std::uint32_t saved = yyflags & kLexNoForward;
    yyflags |= kLexNoForward;
    ExprValue v;
    const bool ok = evaluate(&v);
    yyflags = (yyflags & ~kLexNoForward) | saved;
    if (!ok) return -1;
    if (v.kind != kRelAbsolute || (v.type != kTypeInteger && v.type != kTypeLogical)) return kErrExpectedLogicalExpression;
    *value = v.value != 0 ? 1 : 0;
    return 0;
}

std::int32_t MatchStringOperand(const char** text) {
    if (g_asm.pass >= 2 || yyPeekClass() == kClassDoubleQuote) {
        yyadvance();
        // A missing operand is the same error in both passes.
        if (yytoken == tokEos || yytoken == tokEnd) return kErrExpectedStringExpression;
        return MatchString(text);
    }
    // Pass 1 without quotes: the operand is taken as written, as one text.
    yyadvanceIn(kStateMacroArg);
    if (yytoken != tokString) return kErrExpectedStringExpression;
    *text = yylval.asPtr<const char>();
    yyadvance();
    return 0;
}

std::int32_t MatchCondTree(ExprNode** tree) {
    const std::uint32_t saved = g_asm.optionFlags & kOptCondFirst;
    g_asm.optionFlags |= kOptCondFirst;
    yyadvance();
    ExprNode* root = exprTreeArith(3);
    g_asm.optionFlags = (g_asm.optionFlags & ~kOptCondFirst) | saved;
    if (!root) return -1;
    *tree = root;
    return 0;
}

std::int32_t MatchAddress(ExprValue* value, std::int32_t width, std::int32_t offset) {
    FieldLocation at(offset);
    return addressField(value, width);
}

std::int32_t MatchRelative(ExprValue* value, std::int32_t width, std::int32_t offset, std::int32_t adjustment) {
    FieldLocation at(offset);
    return relativeField(value, width, adjustment);
}

std::int32_t MatchShortAddr(ExprValue* value, std::int32_t width, std::int32_t offset, std::int32_t operation) {
    const std::int32_t statementLocation = locationNow();
    FieldLocation at(offset);
    return shortAddress(value, width, operation, statementLocation);
}

std::int32_t MatchTopBits(ExprValue* value, std::int32_t width, std::int32_t offset, std::int32_t operation) {
    FieldLocation at(offset);
    return topBits(value, width, operation);
}

std::int32_t MatchRegAddr(ExprValue* value, std::int32_t widthCode, std::int32_t offset, std::int32_t spaceClass) {
    const bool class4 = spaceClass == 4;
    if (widthCode < 0) return MatchTopBits(value, -widthCode, offset, class4 ? kRldTopBitsC4 : kRldTopBits);
    if (widthCode == 3) return MatchShortAddr(value, 4, offset, class4 ? kRldRegFile4C4 : kRldRegFile);
    if (widthCode == 8) return MatchShortAddr(value, 8, offset, kRldRegFile);
    return MatchShortAddr(value, widthCode, offset, class4 ? kRldShortC4 : kRldLowPart);
}

std::int32_t MatchPage(ExprValue* value, std::int32_t widthCode, std::int32_t offset) {
    if (widthCode < 0) return MatchTopBits(value, -widthCode, offset, kRldTopBits);
    return MatchShortAddr(value, widthCode, offset, kRldLowPart);
}

std::int32_t MatchDataValue(ExprValue* value, std::int32_t width) { return dataField(value, width); }

}  // extern "C"
