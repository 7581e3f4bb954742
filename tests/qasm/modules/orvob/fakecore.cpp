/*
 * Stands in for the assembler core so that the Orvo module can be run on one statement at a time.
 * The constructor fills a machine interface with callbacks and lets the module's entry fill the
 * descriptor from it. After that, assembleInPass finds the instruction row itself and hands the
 * operands to the module's parse routine, which calls back for tokens, expression values,
 * relocations and bytes. Everything the callbacks record gathers in result_. The callbacks are
 * plain function pointers without an object argument, so they reach the fake through
 * FakeCore::current, which has to name a live object whenever module code runs.
 */
#include "qasm/modules/orvob/fakecore.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern "C" std::int32_t miEntryOrvoB(std::int32_t request, MachineInterface* mi);

// The constructor and assembleInPass both set this, so with several fakes alive the one used last
// receives the callbacks.
FakeCore* FakeCore::current = nullptr;

namespace {

FakeCore& fc() { return *FakeCore::current; }


// A failed evaluation has already reported its message and gives -1, which yyerror1 ignores, so
// nothing is reported twice. A value that is present but not an absolute integer returns 110
// unreported and leaves *value untouched.
std::int32_t fMatchAbsInt(std::int32_t* value) {
    ExprValue v{};
    if (fc().evaluate(&v)) return -1;
    if (v.kind == 0) {
        // An undefined symbol is reported here, and the call still succeeds with 0, so the module
        // goes on parsing the statement.
        fc().report('E', 110);
        *value = 0;
        return 0;
    }
    if (v.kind != 1 || !exprIsIntegerType(v.type)) return 110;
    *value = v.value;
    return 0;
}

// On a mismatch the token stays current and the error number is returned, not reported; reporting
// it is left to the caller.
std::int32_t fPunct(std::int16_t code, std::int32_t error) {
    if (*fc().mi_.token != code) return error;
    fc().advance();
    return 0;
}

// *count is the table length on entry and the index of the match on return; without a match it
// keeps the length and 58 is returned.
std::int32_t fMatchLiteral(const char* const* words, std::int32_t* count) {
    FakeCore& c = fc();
    std::string name;
    if (c.token_ == 266) name = reinterpret_cast<const char*>(c.value_.value);
    if (c.token_ == 271) name = reinterpret_cast<SymbolRecord*>(c.value_.value)->name;
    for (std::int32_t i = 0; i < *count; ++i) {
        if (!name.empty() && strcasecmp(words[i], name.c_str()) == 0) {
            *count = i;
            c.advance();
            return 0;
        }
        // A token that is no word matches an empty table entry, which marks the operand as
        // optional. The token is not consumed, as it belongs to whatever follows.
        if (name.empty() && !words[i][0]) {
            *count = i;
            return 0;
        }
    }
    return 58;
}

const ModuleKeywordRow* fDDirLookup(const char* word, const ModuleKeywordRow* table, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i)
        if (strcasecmp(word, table[i].name) == 0) return &table[i];
    return nullptr;
}

// The fake owns these zeroed blocks and frees them in its destructor, so module data built from
// them stays valid as long as the fake does.
void* fAllocate(std::size_t size, int) {
    void* p = std::calloc(1, size);
    fc().allocations_.push_back(p);
    return p;
}

// Callers get one shared dummy node: a non-null result says only that the expression was read
// without an error.
ExprNode* fTree(int) {
    static ExprNode node{};
    ExprValue v{};
    // The fake keeps no trees: reading the expression is what matters here.
    if (fc().evalExpression(&v)) return nullptr;
    return &node;
}

// Moves only the relocations queued by the latest matchAddress or matchRelative call. They are
// kept as indices because the vector may reallocate as it grows.
void fAdjust(std::int32_t units) {
    for (std::int32_t i : fc().lastRelocations_) fc().result_.relocations[i].offset += units;
}

}  // namespace

