// Shared fixture of the lexer, symbol-table and pass-loop tests: one source
// file in a scratch folder, the two passes driven by hand as the driver drives
// them, a small processor module and directive table, and every text of the
// run captured.
#pragma once
#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "names/arena.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/directives/directives.h"
#include "qasm/core/driver/driver.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/module/module.h"
#include "names/nametable.h"
#include "qasm/core/pass/passloop.h"
#include "qasm/core/object/section.h"
#include "qasm/core/source/source.h"
#include "qasm/core/symbols/symbols.h"

namespace lexfix {

// One token as the lexer left it current.
struct Tok {
    std::int16_t code;
    std::uintptr_t value;
    std::uint16_t suffix;
    bool operator==(const Tok&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Tok& t) {
    return os << "{" << t.code << ", 0x" << std::hex << t.value << std::dec << ", " << t.suffix << "}";
}
using Statement = std::vector<Tok>;

inline Tok current() { return Tok{yytoken, yylval.value, yylval.suffix}; }

inline std::vector<std::int16_t> codesOf(const Statement& s) {
    std::vector<std::int16_t> codes;
    for (const Tok& t : s) codes.push_back(t.code);
    return codes;
}

// Every text the run hands to its front end.
inline std::string g_messages;
inline int g_polls = 0;
inline void captureEmit(const char* text) { g_messages += text; }
inline void countPoll() { ++g_polls; }
inline const AsmFrontEnd kCaptureFrontEnd{captureEmit, countPoll, 100, 100};

// The report numbers found in a text, in order: "E0072", "W0006", "F0014".
inline std::vector<std::string> reportCodes(const std::string& text) {
    std::vector<std::string> codes;
    for (std::size_t at = text.find("QASM-"); at != std::string::npos; at = text.find("QASM-", at + 1))
        codes.push_back(text.substr(at + 5, 5));
    return codes;
}

// ---- A small processor module, its tables sorted as a module keeps them.
inline InstructionRow g_instructions[] = {
    {"JP", 0xC3, 1, 0, 0, 0, 0},
    {"LD", 0x40, 2, 0, 0, 0, 0},
    {"NOP", 0x00, 3, 0, 0, 0, 0},
};
inline InstructionRow& rowJp = g_instructions[0];
inline InstructionRow& rowLd = g_instructions[1];
inline InstructionRow& rowNop = g_instructions[2];
inline const RegisterRow kRegisters[] = {{"A", 7}, {"AF", 8}, {"AF'", 9}, {"C", 1}, {"HL", 4}};
inline const ConditionRow kConditions[] = {{"C", "NC", 3}, {"NC", "C", 2}, {"NZ", "Z", 0}, {"Z", "NZ", 1}};
inline const ModuleKeywordRow kKeywords[] = {{"OFF", 401}, {"ON", 400}};
constexpr std::uint16_t kSuffixShort = 7;

struct ModuleLog {
    int parses = 0;
    std::vector<SymbolRecord*> operands;  // symbol operands of JP, every pass
    bool jpGrowsInPass2 = false;          // JP takes two units in pass 2
};
inline ModuleLog g_module;

inline SymbolKey labelKey(std::int32_t kind, const char* name) {
    const std::uint32_t space = kind == tokPublicLabel   ? kSpacePublic
                                : kind == tokScopedLabel ? kSpaceScoped
                                : kind == tokLocalLabel  ? kSpaceLocalLabel
                                                         : kSpaceOrdinary;
    return SymbolKey{space, name};
}

// Only LD knows the decoder suffix ".S".
inline const InstructionRow* testDecoderLookup(const InstructionRow* row, const char* suffix) {
    if (row != &rowLd || strcasecmp(suffix, ".s") != 0) return nullptr;
    yylval.suffix = kSuffixShort;
    return row;
}

// Defines the label, reads JP's operands, and advances the location.
inline std::int32_t testParse(StatementLabel* label, const InstructionRow* row) {
    if (label->kind) symLabelDefine(labelKey(label->kind, label->name));
    ++g_module.parses;
    std::uint32_t size = 1;
    if (row == &rowJp) {
        for (yyadvance(); yytoken != tokEos && yytoken != tokEnd; yyadvance())
            if (yytoken == tokSymbol) g_module.operands.push_back(yylval.asPtr<SymbolRecord>());
        if (g_asm.pass >= 2 && g_module.jpGrowsInPass2) size = 2;
    }
    g_currentSection->location += size;
    return 0;
}

inline void installTestModule() {
    g_descriptor.instructions = g_instructions;
    g_descriptor.instructionCount = 3;
    g_descriptor.registers = kRegisters;
    g_descriptor.registerCount = 5;
    g_descriptor.conditions = kConditions;
    g_descriptor.conditionCount = 4;
    g_descriptor.keywords = kKeywords;
    g_descriptor.keywordCount = 2;
    g_descriptor.decoderLookup = testDecoderLookup;
    g_descriptor.parse = testParse;
}

// ---- Directives, macros and formal parameters, as the later parts of the
// assembler would hand them to the lexer. The handlers do just enough for
// the pass loop to be driven through its states.
constexpr std::int32_t kDirOpen = 900;  // test only: runs g_onOpen
inline const DirectiveRow kDirectiveRows[] = {
    {".byte", 19, 0}, {".else", kDirElse, 0}, {".endif", kDirEndIf, 0}, {".endstruct", 103, 0},
    {".equ", 32, 0},  {".if", 50, 0},         {".open", kDirOpen, 0},   {".org", 80, 0},
    {".struct", 102, 0}, {".word", 24, 0},
};
inline const DirectiveRow* directiveRow(const char* keyword) {
    for (const DirectiveRow& d : kDirectiveRows)
        if (strcasecmp(d.keyword, keyword) == 0) return &d;
    return nullptr;
}
inline const void* testFindDirective(const char* word) { return directiveRow(word); }

inline std::vector<std::string> g_macroNames;  // lower case
inline const void* testFindMacro(const char* word) {
    for (const std::string& m : g_macroNames)
        if (strcasecmp(m.c_str(), word) == 0) return &m;
    return nullptr;
}

inline std::map<std::string, std::string> g_formals;
inline const char* testFormalParameter(const char* name) {
    auto it = g_formals.find(name);
    return it == g_formals.end() ? nullptr : it->second.c_str();
}

struct Dispatch {
    std::int32_t pass;
    std::int32_t number;  // directive number, or -1 for a macro call
    std::int32_t labelKind;
    std::string labelName;
    std::int32_t line;
};
inline std::vector<Dispatch> g_dispatches;
inline std::function<void()> g_onOpen;

inline void testDirective(std::int32_t labelKind, const char* labelName, const void* rowPtr) {
    const auto* row = static_cast<const DirectiveRow*>(rowPtr);
    g_dispatches.push_back({g_asm.pass, row->number, labelKind, labelName ? labelName : "", g_asm.source->line});
    PassState& ps = g_passState;
    switch (row->number) {
    case 50:  // .if <integer>
        yyadvance();
        ++ps.condDepth;
        ps.skipDepth = ps.condDepth;
        ps.condFalse = !(yytoken == tokInteger && yylval.asInt() != 0);
        break;
    case kDirElse: ps.condFalse = !ps.condFalse; break;
    case kDirEndIf:
        --ps.condDepth;
        ps.skipDepth = ps.condDepth;
        ps.condFalse = false;
        break;
    case 102: ps.structDefinition = true; break;
    case 103: ps.structDefinition = false; break;
    case 80:  // .org <integer>
        yyadvance();
        g_currentSection->location = static_cast<std::uint32_t>(yylval.asInt());
        break;
    case 19:  // .byte
        if (labelKind) symLabelDefine(labelKey(labelKind, labelName));
        if (!ps.structDefinition) g_currentSection->location += 1;
        break;
    case kDirOpen:
        if (g_onOpen) g_onOpen();
        break;
    default: break;
    }
}
inline void testMacroCall(std::int32_t labelKind, const char* labelName, const void*) {
    g_dispatches.push_back({g_asm.pass, -1, labelKind, labelName ? labelName : "", g_asm.source->line});
}
inline void testMacroCapture() {}

// What both passes over one source gave.
struct Scan {
    std::vector<Statement> pass1;
    std::vector<Statement> pass2;
    std::string pass1Messages;
    std::string messages;  // all texts of the run
    int exitCode = -1;     // the code of a fatal report, -1 without one
};

class LexFixture : public ::testing::Test {
protected:
    void SetUp() override {
        savedFrontEnd_ = g_frontEnd;
        g_frontEnd = &kCaptureFrontEnd;
    }
    void TearDown() override {
        closeRun();
        g_frontEnd = savedFrontEnd_;
        g_lexHooks = LexHooks{};
        g_directiveHandler = nullptr;
        g_macroCallHandler = nullptr;
        g_macroCaptureHandler = nullptr;
    }

