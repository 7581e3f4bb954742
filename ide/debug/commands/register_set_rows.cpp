// The register sets' table: for each set (and, for the external bank, each family's way of it)
// its registers in the link's replies and the exchanges that read and write it. The reader and
// the writer (register_sets.cpp) know no set; adding a set is adding its rows here.
#include <cstddef>

#include "ide/debug/commands/register_sets.h"
#include "ide/debug/connection/command_codes.h"

namespace nwb {
namespace {

namespace code = targetconn::code;
using F = RegisterField;
using S = LinkStep;
using W = LinkWay;
using B = targetconn::tagOrvoBRegs;
using D = targetconn::REGDALENACANON;
namespace u = dalena_unit;

// The group reads and the single-register writes of the Xtensa bridge wait longer.
constexpr int kXtensaRegisterTimeoutMs = 40000;
// A peripheral's register block: its units from address 0, read in one request.
constexpr int kPeripheralBlockUnits = 255;
// Compile-time bound for kPeripheralRead: raising the block past kMemUnits stops the build here,
// before a step could ask for more than that.
static_assert(kPeripheralBlockUnits <= targetconn::kMemUnits);

// ---- OrvoN: a unit per field of the canonical record ----
constexpr F kOrvoNFields[] = {{"reg", 4, offsetof(targetconn::REGORVONCANON, reg), 0, 0, kOrvoNRecordUnits}};
// The way, code and record are given by position here. Steps that skip the record name their
// members instead, and C++ wants those names in the order LinkStep declares them.
constexpr S kOrvoNRead[] = {{W::Record, code::kReadRegisters, LinkRecord::OrvoN}};
// It must name the same LinkRecord as the read, because the set has a single field table whose
// offsets serve both directions.
constexpr S kOrvoNWrite[] = {{W::PutRecord, code::kWriteRegisters, LinkRecord::OrvoN}};

// OrvoN internal I/O: units from the transfer's address; one unit written.
constexpr F kIoFields[] = {{"I/O", 2, 0, 0, 0, kAsked}};
// Neither start nor length is fixed by the row: kTransfer takes the address from the transfer and
// kAsked leaves the count to the request. The kAsked in kIoFields has to match, or fields and data
// would disagree on the number of units.
constexpr S kIoRead[] = {{.way = W::Memory, .code = code::kReadExpanded, .at = link_at::kTransfer, .count = kAsked}};
constexpr S kIoWrite[] = {{.way = W::PutUnit, .code = code::kWriteExpanded, .at = link_at::kTransfer}};

// ---- OrvoB: a unit per modified bit ----
constexpr F kOrvoBFields[] = {
    {"a", 1, offsetof(B, a), 0, 0},    {"f", 1, offsetof(B, f), 0, 1},    {"b", 1, offsetof(B, b), 0, 2},
    {"c", 1, offsetof(B, c), 0, 3},    {"d", 1, offsetof(B, d), 0, 4},    {"e", 1, offsetof(B, e), 0, 5},
    {"h", 1, offsetof(B, h), 0, 6},    {"l", 1, offsetof(B, l), 0, 7},    {"a'", 1, offsetof(B, a2), 0, 8},
    {"f'", 1, offsetof(B, f2), 0, 9},  {"b'", 1, offsetof(B, b2), 0, 10}, {"c'", 1, offsetof(B, c2), 0, 11},
    {"d'", 1, offsetof(B, d2), 0, 12}, {"e'", 1, offsetof(B, e2), 0, 13}, {"h'", 1, offsetof(B, h2), 0, 14},
    {"l'", 1, offsetof(B, l2), 0, 15}, {"i", 1, offsetof(B, i), 0, 16},   {"r", 1, offsetof(B, r), 0, 17},
    {"ix", 2, offsetof(B, ix), 0, 18}, {"iy", 2, offsetof(B, iy), 0, 19}, {"sp", 2, offsetof(B, sp), 0, 20},
    {"pc", 2, offsetof(B, pc), 0, 21},
};
// Each field above covers one unit, so the number of rows equals the number of units: 22 rows,
// units 0 to 21, with pc last. Only the rows are counted, so the unit numbers in the last column
// must be kept running without gaps or repeats by hand.
static_assert(std::size(kOrvoBFields) == kOrvoBRecordUnits);
constexpr S kOrvoBRead[] = {{W::Record, code::kReadRegisters, LinkRecord::OrvoB}};
constexpr S kOrvoBWrite[] = {{W::PutRecord, code::kWriteRegisters, LinkRecord::OrvoB}};

// ---- Velk ----
// Standard: PC low and high, control registers 255 down to 240, ports 3 down to 0.
constexpr F kVelkStandardFields[] = {
    {"pc low", 2, 0, 0, 0},
    {"pc high", 2, 2, 0, 1},
    {"r255-r240", 2, 2 * 15, 1, 2, 16, field_flag::kDescending},
    {"p3-p0", 2, 2 * 3, 2, 18, 4, field_flag::kDescending},
};
// The order of steps matters: the fourth column of kVelkStandardFields is the index of the step
// that supplies the field. Unit 2 is r255, taken from byte 2 * 15 = 30 of step 1, which is address
// 240 + 15; the field then descends to r240 at byte 0, unit 17. The ports do the same in step 2,
// from byte 6 (p3, unit 18) down to byte 0 (p0, unit 21).
constexpr S kVelkStandardRead[] = {
    {.way = W::Pc},
    {.way = W::Memory, .code = code::kReadRegisterFile, .address = 240, .count = 16},
    {.way = W::Memory, .code = code::kReadRegisterFile, .address = 0, .count = 4},
};
// Shared by the VelkStandard and RegisterFile rows, so a change here alters both. kExpandedWrite
// differs from it only in lacking kPointerCode.
constexpr S kRegisterWrite[] = {
    {.way = W::PutUnit, .code = code::kWriteRegisterFile, .at = link_at::kTransfer, .flags = step_flag::kPointerCode}};
// The program counter, written whole.
constexpr S kVelkPcWrite[] = {{.way = W::PutPc, .code = code::kWritePcToo, .valueMask = 0xFFFF}};
// Working: r0-r15 of the group the register pointer selects.
constexpr F kSixteenFields[] = {{"r0-r15", 2, 0, 0, 0, 16}};
// The count of 16 must agree with the one field of kSixteenFields, which the ExpandedBank row uses
// too.
constexpr S kVelkWorkingRead[] = {
    {.way = W::Memory, .code = code::kReadRegisterFile, .at = link_at::kPointerGroup, .count = 16}};
// Both start flags are set because a single register is written: the group gives the base and the
// transfer's address picks the register within it. The read needs the group alone, as it takes all
// 16.
constexpr S kVelkWorkingWrite[] = {
    {.way = W::PutUnit, .code = code::kWriteRegisterFile, .at = link_at::kPointerGroup | link_at::kTransfer}};

// The register file from the transfer's address, in a bank.
constexpr F kAskedFields[] = {{"registers", 2, 0, 0, 0, kAsked}};
// The step carries no bank; choosing it is left to BankSelect::Pointer in the row, which has to
// stay with this read.
constexpr S kRegisterFileRead[] = {
    {.way = W::Memory, .code = code::kReadRegisterFile, .at = link_at::kTransfer, .count = kAsked}};
// An expanded bank: its 16 registers from address 0 while the pointer selects it.
constexpr S kExpandedRead[] = {{.way = W::Memory, .code = code::kReadRegisterFile, .count = 16}};
// The transfer's address means a register of the expanded bank only under the row's
// BankSelect::PointerGroup; the step itself does not say which bank it writes.
constexpr S kExpandedWrite[] = {{.way = W::PutUnit, .code = code::kWriteRegisterFile, .at = link_at::kTransfer}};

// ---- the external banks, one way a family ----
// DalenA: ext0-ext7 of the record, in the bank the emulator's DSP selector names.
constexpr F kDspFields[] = {{"ext0-ext7", 2, offsetof(D, ext), 0, 0, targetconn::kDalenAExternals}};
// The same record as the DalenARecord set reads, though kDspFields shows only its ext words. Which
// bank those belong to is settled by the row's BankSelect::DspBank, not by this step.
constexpr S kDspRead[] = {{W::Record, code::kReadRegisters, LinkRecord::DalenA}};
// There is no whenMask here, unlike the record step of kDalenAWrite, so this step is not tied to
// particular mask bits.
constexpr S kDspWrite[] = {{W::PutRecord, code::kWriteRegisters, LinkRecord::DalenA}};
// A range of the expanded bank that the window names.
constexpr S kRangeRead[] = {
    {.way = W::Memory, .code = code::kReadExpanded, .at = link_at::kBankStart, .count = kBankSize}};
// The transfer's address counts from the start of the named bank, not from address 0 of the
// expanded space, hence the two flags together.
constexpr S kRangeWrite[] = {
    {.way = W::PutUnit, .code = code::kWriteExpanded, .at = link_at::kBankStart | link_at::kTransfer}};
// A peripheral's registers, each at its address in the block.
constexpr F kPeripheralFields[] = {{"registers", 2, 0, 0, 0, kAsked, field_flag::kPeripheralAddress}};
// The count is the whole block and not kAsked, because kPeripheralFields finds each register by
// its address and those need not be consecutive. Starting at 0 with 255 units, the highest address
// covered is 254.
constexpr S kPeripheralRead[] = {{.way = W::Memory, .code = code::kReadExpanded, .count = kPeripheralBlockUnits}};
// The counterpart of kPeripheralAddress in the fields: the unit goes to the address of the
// peripheral's register, not to its position in the window.
constexpr S kPeripheralWrite[] = {{.way = W::PutUnit, .code = code::kWriteExpanded, .at = link_at::kPeripheral}};

// ---- DalenA: the record and 16 words of each data-memory bank ----
constexpr F kDalenAFields[] = {
    {"pc", 2, offsetof(D, pc), 0, u::kPc},
    {"sr", 2, offsetof(D, sr), 0, u::kSr},
    {"p", 4, offsetof(D, p), 0, u::kP},
    {"a", 4, offsetof(D, a), 0, u::kA},
    {"x", 2, offsetof(D, x), 0, u::kX},
    {"y", 2, offsetof(D, y), 0, u::kY},
    {"pointers", 2, offsetof(D, pointer), 0, u::kPointer, targetconn::kDalenAPointers},
    {"ext0-ext7", 2, offsetof(D, ext), 0, u::kExt, targetconn::kDalenAExternals},
    {"second buffers", 2, offsetof(D, secondBuffer), 0, u::kSecond, targetconn::kDalenASecondBuffers},
    {"stack", 2, offsetof(D, stack), 0, u::kStack, targetconn::kDalenAStackWords},
    {"bank 0", 2, 0, 1, u::kBank0, u::kDataBankWords},
    {"bank 1", 2, 0, 2, u::kBank1, u::kDataBankWords},
};
// Steps 0, 1 and 2 are named by the fourth column of kDalenAFields: the record's fields use 0,
// bank 0 uses 1 and bank 1 uses 2. Reordering them without that column would show one bank's words
// as the other's.
constexpr S kDalenARead[] = {
    {W::Record, code::kReadRegisters, LinkRecord::DalenA},
    {.way = W::SessionMemory, .code = code::kReadDataBank0, .count = u::kDataBankWords},
    {.way = W::SessionMemory, .code = code::kReadDataBank1, .count = u::kDataBankWords},
};
// Each step has its own whenMask, so a change to one data bank does not call for the record to be
// sent. For a bank, valueUnit is the bank's first unit in kDalenAFields and kValueAtAddress moves
// on from it by the address: address 3 of bank 1 takes its value from unit kBank1 + 3.
constexpr S kDalenAWrite[] = {
    {.way = W::PutRecord,
     .code = code::kWriteRegisters,
     .record = LinkRecord::DalenA,
     .whenMask = targetconn::dalena_mask::kRecordBits},
    {.way = W::PutUnit,
     .code = code::kWriteDataBank0,
     .at = link_at::kTransfer,
     .count = u::kDataBankWords,
     .whenMask = targetconn::dalena_mask::kBank0Bit,
     .valueUnit = u::kBank0,
     .flags = step_flag::kValueAtAddress},
    {.way = W::PutUnit,
     .code = code::kWriteDataBank1,
     .at = link_at::kTransfer,
     .count = u::kDataBankWords,
     .whenMask = targetconn::dalena_mask::kBank1Bit,
     .valueUnit = u::kBank1,
     .flags = step_flag::kValueAtAddress},
};

// ---- through the debug target ----
constexpr F kOrvoDSetFields[] = {{"set", 4, offsetof(tagOrvoDRegs, fields), 0, 0, kOrvoDFields}};
// The set may be shorter than the record but not longer, since its units start at 0 and would
// otherwise run past the record's end.
static_assert(kOrvoDFields <= kOrvoDRecordUnits);
// Steps that go through the debug target carry no command code; their rows ask for need::kTarget
// instead of a connection.
constexpr S kOrvoDRead[] = {{.way = W::TargetSet}};
constexpr S kOrvoDWrite[] = {{.way = W::PutTargetSet}};
constexpr F kPcFields[] = {{"pc", 4, 0, 0, 0}};
constexpr S kTargetPcRead[] = {{.way = W::TargetPc}};
constexpr S kTargetPcWrite[] = {{.way = W::PutTargetPc}};
// The StatusRegister row has this write and neither fields nor a read.
constexpr S kTargetStatusWrite[] = {{.way = W::PutTargetStatus}};

// ---- Xtensa: one register group, two units a register ----
constexpr S kGroupRead[] = {
    {.way = W::Group, .code = code::kReadXtensaRegisterGroup, .timeoutMs = kXtensaRegisterTimeoutMs}};
// Reading takes a whole group, while writing sends one register under a code of its own.
constexpr S kGroupWrite[] = {
    {.way = W::PutGroupRegister, .code = code::kWriteXtensaRegister, .timeoutMs = kXtensaRegisterTimeoutMs}};

using R = RegisterSetRow;
using Set = RegisterSet;
using X = ExternalBank;
namespace n = need;
namespace f = set_flag;
// For rows that are quiet in both directions. The OrvoN and OrvoB records and the Xtensa group set
// kReadQuiet alone, and the three debug-target rows set neither flag.
constexpr uint8_t kQuiet = f::kReadQuiet | f::kWriteQuiet;

// One row a set, except ExternalBank, which has three told apart by family. Members left out keep
// their defaults, so VelkPc and StatusRegister have no fields and no read. An empty change mask is
// treated differently by set: Refused for the OrvoN and DalenA records, Done for OrvoB.
constexpr R kRows[] = {
    {.set = Set::OrvoNRecord,
     .fields = kOrvoNFields,
     .read = kOrvoNRead,
     .write = kOrvoNWrite,
     .readNeeds = n::kRecords,
     .writeNeeds = n::kRecords,
     .emptyMask = EmptyMask::Refused,
     .flags = f::kReadQuiet | f::kMarkMask},
    {.set = Set::OrvoNInternalIo,
     .fields = kIoFields,
     .read = kIoRead,
     .write = kIoWrite,
     .readNeeds = n::kComm | n::kStopped,
     .writeNeeds = n::kComm,
     .flags = kQuiet | f::kMarkMask},
    {.set = Set::OrvoBRecord,
     .fields = kOrvoBFields,
     .read = kOrvoBRead,
     .write = kOrvoBWrite,
     .readNeeds = n::kRecords,
     .writeNeeds = n::kRecords,
     .emptyMask = EmptyMask::Done,
     .flags = f::kReadQuiet | f::kMarkMask},
    {.set = Set::VelkStandard,
     .fields = kVelkStandardFields,
     .read = kVelkStandardRead,
     .write = kRegisterWrite,
     .readNeeds = n::kComm,
     .writeNeeds = n::kComm,
     .flags = kQuiet},
    {.set = Set::VelkPc, .write = kVelkPcWrite, .writeNeeds = n::kComm, .flags = kQuiet},
    {.set = Set::VelkWorking,
     .fields = kSixteenFields,
     .read = kVelkWorkingRead,
     .write = kVelkWorkingWrite,
     .readNeeds = n::kComm,
     .writeNeeds = n::kComm,
     .flags = kQuiet},
    {.set = Set::RegisterFile,
     .fields = kAskedFields,
     .read = kRegisterFileRead,
     .write = kRegisterWrite,
     .readNeeds = n::kComm,
     .writeNeeds = n::kComm,
     .select = BankSelect::Pointer,
     .flags = kQuiet},
    {.set = Set::ExpandedBank,
     .fields = kSixteenFields,
     .read = kExpandedRead,
     .write = kExpandedWrite,
     .readNeeds = n::kComm | n::kStopped,
     .writeNeeds = n::kComm,
     .select = BankSelect::PointerGroup,
     .flags = kQuiet},
    {.set = Set::ExternalBank,
     .family = X::DspBank,
     .fields = kDspFields,
     .read = kDspRead,
     .write = kDspWrite,
     .readNeeds = n::kRecords | n::kStopped | n::kWindowBanks,
     .writeNeeds = n::kRecords,
     .select = BankSelect::DspBank,
     .flags = kQuiet | f::kMarkMask | f::kUnitAtAddress},
    {.set = Set::ExternalBank,
     .family = X::ExpandedRange,
     .fields = kAskedFields,
     .read = kRangeRead,
     .write = kRangeWrite,
     .readNeeds = n::kComm | n::kStopped | n::kWindowBanks,
     .writeNeeds = n::kComm,
     .flags = kQuiet | f::kMarkMask},
    {.set = Set::ExternalBank,
     .family = X::PeripheralBlock,
     .fields = kPeripheralFields,
     .read = kPeripheralRead,
     .write = kPeripheralWrite,
     .readNeeds = n::kComm | n::kStopped | n::kWindowBanks,
     .writeNeeds = n::kComm,
     .flags = kQuiet | f::kMarkMask},
    {.set = Set::DalenARecord,
     .fields = kDalenAFields,
     .read = kDalenARead,
     .write = kDalenAWrite,
     .readNeeds = n::kRecords | n::kComm,
     .writeNeeds = n::kRecords | n::kComm,
     .emptyMask = EmptyMask::Refused,
     .flags = kQuiet | f::kMarkMask},
    {.set = Set::OrvoDSet,
     .fields = kOrvoDSetFields,
     .read = kOrvoDRead,
     .write = kOrvoDWrite,
     .readNeeds = n::kTarget,
     .writeNeeds = n::kTarget},
    {.set = Set::ProgramCounter,
     .fields = kPcFields,
     .read = kTargetPcRead,
     .write = kTargetPcWrite,
     .readNeeds = n::kTarget,
     .writeNeeds = n::kTarget},
    {.set = Set::StatusRegister, .write = kTargetStatusWrite, .writeNeeds = n::kTarget},
    {.set = Set::XtensaGroup,
     .fields = kAskedFields,
     .read = kGroupRead,
     .write = kGroupWrite,
     .readNeeds = n::kConnected | n::kGroups,
     .writeNeeds = n::kGroups,
     .flags = f::kReadQuiet},
};

}  // namespace

// Returns a pointer into the constant table, so it stays valid for the whole run and the caller
// must not free it.
const RegisterSetRow* RegisterSetRowOf(RegisterSet set, ExternalBank family) {
    // The first match wins. A row without a family answers for whatever family is passed, so
    // VelkWorking is found even with DspBank; a family-less ExternalBank row put ahead of the
    // three would hide them.
    for (const RegisterSetRow& row : kRows)
        if (row.set == set && (row.family == ExternalBank::None || row.family == family)) return &row;
    // Reached, for example, by ExternalBank with family None, as its three rows each name a
    // family. Callers must test for null before using the row.
    return nullptr;
}

}  // namespace nwb