// The pointers, callbacks, module type and pass number are in place before the module's entry is
// called at the end, since the entry gets its whole view of the core through mi_.
FakeCore::FakeCore(std::int32_t moduleType) {
    current = this;
    MachineInterface& m = mi_;
    m.token = &token_;
    m.value = &value_;
    m.lexFlags = &lexFlags_;
    m.passWords = &passWords_;
    m.descriptor = &desc_;
    m.currentSection = &currentSection_;
    m.miDDirLookup = fDDirLookup;
    m.allocate = fAllocate;
    m.expressioneval = [](ExprValue* v) { return fc().evaluate(v); };
    m.exprTreeArith = fTree;
    m.exprTypeEval = [](ExprValue* v, std::uint8_t) { return fc().evaluate(v); };
    m.MatchAbsInt = fMatchAbsInt;
    m.MatchAddress = [](ExprValue* v, std::int32_t w, std::int32_t o) { return fc().matchAddress(v, w, o); };
    m.MatchComma = []() { return fPunct(326, 99); };
    m.MatchLiteral = fMatchLiteral;
    m.MatchLParen = []() { return fPunct(283, 103); };
    m.MatchRelative = [](ExprValue* v, std::int32_t w, std::int32_t o, std::int32_t a) {
        return fc().matchRelative(v, w, o, a);
    };
    m.MatchRParen = []() { return fPunct(284, 104); };
    m.omfAccumBegin = []() {};
    m.omfAccumEnd = []() {};
    m.omfAdjustRLDList = fAdjust;
    m.omfEmitByte = [](std::int32_t b) {
        const std::uint8_t x = static_cast<std::uint8_t>(b);
        fc().emit(&x, 1);
    };
    m.omfEmitBytes = [](std::int32_t n, const std::uint8_t* b) { fc().emit(b, n); };
    m.omfMarkBranch = [](ExprNode*) { return fc().markBranch(); };
    // Labels are never defined through the module; tests create them beforehand with the define
    // functions.
    m.symLabelDefine = [](SymbolKey) -> SymbolRecord* { return nullptr; };
    m.symLabelRefer = [](SymbolKey k) { return fc().lookup(k.name); };
    m.yyadvance = []() { fc().advance(); };
    m.yyretract = [](std::int16_t code) { fc().retract(code); };
    // -1 is what the evaluator returns after reporting an error itself, so it is dropped here to
    // keep one message per error.
    m.yyerror1 = [](int n) {
        if (n != -1) fc().report('E', n);
    };
    m.yyerrorr = [](int n, std::uint32_t, std::uint32_t) { fc().report('E', n); };
    m.yyerrors = [](int n, const char*) { fc().report('E', n); };
    // Fatal and internal errors leave the module by exception; nothing in the fake catches it, so
    // it reaches the caller of assemble.
    m.yyfatal1 = [](int n) { throw std::runtime_error("fatal " + std::to_string(n)); };
    m.yyfatali = [](int n, const char* s, int l) {
        throw std::runtime_error("internal " + std::to_string(n) + " " + s + " " + std::to_string(l));
    };
    m.yywarning1 = [](int n) { fc().report('W', n); };
    m.yywarningc = [](int n, int) { fc().report('W', n); };
    section_.name = "code";
    section_.kind = kSectionOrdinary;
    other_.name = "data";
    other_.kind = kSectionOrdinary;
    desc_.moduleType = moduleType;
    passWords_.pass = 1;
    miEntryOrvoB(0, &mi_);
}

FakeCore::~FakeCore() {
    for (void* p : allocations_) std::free(p);
    // A fake created later may already have taken over the callbacks, and its pointer must survive
    // this destructor.
    if (current == this) current = nullptr;
}

ProcessorDescriptor& FakeCore::descriptor() { return desc_; }

void FakeCore::setRelax(bool on) {
    if (on)
        passWords_.optionFlags |= 0x1000u;
    else
        passWords_.optionFlags &= ~0x1000u;
}

// Affects '$' at once, but labels only when they are defined: call it before defineLabel, because
// existing labels keep their kind.
void FakeCore::setAbsoluteSection(bool on) {
    absolute_ = on;
    section_.kind = on ? kSectionAbsolute : kSectionOrdinary;
}

