// Fixture of the expression-evaluator tests: the lexer fixture's two passes,
// with directives that evaluate their operand and record the result, three
// sections of known address-space classes, and an external declaration.
//
//   .eval e        expressioneval
//   .evalx e       expressioneval with the lexer's no-forward flag
//   .tree e        exprTreeArith (pool 3) and asmEvalTree
//   .keep e        exprTreeArith (pool 1) and asmEvalTree; the tree is kept
//   .mask m, e     exprTypeEval with class mask m
//   .emit n, e     the statement emits n units, then expressioneval
//   .sect n        section n (0-2) becomes current
//   .abs           the current section becomes absolute
//   .ext name      name becomes an external symbol
//   label .equ e   label takes the value of e
#pragma once
#include <strings.h>

#include <string>
#include <vector>

#include "lexfixture.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/object/section.h"

namespace exprfix {

using namespace lexfix;

struct Result {
    std::int32_t pass;
    int rc;
    ExprValue v;
    std::int16_t after;  // the token the evaluation left current
    ExprNode* tree;
};

inline std::vector<Result> g_results;
inline std::vector<SectionRecord*> g_sections;
constexpr std::uint8_t kSectionClasses[] = {8, 4, 64};

enum : std::int32_t { kEval = 901, kEvalX, kTree, kKeep, kSect, kEmit, kMask, kAbs, kExt, kEqu = 32 };

inline const DirectiveRow kExprRows[] = {
    {".abs", kAbs, 0},   {".byte", 19, 0},    {".emit", kEmit, 0}, {".equ", kEqu, 0},
    {".eval", kEval, 0}, {".evalx", kEvalX, 0}, {".ext", kExt, 0},   {".keep", kKeep, 0},
    {".mask", kMask, 0}, {".org", 80, 0},     {".sect", kSect, 0}, {".tree", kTree, 0},
};

inline const void* exprFindDirective(const char* word) {
    for (const DirectiveRow& d : kExprRows)
        if (strcasecmp(d.keyword, word) == 0) return &d;
    return nullptr;
}

// Reads "n ," and leaves the token after the comma current.
inline std::int32_t leadingNumber() {
    yyadvance();
    const std::int32_t n = yylval.asInt();
    yyadvance();
    yyadvance();
    return n;
}

inline void record(int rc, const ExprValue& v, ExprNode* tree = nullptr) {
    g_results.push_back(Result{g_asm.pass, rc, v, yytoken, tree});
}

inline void exprDirective(std::int32_t labelKind, const char* labelName, const void* rowPtr) {
    const auto* row = static_cast<const DirectiveRow*>(rowPtr);
    ExprValue v{};
    switch (row->number) {
    case kEval:
    case kEvalX:
        yyadvance();
        if (row->number == kEvalX) yyflags |= kLexNoForward;
        record(expressioneval(&v), v);
        break;
    case kTree:
    case kKeep: {
        yyadvance();
        ExprNode* tree = exprTreeArith(row->number == kKeep ? 1 : 3);
        const int rc = tree ? asmEvalTree(&v, tree) : -2;
        record(rc, v, tree);
        break;
    }
    case kMask: {
        const std::int32_t mask = leadingNumber();
        record(exprTypeEval(&v, static_cast<std::uint8_t>(mask)), v);
        break;
    }
    case kEmit: {
        const std::int32_t units = leadingNumber();
        g_omfAccum = OmfAccumulation{true, g_currentSection->location, static_cast<std::uint32_t>(units), -1, {}};
        g_currentSection->location += static_cast<std::uint32_t>(units);
        record(expressioneval(&v), v);
        g_omfAccum = OmfAccumulation{};
        break;
    }
    case kSect:
        yyadvance();
        g_currentSection = g_sections.at(static_cast<std::size_t>(yylval.asInt()));
        break;
    case kAbs: g_currentSection->kind = kSectionAbsolute; break;
    case kExt:
        yyadvance();
        symLabelRefer(SymbolKey{kSpacePublic, yylval.asPtr<SymbolRecord>()->name});
        break;
    case kEqu: {
        SymbolRecord* s = symLookupOrCreate(labelKey(labelKind, labelName));
        yyadvance();
        if (expressioneval(&v) != 0) break;
        s->flags |= g_asm.pass >= 2 ? kSymDefined2 : kSymDefined1;
        s->kind = v.kind;
        s->valueType = v.type;
        s->section = v.section;
        s->value.raw = 0;
        if (v.type == kTypeFloat)
            s->value.d = v.real;
        else if (v.type == kTypeText)
            s->value.s = v.text();
        else
            s->value.i = v.value;
        break;
    }
    default: testDirective(labelKind, labelName, rowPtr);
    }
}

// Runs after each pass start: our directives and three fresh sections.
inline void exprPassSetUp() {
    g_lexHooks.findDirective = exprFindDirective;
    g_directiveHandler = exprDirective;
    if (g_asm.pass < 2) {
        g_sections.clear();
        for (std::uint8_t cls : kSectionClasses) {
            auto* s = static_cast<SectionRecord*>(allocateZero(sizeof(SectionRecord), 0));
            s->name = nameIntern((".s" + std::to_string(g_sections.size())).c_str());
            // A section's own symbol, as the object model gives every section.
            s->symbol = static_cast<SymbolRecord*>(allocateZero(sizeof(SymbolRecord), 0));
            s->symbol->name = s->name;
            s->symbol->section = s;
            s->spaceClass = cls;
            s->unitWidth = 1;
            g_sections.push_back(s);
        }
    }
    for (SectionRecord* s : g_sections) {
        s->kind = kSectionOrdinary;
        s->location = 0;
    }
    g_currentSection = g_sections[0];
    g_omfAccum = OmfAccumulation{};
}

class ExprFixture : public LexFixture {
protected:
    void TearDown() override {
        g_exprHooks = ExprHooks{};
        g_results.clear();
        g_sections.clear();
        LexFixture::TearDown();
    }

    Scan run(const std::string& source, std::uint32_t options = 0) {
        g_results.clear();
        return assemble(source, options, exprPassSetUp);
    }

    static std::vector<Result> pass(std::int32_t n) {
        std::vector<Result> out;
        for (const Result& r : g_results)
            if (r.pass == n) out.push_back(r);
        return out;
    }
};

}  // namespace exprfix
