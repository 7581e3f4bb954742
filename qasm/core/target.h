// The built-in table of target processors and target selection.
#pragma once
#include <cstdint>

struct ExcludedMnemonic {
    ExcludedMnemonic* next;
    const char* mnemonic;
};

struct TargetRow {
    std::int32_t targetType;  // 0-14: per-target settings and module library
    std::int32_t moduleType;  // 1-13: module entry and instruction set
    const char* name;
    const char* const* unavailableDirectives;  // null-terminated directive names
    ExcludedMnemonic* excluded;
    std::uint32_t vectorOrigin;  // 0 keeps the predefined origin
};

constexpr int kTargetRows = 24;

void asmInitTargets();
TargetRow* asmFindTarget(const char* name);         // rows 0-23
TargetRow* asmFindBuiltinTarget(const char* name);  // rows 1-23
TargetRow* asmDerivativeRow();
// 0, or 8 when a target of another target type was selected earlier in the run.
int asmSelectTarget(TargetRow* row);
TargetRow* asmSelectedTarget();

// The host's target description (category, exclusions, ranges) for the
// derivative row named by an attached -p option.
void asmApplyHostTarget(int argc, char** argv);
// Reads the derivative file beside the tool for `name`; true when found.
bool asmReadDerivativeFile(const char* toolPath, const char* name);
// Binds the processor module entries of the selected target.
void asmLoadProcessorModules();
