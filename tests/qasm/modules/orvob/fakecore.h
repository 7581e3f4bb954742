// A stand-in for the assembler core, built only from the module interface
// record: a lexer over one statement, a small expression evaluator, the
// matchers the module calls and emitters that collect bytes, relocations,
// messages and branch sites. It lets the module's encodings be checked one
// statement at a time.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "qasm/core/interface/module_interface.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/object/section.h"
#include "qasm/core/symbols/symbols.h"

struct FakeRelocation {
    std::int32_t offset;  // from the statement's first byte (after a mode prefix)
    std::int32_t width;
    std::int32_t operation;
    std::string symbol;
};

struct FakeResult {
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> messages;  // "E58", "W16", ...
    std::vector<FakeRelocation> relocations;
    std::int32_t sites = 0;
    std::uint16_t siteGrowth = 0;
};

class FakeCore {
public:
    // Module type 4 (OrvoB) or 5 (OrvoN); starts ADL mode off.
    explicit FakeCore(std::int32_t moduleType);
    ~FakeCore();

    // Assembles one statement in pass 1 and then in pass 2 (the module's
    // state as a real run would leave it) and returns what pass 2 produced.
    // The sizes of both passes are compared into `sizesAgree`.
    FakeResult assemble(const std::string& line, bool adl = false);
    // Runs only the given pass.
    FakeResult assembleInPass(const std::string& line, std::int32_t pass);

    void setRelax(bool on);
    void setAbsoluteSection(bool on);
    void setLocation(std::uint32_t location) { location_ = location; }
    bool sizesAgree = true;

    // A label of the current section at `offset`, another section's, an
    // external symbol, an absolute equate and a register symbol.
    void defineLabel(const std::string& name, std::int32_t offset);
    void defineOtherSectionLabel(const std::string& name, std::int32_t offset);
    void defineExternal(const std::string& name);
    void defineEquate(const std::string& name, std::int32_t value);
    void defineRegisterSymbol(const std::string& name, const char* registerName, bool definedInPass2);

    ProcessorDescriptor& descriptor();
    SectionRecord& section() { return section_; }
    SectionRecord& otherSection() { return other_; }

    // Internals the interface callbacks reach.
    struct Token {
        std::int16_t code;
        std::uintptr_t value;
        std::string text;
    };
    static FakeCore* current;
    void advance();
    void retract(std::int16_t code);
    int evaluate(ExprValue* out);
    int evalExpression(ExprValue* out);
    int evalTerm(ExprValue* out);
    int evalUnary(ExprValue* out);
    int evalPrimary(ExprValue* out);
    void report(char kind, int number);
    std::int32_t matchAddress(ExprValue* v, std::int32_t width, std::int32_t offset);
    std::int32_t matchRelative(ExprValue* v, std::int32_t width, std::int32_t offset, std::int32_t adjustment);
    void emit(const std::uint8_t* bytes, std::int32_t count);
    BranchSite* markBranch();
    SymbolRecord* lookup(const std::string& name);

    MachineInterface mi_{};
    ProcessorDescriptor desc_{};
    AsmPassWords passWords_{};
    std::int16_t token_ = 0;
    TokenValue value_{};
    std::uint32_t lexFlags_ = 0;
    SectionRecord section_{};
    SectionRecord other_{};
    SectionRecord* currentSection_ = &section_;
    std::string line_;
    std::size_t pos_ = 0;
    bool pushed_ = false;
    Token saved_{};
    std::uint32_t location_ = 0x100;
    std::uint32_t statementStart_ = 0;
    FakeResult result_;
    std::vector<std::int32_t> lastRelocations_;
    std::set<std::string> interned_;
    std::map<std::string, SymbolRecord*> symbols_;
    std::deque<SymbolRecord> symbolStore_;
    std::deque<BranchSite> sites_;
    std::vector<void*> allocations_;
    bool absolute_ = false;
};
