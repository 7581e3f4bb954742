// The target table (row 0 the derivative, then every name of the processor
// registry, processors.h), the selected target's settings, and target
// selection.
#pragma once
#include <cstdint>

#include "qasm/core/interface/module_interface.h"

struct ExcludedMnemonic {
    ExcludedMnemonic* next;
    const char* mnemonic;
};

// The leading part (target type: per-target settings and module libraries;
// module type: module entry and instruction set; name) is what a module may
// read. Both numbers are the registry's.
struct TargetRow : TargetView {
    const std::int32_t* unavailableDirectives;  // zero-terminated directive numbers
    ExcludedMnemonic* excluded;
    std::uint32_t vectorOrigin;  // 0 keeps the predefined origin
};

struct SpaceKeywordRow {
    const char* name;
    std::uint16_t unitWidth;
    std::uint16_t moduleType;
    std::uint16_t zero;
    std::uint8_t spaceClass;
    std::uint8_t zero2;
};

struct SectionTemplateRow {
    const char* name;
    std::uint16_t unitWidth;
    std::uint32_t origin;
    std::uint32_t moduleType;  // 0 for the bookkeeping sections
    std::uint8_t spaceClass;
    std::uint8_t kind;   // 1 ordinary, 7 bookkeeping
    std::uint8_t fixed;  // 0 in every set
    std::uint8_t zero;
};

struct SectionSet {
    const SectionTemplateRow* rows;
    int count;
};

// The row of the two-row ".target" table.
struct TargetNameRow {
    const char* name;
    std::int32_t moduleType;
};

constexpr std::uint16_t kHeaderLittleEndianRelocs = 0x80;

void asmInitTargets();
TargetRow* asmFindTarget(const char* name);         // every row
TargetRow* asmFindBuiltinTarget(const char* name);  // all but the derivative row
TargetRow* asmDerivativeRow();
// Option -p: the row that pass 1 will select.
void asmRememberTarget(TargetRow* row);
// The target table's part of a selection (module/select.cpp runs the whole):
// whether a target of another target type was selected earlier in the run;
// the row's address spaces into the descriptor and its vector origin into the
// predefined sections; and the row recorded as the selected one.
bool asmTargetConflicts(const TargetRow* row);
void asmApplyTargetSettings(TargetRow* row);
void asmMarkTargetSelected(TargetRow* row);
TargetRow* asmSelectedTarget();
// The row selected by -p (or the derivative), else DalenA: what pass 1 selects.
TargetRow* asmDefaultTarget();
const SpaceKeywordRow* miFindSpaceKeyword(const char* word);
const TargetNameRow* asmFindTargetName(const char* word);
// The address-space keyword of a target type's table, without regard to case.
const SpaceKeywordRow* asmFindSpaceKeywordOfType(std::int32_t targetType, const char* word);

// Marks the directives a target makes unavailable; set by the directive table.
extern void (*g_disableDirectives)(const std::int32_t* numbers);

// Settings of the selected target that the object writer and pass 1 read.
std::uint16_t asmProcessorId();
std::uint16_t asmHeaderFlags();
SectionSet asmPredefinedSections();

// The host's target description (category, exclusions, ranges) for the
// derivative row named by an attached -p option.
void asmApplyHostTarget(int argc, char** argv);