// The first mention of a name creates an undefined symbol. Tokens and the symbols_ map hold raw
// pointers to the records, and the records point into interned_, so neither container may move its
// elements.
SymbolRecord* FakeCore::lookup(const std::string& name) {
    auto it = symbols_.find(name);
    if (it != symbols_.end()) return it->second;
    SymbolRecord& s = symbolStore_.emplace_back();
    s.name = interned_.insert(name).first->c_str();
    s.kind = kKindUndefined;
    s.valueType = 1;
    symbols_[name] = &s;
    return &s;
}

void FakeCore::defineLabel(const std::string& name, std::int32_t offset) {
    SymbolRecord* s = lookup(name);
    s->kind = absolute_ ? kKindAbsolute : kKindRelocatable;
    s->section = &section_;
    s->value.i = offset;
    s->flags = kSymDefined1 | kSymDefined2 | kSymLabel;
}

// The different section pointer is what counts: combine turns a difference into an absolute value
// only when both labels share a section.
void FakeCore::defineOtherSectionLabel(const std::string& name, std::int32_t offset) {
    SymbolRecord* s = lookup(name);
    s->kind = kKindRelocatable;
    s->section = &other_;
    s->value.i = offset;
    s->flags = kSymDefined1 | kSymDefined2 | kSymLabel;
}

void FakeCore::defineExternal(const std::string& name) {
    SymbolRecord* s = lookup(name);
    s->kind = kKindExternal;
    s->value.i = 0;
    s->flags = kSymDefined1 | kSymDefined2;
}

void FakeCore::defineEquate(const std::string& name, std::int32_t value) {
    SymbolRecord* s = lookup(name);
    s->kind = kKindAbsolute;
    s->value.i = value;
    s->flags = kSymDefined1 | kSymDefined2;
}

// The symbol's value is the address of a register row, with type 12 as evalPrimary gives a
// register token. With definedInPass2 false the symbol looks defined in pass 1 only. The register
// name is compared with its case, and an unknown one leaves a null row.
void FakeCore::defineRegisterSymbol(const std::string& name, const char* registerName, bool definedInPass2) {
    SymbolRecord* s = lookup(name);
    const RegisterRow* row = nullptr;
    for (std::int32_t i = 0; i < desc_.registerCount; ++i)
        if (std::strcmp(desc_.registers[i].name, registerName) == 0) row = &desc_.registers[i];
    s->kind = kKindAbsolute;
    s->valueType = 12;
    s->value.raw = reinterpret_cast<std::uintptr_t>(row);
    s->flags = kSymDefined1 | (definedInPass2 ? kSymDefined2 : 0);
}

void FakeCore::report(char kind, int number) { result_.messages.push_back(std::string(1, kind) + std::to_string(number)); }

void FakeCore::emit(const std::uint8_t* bytes, std::int32_t count) {
    result_.bytes.insert(result_.bytes.end(), bytes, bytes + count);
    // Later field offsets and relative distances are computed from this location, so it has to
    // advance with every emitted byte.
    currentSection_->location += count;
}

// Records the location before any further bytes are emitted. The module writes its growth into the
// returned record, which lives until the next assembleInPass clears sites_.
BranchSite* FakeCore::markBranch() {
    BranchSite& s = sites_.emplace_back();
    s.section = currentSection_;
    s.location = currentSection_->location;
    result_.sites++;
    return &s;
}

// Makes `code` the current token and sets the real one aside for the next advance(). With a comma
// current, retract(271) shows 271, and advancing then gives 326 again without moving pos_. There
// is room for one token only, and value_ keeps the value of the token set aside.
void FakeCore::retract(std::int16_t code) {
    saved_ = Token{token_, value_.value, {}};
    pushed_ = true;
    token_ = code;
}

