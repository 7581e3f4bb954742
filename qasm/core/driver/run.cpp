// One run: state reset, options, banner, module, work files, the two passes,
// listing and output files, and the clean-up on every way out.
#include "qasm/core/driver/driver.h"

#include <ctime>
#include <new>

#include "names/arena.h"
#include "names/nametable.h"
#include "platform/signals.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/directives/directives.h"
#include "qasm/core/driver/workfiles.h"
#include "qasm/core/listing/dirlisting.h"
#include "qasm/core/listing/listing.h"
#include "qasm/core/macros/macros.h"
#include "qasm/core/module/module.h"
#include "qasm/core/object/section.h"
#include "qasm/core/output/output.h"
#include "qasm/core/pass/passloop.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/source/source.h"
#include "qasm/core/symbols/symbols.h"
#include "qasm/core/target/target.h"

namespace {

void arenaOutOfMemory(const char* what) { asmFatal(kFatalOutMemory, what); }

// The clean-up of a run that ends early: the listing closed as aborted,
// every file closed, the work files removed.
void runCleanup() {
    lstClose(false);
    // A complete listing that waited for the object is kept, as after errors.
    (void)asmCommitOutputs(nullptr, 0);
    asmForgetOutputs();
    srcCloseAll();
    asmRemoveWorkFiles();
}

// A fatal report made outside the run's guard: its exit code.
int fatalCode(int number, const char* text) {
    try {
        if (text)
            asmFatal(number, text);
        else
            asmFatal(number);
    } catch (const AsmExit& e) {
        return e.code;
    } catch (...) {
    }
    return toolhost::kExitFatal;
}

}  // namespace

void asmInitState() {
    g_asm.optionFlags = 0;
    g_asm.pass = 0;
    g_asm.errors = g_asm.warnings = g_asm.statements = 0;
    g_asm.errorLimit = g_frontEnd ? g_frontEnd->errorLimit : kLibraryErrorLimit;
    g_asm.warningLimit = g_frontEnd ? g_frontEnd->warningLimit : kLibraryWarningLimit;
    g_asm.objectName.clear();
    g_asm.listingName.clear();
    g_asm.definitions = nullptr;
    g_asm.includePaths = nullptr;
    g_asm.tokenFile = g_asm.macroFile = nullptr;
    g_asm.tokenFileName.clear();
    g_asm.macroFileName.clear();
    g_asm.source = nullptr;
    arenaSetFailHandler(arenaOutOfMemory);
    g_asmCleanupHook = runCleanup;
    asmForgetOutputs();
    nameInit();
    symInit();
    asmInitTargets();
    passInitState();
    miInitInterface();
    dirInit();
    lstInitState();
    dirListingInit();
    macroInit();
    g_omfUseTargetSections = false;
}

int asmAssembleFile(int argc, char** argv) {
    g_asm.toolPath = argc > 0 ? argv[0] : "";
    asmInitState();
    asmApplyHostTarget(argc, argv);
    asmParseOptions(argc, argv);
    asmBanner();
    asmLoadProcessorModules();

    platform::CleanupSignalScope signals;
    asmCreateWorkFiles();

    // Pass 1 selects the target (DalenA when none was named) and starts from
    // its predefined sections.
    omfSetTimeStamp(static_cast<std::uint32_t>(std::time(nullptr)));
    TargetRow* target = asmDefaultTarget();
    asmSelectTarget(target);
    g_omfUseTargetSections = true;
    passStart(1);
    miPassStart(target);
    asmPass();
    lexFlushTokens();
    if (std::fflush(g_asm.tokenFile) != 0) asmFatal(kFatalErrorWritingIntermediateFile);
    std::rewind(g_asm.tokenFile);
    if (asmOpt(kOptListing)) lstOpen(omfMainSourcePath(), g_asm.listingName.c_str());

    srcRewindMain();
    passStart(2);
    releasePool(1);  // the branch sites, settled between the passes
    miFillDescriptor(asmSelectedTarget()->moduleType);
    miPassStart(asmSelectedTarget());
    asmPass();
    lstClose(true);

    if (asmOpt(kOptOutput) && g_asm.errors == 0) omfWriteOutput(omfMainSourcePath(), g_asm.objectName.c_str());
    // The listing, when no object took it along.
    if (asmCommitOutputs(nullptr, 0) != platform::OutputError::None) asmFatal(kFatalErrorWritingListingFile);

    srcCloseAll();
    asmRemoveWorkFiles();
    return g_asm.errors != 0 ? toolhost::kExitErrors : toolhost::kExitOk;
}

int asmRun(int argc, char** argv) {
    int code;
    try {
        code = asmAssembleFile(argc, argv);
    } catch (const AsmExit& e) {
        code = e.code;
    } catch (const std::bad_alloc&) {
        // Memory outside the arena: report like the arena's own exhaustion
        // (the report allocates nothing).
        code = fatalCode(kFatalOutMemory, "allocate");
    } catch (...) {
        // No exception leaves a run.
        code = fatalCode(kFatalInternal, nullptr);
    }
    asmCleanup();
    for (int pool : {3, 2, 1, 0}) releasePool(pool);
    g_asm.source = nullptr;  // its records lived in the pools
    return code;
}
