#include "ide/settings/compiler_options.h"

namespace nwb {

void SetPlainDefaults(OrvoDCompilerOptions& r) {
    r = OrvoDCompilerOptions{};
    r.alignment = kAlign32;
}

void SetPlainDefaults(OrvoBCompilerOptions& r) { r = OrvoBCompilerOptions{}; }
void SetPlainDefaults(OrvoNCompilerOptions& r) { r = OrvoNCompilerOptions{}; }
void SetPlainDefaults(DalenACompilerOptions& r) { r = DalenACompilerOptions{}; }

void SetPlainDefaults(VelkCompilerOptions& r) {
    SetDebugDefaults(r);
    r.debugInfo = 0;
    r.languageExtensions = 0;
    r.memoryModel.clear();
    r.warnings.clear();
}

namespace {

// Debug information on and the plain warnings, with their check box.
template <class Record>
void debugOn(Record& r) {
    SetPlainDefaults(r);
    r.debugInfo = 1;
    r.warnings = "-W";
    r.warningChecks[kWarningMessagesCheck] = 1;
}

}  // namespace

void SetDebugDefaults(OrvoDCompilerOptions& r) { debugOn(r); }
void SetDebugDefaults(OrvoBCompilerOptions& r) { debugOn(r); }
void SetDebugDefaults(OrvoNCompilerOptions& r) { debugOn(r); }
void SetDebugDefaults(DalenACompilerOptions& r) { debugOn(r); }

void SetDebugDefaults(VelkCompilerOptions& r) {
    // The "Warning messages" box stays off although the text is "-W": the
    // page derives the boxes from the text when it is loaded.
    // The small model: the shipped start-up keeps the stack in the register file, where the
    // frames of a small-model build lie.
    r = VelkCompilerOptions{};
    r.memoryModel = "-Ms";
    r.warnings = "-W";
    r.debugInfo = 1;
    r.languageExtensions = 1;
}

}  // namespace nwb