    // Ends the run in progress: files closed, every pool given back.
    void closeRun() {
        srcCloseAll();
        if (g_asm.tokenFile) std::fclose(g_asm.tokenFile);
        g_asm.tokenFile = nullptr;
        g_asm.source = nullptr;
        miClearDescriptor();
        for (int pool : {3, 2, 1, 0}) releasePool(pool);
    }

    // Starts a run over `source` (written to "src.asm") and pass 1.
    void open(const std::string& source, std::uint32_t options = 0) {
        closeRun();
        g_messages.clear();
        g_polls = 0;
        g_module = ModuleLog{};
        g_macroNames.clear();
        g_formals.clear();
        g_dispatches.clear();
        g_onOpen = nullptr;
        {
            std::FILE* f = std::fopen("src.asm", "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(source.data(), 1, source.size(), f);
            std::fclose(f);
        }
        asmInitState();
        g_asm.optionFlags = options;
        installTestModule();
        g_lexHooks = LexHooks{testFindMacro, testFindDirective, testFormalParameter};
        g_directiveHandler = testDirective;
        g_macroCallHandler = testMacroCall;
        g_macroCaptureHandler = testMacroCapture;
        std::FILE* src = std::fopen("src.asm", "r");
        ASSERT_NE(src, nullptr);
        srcPushMain(src, nameIntern("src.asm"), nameIntern("src.asm"));
        g_asm.tokenFile = std::tmpfile();
        ASSERT_NE(g_asm.tokenFile, nullptr);
        passStart(1);
    }

    // Writes out pass 1's buffered tokens, rewinds the token file and the
    // source, and starts pass 2.
    void toPass2() {
        lexFlushTokens();
        ASSERT_EQ(std::fflush(g_asm.tokenFile), 0);
        std::rewind(g_asm.tokenFile);
        srcRewindMain();
        passStart(2);
    }

    // The current token and the rest of its statement, up to the end of the
    // statement or of the input.
    static Statement restOfStatement() {
        Statement s;
        for (int guard = 0; guard < 400; ++guard) {
            s.push_back(current());
            if (yytoken == tokEos || yytoken == tokEnd) break;
            yyadvance();
        }
        return s;
    }

    // Reads every statement of the pass; `onStatement` runs after each
    // statement's first token (to set lexer flags, for example).
    static std::vector<Statement> readAll(const std::function<void()>& onStatement = {}) {
        std::vector<Statement> all;
        for (int guard = 0; guard < 2000; ++guard) {
            yyReadStatement();
            if (yytoken == tokEnd) break;
            if (onStatement) onStatement();
            all.push_back(restOfStatement());
        }
        return all;
    }

    // Both passes of the lexer alone over `source`.
    Scan scanBoth(const std::string& source, std::uint32_t options = 0,
                  const std::function<void()>& onStatement = {}) {
        Scan scan;
        try {
            open(source, options);
            scan.pass1 = readAll(onStatement);
            scan.pass1Messages = g_messages;
            toPass2();
            scan.pass2 = readAll(onStatement);
        } catch (const AsmExit& e) {
            scan.exitCode = e.code;
        }
        scan.messages = g_messages;
        return scan;
    }

    // Both passes of the pass loop over `source`; `perPass` runs after each
    // pass start (options that a pass start clears are set there).
    Scan assemble(const std::string& source, std::uint32_t options = 0,
                  const std::function<void()>& perPass = {}) {
        Scan scan;
        try {
            open(source, options);
            if (perPass) perPass();
            asmPass();
            scan.pass1Messages = g_messages;
            toPass2();
            if (perPass) perPass();
            asmPass();
        } catch (const AsmExit& e) {
            scan.exitCode = e.code;
        }
        scan.messages = g_messages;
        return scan;
    }

    static const char* intern(const char* text) { return nameIntern(text); }
    static SymbolRecord* lookup(std::uint32_t space, const char* name) {
        return symLookup(SymbolKey{space, nameIntern(name)});
    }

    ScratchFolder folder_{"nvlex"};
    const AsmFrontEnd* savedFrontEnd_ = nullptr;
};

}  // namespace lexfix
