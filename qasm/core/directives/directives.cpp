// Binds every directive number to its handler, whichever layer holds it, and
// installs the table lookup and the dispatch at the start of a run.
#include "qasm/core/directives/directives.h"

#include <array>

#include "qasm/core/state/asmstate.h"
#include "qasm/core/conditional/conditional.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/listing/dirlisting.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/macros/macros.h"
#include "qasm/core/state/passstate.h"
#include "qasm/core/object/section.h"
#include "qasm/core/conditional/structured.h"
#include "qasm/core/symbols/symbols.h"
#include "qasm/core/directives/symdirs.h"
#include "qasm/core/target/target.h"

namespace {

struct Binding {
    std::int32_t number;
    DirHandler handler;
};

// Directives with a handler of their own.
constexpr Binding kBuilt[] = {
    {kDirAscic, dirAscii},   {kDirAscii, dirAscii},   {kDirAscil, dirAscii},   {kDirAsciz, dirAscii},
    {kDirBlong, dirBlong},   {kDirBes, dirSpace},     {kDirBfixed, dirBfixed}, {kDirBlock, dirBlock},
    {kDirBlkb, dirBlkb},     {kDirBlkl, dirBlkl},     {kDirBlkw, dirBlkw},     {kDirByte, dirByte},
    {kDirLong, dirLong},     {kDirDs, dirDs},         {kDirTrio, dirTrio},     {kDirInt, dirInt},
    {kDirFloat, dirFloat},   {kDirFixed, dirFixed},   {kDirLfixed, dirLfixed}, {kDirSpace, dirSpace},
    {kDirAlign, dirAlign},   {kDirBss, dirBss},       {kDirCpu, dirCpu},       {kDirData, dirText},
    {kDirEven, dirEven},     {kDirOrg, dirOrg},       {kDirAsect, dirAsect},   {kDirSect, dirSect},
    {kDirSblock, dirSblock}, {kDirSection, dirSection}, {kDirTarget, dirTarget}, {kDirText, dirText},
    {kDirUsect, dirUsect},   {kDirDefine, dirDefine}, {kDirMmregs, dirMmregs}, {kDirRomsize, dirRomsize},
    {kDirVector, dirVector},
    // Conditional and structured assembly.
    {25, dirElse},  {26, dirElseIf}, {30, dirEndIf}, {50, dirIf},    {51, dirIfBlank}, {52, dirIfDef},
    {53, dirIfEq},  {54, dirIfEq},   {55, dirIfMa},  {56, dirIfBlank}, {57, dirIfDef}, {58, dirIfEq},
    {59, dirIfEq},  {87, dirStructBreak}, {89, dirStructContinue}, {94, dirStructElse},
    {95, dirStructElseIf}, {96, dirStructEndIf}, {98, dirStructIf}, {100, dirStructRepeat},
    {105, dirStructUntil}, {106, dirStructWend}, {107, dirStructWhile},
    // Listing, messages and source control.
    {16, dirComment},        {17, dirCondList},       {27, dirEnd},            {33, dirErrorMessage},
    {37, dirExit},           {40, dirFalseCondList},  {41, dirFalseCondNoList}, {66, dirList},
    {70, dirMacList},        {71, dirNoteMessage},    {75, dirMacroList},      {77, dirMacroNoList},
    {78, dirPage},           {79, dirNoList},         {81, dirPageLength},     {82, dirPrint},
    {83, dirTab},            {85, dirPageWidth},      {108, dirSubtitle},      {112, dirTitle},
    {116, dirWarningMessage},
    // Include files, macros and repeat blocks.
    {kDirInclude, dirInclude}, {kDirLoop, dirLoop},   {kDirIrp, dirIrp},     {kDirIrpc, dirIrpc},
    {kDirMaccntr, dirMaccntr}, {kDirEndm, dirEndm},   {kDirMexit, dirMexit}, {kDirMacro, dirMacro},
    {kDirVar, dirVar},
    // Symbols, structures and debug information.
    {6, dirAsg},         {28, dirEndblock},   {29, dirEndfunc},    {31, dirEos},
    {32, dirEqu},        {34, dirDebugTag},   {35, dirEval},       {38, dirExtern},
    {39, dirFcall},      {42, dirFile},       {43, dirField},      {46, dirFrame},
    {47, dirFunc},       {48, dirGlobal},     {49, dirGlobals},    {65, dirLine},
    {74, dirMember},     {84, dirGlobal},     {88, dirNewblock},   {97, dirEqu},
    {101, dirDebugTag},  {102, dirStruct},    {103, dirEndstruct}, {104, dirTag},
    {109, dirSym},       {114, dirDebugTag},
};

using HandlerTable = std::array<DirHandler, kDirectiveNumberMax + 1>;

constexpr HandlerTable kHandlers = [] {
    HandlerTable t{};
    for (const Binding& b : kBuilt) t[b.number] = b.handler;
    return t;
}();

constexpr bool everyNumberHandled() {
    for (std::int32_t n = 1; n <= kDirectiveNumberMax; ++n) {
        int times = 0;
        for (const Binding& b : kBuilt) times += b.number == n ? 1 : 0;
        if (times != 1) return false;
    }
    return true;
}
static_assert(everyNumberHandled(), "every directive number has exactly one handler");

const void* findDirectiveHook(const char* word) { return asmFindDirective(word); }
}  // namespace

void asmDirective(std::int32_t labelKind, const char* labelName, const void* rowPtr) {
    const auto* row = static_cast<const DirectiveRow*>(rowPtr);
    if (row->flags & kDirDisabled) {
        asmError(kErrInstructionUnsupportedCurrentProcessor);
        return;
    }
    if (row->number < 1 || row->number > kDirectiveNumberMax) yyfatali(kFatalInternalAt, "qasm", __LINE__);
    // Inside a structure definition the data directives declare members.
    const DirHandler handler =
        g_passState.structDefinition && dirIsStructMember(row->number) ? dirStructMember : kHandlers[row->number];
    dirRunStatement(labelKind, labelName, row, handler);
}

void dirInit() {
    g_lexHooks.findDirective = findDirectiveHook;
    g_directiveHandler = asmDirective;
    g_disableDirectives = asmDisableDirectives;
    asmDisableDirectives(nullptr);
    dirFrameReset();
    dirResetVectorState();
    condInit();
    structInit();
    dirStructInit();
    dirDebugInit();
}
