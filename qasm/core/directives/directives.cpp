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

// Connects directive numbers to handler functions and routes each directive statement to the right
// one. The kBuilt list is turned at compile time into an array indexed by directive number, and a
// static check refuses a list with gaps or repeats. At run time dirInit installs the lookup and
// asmDirective as hooks and resets the directive state, so it has to run before the first
// directive is looked up. After that asmDirective checks a row, picks the handler from the array,
// or the member handler inside a structure definition, and passes it on to dirRunStatement.
struct Binding {
    std::int32_t number;
    // Several numbers may share a handler, which can then tell them apart by the statement's row:
    // dirDebugTag serves kDirStag, kDirUtag and kDirEtag and compares st.row->number.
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
    {kDirElse, dirElse},  {kDirElseIf, dirElseIf}, {kDirEndIf, dirEndIf}, {kDirIf, dirIf},    {kDirIfb, dirIfBlank}, {kDirIfdef, dirIfDef},
    {kDirIfeq, dirIfEq},  {kDirIfeqi, dirIfEq},   {kDirIfma, dirIfMa},  {kDirIfnb, dirIfBlank}, {kDirIfndef, dirIfDef}, {kDirIfneq, dirIfEq},
    {kDirIfneqi, dirIfEq},  {kDirStructBreak, dirStructBreak}, {kDirStructContinue, dirStructContinue}, {kDirStructElse, dirStructElse},
    {kDirStructElseif, dirStructElseIf}, {kDirStructEndif, dirStructEndIf}, {kDirStructIf, dirStructIf}, {kDirStructRepeat, dirStructRepeat},
    {kDirStructUntil, dirStructUntil}, {kDirStructWend, dirStructWend}, {kDirStructWhile, dirStructWhile},
    // Listing, messages and source control.
    {kDirComment, dirComment},        {kDirClist, dirCondList},       {kDirEnd, dirEnd},            {kDirEmsg, dirErrorMessage},
    {kDirExit, dirExit},           {kDirFclist, dirFalseCondList},  {kDirFcnolist, dirFalseCondNoList}, {kDirList, dirList},
    {kDirMaclist, dirMacList},        {kDirMmsg, dirNoteMessage},    {kDirMlist, dirMacroList},      {kDirMnolist, dirMacroNoList},
    {kDirPage, dirPage},           {kDirNolist, dirNoList},         {kDirLength, dirPageLength},     {kDirPrint, dirPrint},
    {kDirTab, dirTab},            {kDirWidth, dirPageWidth},      {kDirSubttl, dirSubtitle},      {kDirTitle, dirTitle},
    {kDirWarn, dirWarningMessage},
    // Include files, macros and repeat blocks.
    {kDirInclude, dirInclude}, {kDirLoop, dirLoop},   {kDirIrp, dirIrp},     {kDirIrpc, dirIrpc},
    {kDirMaccntr, dirMaccntr}, {kDirEndm, dirEndm},   {kDirMexit, dirMexit}, {kDirMacro, dirMacro},
    {kDirVar, dirVar},
    // Symbols, structures and debug information.
    {kDirAsg, dirAsg},         {kDirEndblock, dirEndblock},   {kDirEndfunc, dirEndfunc},    {kDirEos, dirEos},
    {kDirEqu, dirEqu},        {kDirEtag, dirDebugTag},   {kDirEval, dirEval},       {kDirExtern, dirExtern},
    {kDirFcall, dirFcall},      {kDirFile, dirFile},       {kDirField, dirField},      {kDirFrame, dirFrame},
    {kDirFunc, dirFunc},       {kDirGlobal, dirGlobal},     {kDirGlobals, dirGlobals},    {kDirLine, dirLine},
    {kDirMember, dirMember},     {kDirDef, dirGlobal},     {kDirNewblock, dirNewblock},   {kDirSet, dirEqu},
    {kDirStag, dirDebugTag},  {kDirStruct, dirStruct},    {kDirEndstruct, dirEndstruct}, {kDirTag, dirTag},
    {kDirSym, dirSym},       {kDirUtag, dirDebugTag},
};

using HandlerTable = std::array<DirHandler, kDirectiveNumberMax + 1>;

// Slot n holds the handler of number n, so the array has one slot more than the highest number.
// Slot 0 stays null unless a binding uses it.
constexpr HandlerTable kHandlers = [] {
    HandlerTable t{};
    // This runs in constant evaluation, so a number beyond the array stops the build. A repeated
    // number would silently overwrite the earlier handler here; everyNumberHandled catches that.
    for (const Binding& b : kBuilt) t[b.number] = b.handler;
    return t;
}();

// Counts the bindings of each number from 1 up. Removing the kDirSet entry, for example, leaves
// times at 0 for that number and the result is false; listing it twice gives 2 and also fails.
constexpr bool everyNumberHandled() {
    for (std::int32_t n = 1; n <= kDirectiveNumberMax; ++n) {
        int times = 0;
        for (const Binding& b : kBuilt) times += b.number == n ? 1 : 0;
        if (times != 1) return false;
    }
    return true;
}
static_assert(everyNumberHandled(), "every directive number has exactly one handler");

// Returns the entry untyped, as the hook requires; asmDirective likewise takes its row untyped and
// casts it back.
const void* findDirectiveHook(const char* word) { return asmFindDirective(word); }
}  // namespace

void asmDirective(std::int32_t labelKind, const char* labelName, const void* rowPtr) {
    const auto* row = static_cast<const DirectiveRow*>(rowPtr);
    // A disabled directive ends here with an error, so neither its handler nor dirRunStatement
    // sees the statement or its label.
    if (row->flags & kDirDisabled) {
        asmError(kErrInstructionUnsupportedCurrentProcessor);
        return;
    }
    // Guards the array index below: 0 would select the empty slot and a number above the maximum
    // would read past the end.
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
    // Puts the debug state's pass back to 0, so the first debug directive of pass 1 starts afresh
    // even if an earlier run stopped in pass 1.
    dirDebugInit();
}