void FakeCore::advance() {
    if (pushed_) {
        pushed_ = false;
        token_ = saved_.code;
        value_.value = saved_.value;
        return;
    }
    const std::string& s = line_;
    while (pos_ < s.size() && (s[pos_] == ' ' || s[pos_] == '\t')) ++pos_;
    value_.value = 0;
    // pos_ does not move at the end or at a comment, so further calls keep returning 280.
    if (pos_ >= s.size() || s[pos_] == ';') {
        token_ = 280;
        return;
    }
    const char c = s[pos_];
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '?') {
        std::size_t e = pos_;
        while (e < s.size() && (std::isalnum(static_cast<unsigned char>(s[e])) || s[e] == '_' || s[e] == '?')) ++e;
        std::string name = s.substr(pos_, e - pos_);
        pos_ = e;
        std::string upper = name;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const auto findReg = [&](const std::string& n) -> const RegisterRow* {
            for (std::int32_t i = 0; i < desc_.registerCount; ++i)
                if (n == desc_.registers[i].name) return &desc_.registers[i];
            return nullptr;
        };
        const auto findCond = [&](const std::string& n) -> const ConditionRow* {
            for (std::int32_t i = 0; i < desc_.conditionCount; ++i)
                if (strcasecmp(n.c_str(), desc_.conditions[i].name) == 0) return &desc_.conditions[i];
            return nullptr;
        };
        // Flag 0x20 turns off the register and condition tables, so even a register name comes
        // back as the plain word 266. With 0x10 alone registers and conditions are still found,
        // and other names become 266 without entering the symbol table.
        if (!(lexFlags_ & 0x20)) {
            const RegisterRow* reg = nullptr;
            // The apostrophe is consumed only when the table has a register spelled with it;
            // otherwise it is left for the next token.
            if (pos_ < s.size() && s[pos_] == '\'' && (reg = findReg(upper + "'"))) ++pos_;
            if (!reg) reg = findReg(upper);
            const ConditionRow* cond = findCond(upper);
            // A name in both tables is a register unless this option bit is set; the bit makes the
            // condition win.
            const bool condFirst = passWords_.optionFlags & 0x08000000u;
            if (cond && (condFirst || !reg)) {
                token_ = 262;
                value_.value = reinterpret_cast<std::uintptr_t>(cond);
                return;
            }
            if (reg) {
                token_ = 261;
                value_.value = reinterpret_cast<std::uintptr_t>(reg);
                return;
            }
        }
        if (lexFlags_ & 0x30) {
            token_ = 266;
            value_.value = reinterpret_cast<std::uintptr_t>(interned_.insert(name).first->c_str());
            return;
        }
        token_ = 271;
        value_.value = reinterpret_cast<std::uintptr_t>(lookup(name));
        return;
    }
    // Hexadecimal numbers must start with a digit: 0FFh gives 255, while FFh was already taken as
    // a name above. The whole alphanumeric run is consumed, even where the conversion stops
    // earlier.
    if (std::isdigit(static_cast<unsigned char>(c))) {
        std::size_t e = pos_;
        while (e < s.size() && std::isalnum(static_cast<unsigned char>(s[e]))) ++e;
        std::string text = s.substr(pos_, e - pos_);
        pos_ = e;
        long v;
        if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H'))
            v = std::strtol(text.substr(0, text.size() - 1).c_str(), nullptr, 16);
        else if (text.rfind("0x", 0) == 0)
            v = std::strtol(text.c_str() + 2, nullptr, 16);
        else
            v = std::strtol(text.c_str(), nullptr, 10);
        token_ = 273;
        value_.value = static_cast<std::uintptr_t>(static_cast<std::uint32_t>(v));
        saved_.text.clear();
        return;
    }
    if (c == '\'' && pos_ + 2 < s.size() && s[pos_ + 2] == '\'') {
        token_ = 274;  // a character constant, kept apart from numbers here
        value_.value = static_cast<unsigned char>(s[pos_ + 1]);
        pos_ += 3;
        return;
    }
    if (c == '"') {
        std::size_t e = s.find('"', pos_ + 1);
        // An unclosed string runs to the end of the line. pos_ then lies one past the end, which
        // the size test at the top of advance() covers.
        if (e == std::string::npos) e = s.size();
        token_ = 272;
        value_.value = reinterpret_cast<std::uintptr_t>(interned_.insert(s.substr(pos_ + 1, e - pos_ - 1)).first->c_str());
        pos_ = e + 1;
        return;
    }
    ++pos_;
    switch (c) {
    case '(': token_ = 283; return;
    case ')': token_ = 284; return;
    case ',': token_ = 326; return;
    case '+': token_ = 310; return;
    case '-': token_ = 311; return;
    case '*': token_ = 307; return;
    case '/': token_ = 309; return;
    case '=': token_ = 297; return;
    case '~': token_ = 316; return;
    case '$': token_ = 303; return;
    default: token_ = 256; return;
    }
}

// Clears the result first, because evalPrimary sets only the fields its kind needs. Returns 0, or
// -1 once the error has been reported.
int FakeCore::evaluate(ExprValue* out) {
    *out = ExprValue{};
    return evalExpression(out);
}

namespace {

// Sum or difference of two values under the relocation rules the module
// relies on.
int combine(ExprValue* l, const ExprValue& r, bool minus) {
    // The kinds are 0 unknown, 1 absolute, 2 relative to a section, 3 external, 4 a difference
    // that still needs relocating and 5 a constant minus something relocatable. An unknown operand
    // makes the whole result unknown.
    const std::int32_t rv = minus ? -r.value : r.value;
    if (l->kind == 0 || r.kind == 0) {
        l->kind = 0;
        l->value += rv;
        return 0;
    }
    if (r.kind == 1) {
        l->value += rv;
        if (l->kind == 1) l->type = 1;
        return 0;
    }
    if (l->kind == 1 && !minus) {
        l->kind = r.kind;
        l->section = r.section;
        l->symbol = r.symbol;
        l->value += rv;
        l->type = 1;
        return 0;
    }
    // Two labels of one section lie a fixed distance apart: 10h - 4 becomes the absolute value 0Ch
    // and needs no relocation.
    if (minus && l->kind == 2 && r.kind == 2 && l->section == r.section) {
        l->kind = 1;
        l->section = nullptr;
        l->value += rv;
        return 0;
    }
    if (minus && l->kind == 1) {
        l->kind = 5;
        l->symbol = r.symbol;
        l->value += rv;
        return 0;
    }
    if (minus) {
        l->kind = 4;
        l->subtracted = r.symbol;
        l->difference = 1;
        l->value += rv;
        return 0;
    }
    // Adding two relocatable values ends here; evalExpression reports the returned number.
    return 70;
}

}  // namespace

// Works from left to right, so 10-4-3 is 6 and then 3. Precedence comes from the call chain: terms
// are read below sums, and signs below terms.
int FakeCore::evalExpression(ExprValue* out) {
    if (int e = evalTerm(out)) return e;
    while (token_ == 310 || token_ == 311) {
        const bool minus = token_ == 311;
        advance();
        ExprValue r{};
        if (int e = evalTerm(&r)) return e;
        if (int e = combine(out, r, minus)) {
            report('E', e);
            return -1;
        }
    }
    return 0;
}

int FakeCore::evalTerm(ExprValue* out) {
    if (int e = evalUnary(out)) return e;
    while (token_ == 307 || token_ == 309) {
        const bool div = token_ == 309;
        advance();
        ExprValue r{};
        if (int e = evalUnary(&r)) return e;
        // Division truncates, so 7/2 is 3, and a zero divisor yields 0 instead of trapping.
        out->value = div ? (r.value ? out->value / r.value : 0) : out->value * r.value;
        out->type = 1;
    }
    return 0;
}

// Operators apply from the inside out: -~5 inverts 5 to -6 and then negates that to 6. A plus sign
// changes neither value nor type, so a character constant behind it keeps type 6.
int FakeCore::evalUnary(ExprValue* out) {
    if (token_ == 311 || token_ == 310 || token_ == 316) {
        const std::int16_t op = token_;
        advance();
        if (int e = evalUnary(out)) return e;
        if (op == 311) {
            out->value = -out->value;
            out->type = 1;
        } else if (op == 316) {
            out->value = ~out->value;
            out->type = 7;
        }
        return 0;
    }
    return evalPrimary(out);
}

int FakeCore::evalPrimary(ExprValue* out) {
    switch (token_) {
    case 273:
        out->kind = 1;
        out->type = 1;
        out->value = static_cast<std::int32_t>(value_.value);
        advance();
        return 0;
    case 274:
        out->kind = 1;
        out->type = 6;
        out->value = static_cast<std::int32_t>(value_.value);
        advance();
        return 0;
    case 272:
        out->kind = 1;
        out->type = 10;
        out->pointer = reinterpret_cast<const void*>(value_.value);
        advance();
        return 0;
    case 261:
    case 262:
        out->kind = 1;
        // The type is taken from token_ before advance() replaces it.
        out->type = token_ == 261 ? 12 : 13;
        out->pointer = reinterpret_cast<const void*>(value_.value);
        advance();
        return 0;
    case 303:
        out->kind = absolute_ ? 1 : 2;
        out->type = 1;
        out->section = absolute_ ? nullptr : currentSection_;
        // '$' is the start of the statement, not the current location: with two bytes emitted from
        // 100h on, it still gives 100h.
        out->value = static_cast<std::int32_t>(statementStart_);
        advance();
        return 0;
    case 283: {
        advance();
        if (int e = evalExpression(out)) return e;
        if (token_ != 284) {
            report('E', 104);
            return -1;
        }
        advance();
        return 0;
    }
    case 271: {
        // The record has to be fetched before advance(), which overwrites value_.
        const SymbolRecord* s = reinterpret_cast<const SymbolRecord*>(value_.value);
        advance();
        out->type = s->valueType ? s->valueType : 1;
        switch (s->kind) {
        case kKindUndefined:
            // A forward reference is accepted in pass 1 as kind 0; from pass 2 on the name has to
            // be defined, and error 12 ends the evaluation.
            if (passWords_.pass >= 2) {
                report('E', 12);
                return -1;
            }
            out->kind = 0;
            return 0;
        case kKindAbsolute:
            out->kind = 1;
            if (s->valueType == 12)
                out->pointer = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(s->value.raw));
            else
                out->value = s->value.i;
            return 0;
        case kKindRelocatable:
            out->kind = 2;
            out->section = s->section;
            out->value = s->value.i;
            return 0;
        default:
            out->kind = 3;
            out->symbol = const_cast<SymbolRecord*>(s);
            out->value = 0;
            return 0;
        }
    }
    default: report('E', 5); return -1;
    }
}

// Queues what the linker would have to patch and cuts the value to the field. `field` counts from
// the start of the statement: with the statement at 100h, the location at 101h and offset 0, it is
// 1.
std::int32_t FakeCore::matchAddress(ExprValue* v, std::int32_t width, std::int32_t offset) {
    const std::int32_t field = static_cast<std::int32_t>(currentSection_->location + offset - statementStart_);
    lastRelocations_.clear();
    auto queue = [&](std::int32_t op, const SymbolRecord* sym, const SectionRecord* sec) {
        lastRelocations_.push_back(static_cast<std::int32_t>(result_.relocations.size()));
        result_.relocations.push_back({field, width, op, sym ? sym->name : sec ? sec->name : ""});
    };
    switch (v->kind) {
    case 1: break;
    case 2: queue(2, nullptr, v->section); break;
    case 3: queue(2, v->symbol, nullptr); break;
    // A remaining difference needs two entries on the same field, the subtracted part first;
    // fAdjust later moves both together.
    case 4:
        queue(1, v->subtracted, currentSection_);
        queue(0, v->symbol, currentSection_);
        break;
    case 5: queue(1, v->symbol, nullptr); break;
    default: report('E', 68); return -1;
    }
    // For 8 bits, 256 is error 69, while 255 passes and -1 is masked to 255. Width 32 is left out
    // because shifting a 32-bit 1 that far is undefined. The relocations are already queued when
    // the range error returns.
    if (width < 32 && v->value >= (1 << width)) {
        report('E', 69);
        v->value = 0;
        return -1;
    }
    if (width < 32) v->value &= (1 << width) - 1;
    return 0;
}

// Unlike matchAddress, an out-of-range distance is reported but still returns 0, with the distance
// set to 0, so the module carries on and emits its bytes.
std::int32_t FakeCore::matchRelative(ExprValue* v, std::int32_t width, std::int32_t offset, std::int32_t adjustment) {
    const std::int32_t location = static_cast<std::int32_t>(currentSection_->location) + offset;
    const std::int32_t field = static_cast<std::int32_t>(location - statementStart_);
    lastRelocations_.clear();
    auto queue = [&](std::int32_t op, const char* name) {
        lastRelocations_.push_back(static_cast<std::int32_t>(result_.relocations.size()));
        result_.relocations.push_back({field, width, op, name ? name : ""});
    };
    // With the field at 101h and an adjustment of 1, distances count from 102h: target 100h gives
    // -2, stored in 8 bits as 0FEh.
    std::int32_t d = v->value - (adjustment + location);
    switch (v->kind) {
    case 1: queue(1, currentSection_->name); break;
    case 2: queue(3, v->section->name); break;
    case 3: queue(3, v->symbol->name); break;
    default: report('E', 68); return -1;
    }
    if (d >= (1 << width)) {
        report('E', 69);
        d = 0;
    }
    v->value = d & ((1 << width) - 1);
    return 0;
}

// Starts from a fresh result and lexer state but leaves the module's own state alone, so a mode
// set by one statement holds for the next. Each statement begins at location_, which gives both
// passes the same addresses.
FakeResult FakeCore::assembleInPass(const std::string& text, std::int32_t pass) {
    current = this;
    passWords_.pass = pass;
    result_ = FakeResult{};
    sites_.clear();
    currentSection_ = &section_;
    section_.location = location_;
    statementStart_ = location_;
    line_ = text;
    pos_ = 0;
    pushed_ = false;
    lexFlags_ = 0;
    // The operation field: a mnemonic, perhaps with a suffix.
    std::size_t e = 0;
    while (e < line_.size() && line_[e] == ' ') ++e;
    std::size_t start = e;
    // A leading dot belongs to the name, as in .ASSUME; a later one starts the suffix, so LD.LIL
    // splits into LD and .LIL.
    if (e < line_.size() && line_[e] == '.') ++e;
    while (e < line_.size() && (std::isalnum(static_cast<unsigned char>(line_[e])))) ++e;
    std::size_t base = e;
    while (e < line_.size() && line_[e] != ' ') ++e;
    const std::string mnemonic = line_.substr(start, base - start);
    const std::string suffix = line_.substr(base, e - base);
    value_.suffix = 0;
    const InstructionRow* row = nullptr;
    for (std::int32_t i = 0; i < desc_.instructionCount; ++i)
        if (strcasecmp(desc_.instructions[i].mnemonic, mnemonic.c_str()) == 0) row = &desc_.instructions[i];
    // A suffix picks another row through the module's lookup. Without such a lookup, or when it
    // finds nothing, the statement ends in error 57 like an unknown mnemonic.
    if (row && !suffix.empty()) row = desc_.decoderLookup ? desc_.decoderLookup(row, suffix.c_str()) : nullptr;
    if (!row) {
        report('E', 57);
        return result_;
    }
    pos_ = e;
    // The mnemonic counts as the current token when parse begins, so the module's first advance()
    // reads the first operand.
    token_ = 258;
    StatementLabel label{0, nullptr};
    desc_.parse(&label, row);
    // Counting in pass 2 alone makes a statement that goes through both passes count once.
    if (pass >= 2) const_cast<InstructionRow*>(row)->refCount++;
    // Read after parse, when the module has filled in the record; with several sites only the last
    // one's growth is kept.
    if (!sites_.empty()) result_.siteGrowth = sites_.back().moduleValue1;
    return result_;
}

// Runs the statement through both passes and returns the second result; messages from pass 1 are
// dropped with the first.
FakeResult FakeCore::assemble(const std::string& text, bool adl) {
    FakeResult passes[2];
    for (std::int32_t pass = 1; pass <= 2; ++pass) {
        // A pass starts with a fill, which puts ADL mode back to off.
        passWords_.pass = pass;
        miEntryOrvoB(0, &mi_);
        // Has to follow the fill, which would switch the mode off again; its own result is
        // discarded.
        if (adl) assembleInPass(".ASSUME ADL=1", pass);
        passes[pass - 1] = assembleInPass(text, pass);
    }
    FakeResult& first = passes[0];
    FakeResult& second = passes[1];
    // False when the module chose different lengths in the two passes, for example for a symbol
    // known only in the second; in a real program that would shift every later address.
    sizesAgree = first.bytes.size() == second.bytes.size();
    return second;
}
