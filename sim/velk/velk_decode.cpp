// The 256-row opcode table, the generic operand fetch, cycle charging and
// what the step notes of each instruction for the trace and the profiler.
#include "sim/velk/velk_core.h"

namespace velk {

namespace {
// Operand formats that the generic fetch decodes.
enum Format : uint32_t {
    // FetchOperands decodes just the six formats of the two-operand groups. The others serve
    // KindsOf, and the executors that use them read their own operand bytes.
    kFmtNone = 0, kFmtRR = 1, kFmtToR = 2, kFmtFromR = 3, kFmtWorkWork = 4, kFmtRImm = 5,
    kFmtImm = 6, kFmtRIR = 7, kFmtIRR = 8, kFmtWorkIndirect = 9, kFmtIRImm = 11,
    kFmtIndexLoad = 15, kFmtIndexStore = 16, kFmtIndirectOne = 23, kFmtRegisterOne = 24,
    kFmtAddress = 25, kFmtPairStore = 26, kFmtPairLoad = 27, kFmtBlockStore = 28,
    kFmtBlockLoad = 29, kFmtByte = 30, kFmtUnused31 = 31, kFmtRelative = 32, kFmtBlockLoadData = 33
};

struct KindPair {
    uint8_t first, second;
};

// For the formats of the arithmetic groups the source's kind comes first, so R,IM gives immediate,
// then register. A format with a single operand leaves first at kKindNone and puts its kind in
// second.
KindPair KindsOf(uint32_t format) {
    switch (format) {
    case kFmtRR: case kFmtToR: case kFmtFromR: case kFmtWorkWork: return {kKindRegister, kKindRegister};
    case kFmtRImm: case kFmtImm: return {kKindImmediate, kKindRegister};
    case kFmtRIR: case kFmtWorkIndirect: return {kKindIndirect, kKindRegister};
    case kFmtIRR: return {kKindRegister, kKindIndirect};
    case kFmtIRImm: return {kKindImmediate, kKindIndirect};
    case kFmtIndexLoad: return {kKindIndexed, kKindRegister};
    case kFmtIndexStore: return {kKindRegister, kKindIndexed};
    case kFmtIndirectOne: return {kKindNone, kKindIndirect};
    case kFmtRegisterOne: return {kKindNone, kKindRegister};
    case kFmtAddress: return {kKindNone, kKindDirect};
    case kFmtPairStore: return {kKindIndirect, kKindRegister};
    case kFmtPairLoad: return {kKindRegister, kKindIndirect};
    case kFmtBlockStore: case kFmtBlockLoad: case kFmtUnused31: return {kKindIndirect, kKindIndirect};
    case kFmtByte: return {kKindNone, kKindImmediate};
    case kFmtRelative: return {kKindNone, kKindRelative};
    default: return {kKindNone, kKindNone};
    }
}
}  // namespace

// Fills the table in three passes: a default for all rows, the set calls, then the kinds derived
// from each format. Column instructions get one shared row each, 08h to 0Eh; their executors still
// take a register number or condition from the opcode's high nibble.
void VelkCore::BuildVelkOpcodeTable() {
    // Every row starts with a callable executor, so an opcode that no set call reaches, C4h for
    // one, ends in InvalidOpcode instead of an empty pointer.
    for (auto& row : table_) row = {&VelkCore::InvalidOpcode, kFmtNone, 5, 0, 0, 0};
    auto set = [this](uint32_t r, Executor e, uint32_t format, uint32_t cycles, uint32_t length) {
        // The length is the number of operand bytes after the opcode, not the size of the
        // instruction: 0 for RET, 2 for CALL to an address.
        table_[r] = {e, format, cycles, length, 0, 0};
    };
    // The ten two-operand groups: r,r  r,Ir  R,R  R,IR  R,IM  IR,IM.
    static const uint32_t kGroupFormats[6] = {kFmtWorkWork, kFmtWorkIndirect, kFmtRR,
                                              kFmtRIR, kFmtRImm, kFmtIRImm};
    static const uint32_t kGroupCycles[6] = {6, 6, 10, 10, 10, 10};
    static const uint32_t kGroupLengths[6] = {1, 1, 2, 2, 2, 2};
    // The high nibble picks the operation and k the operand form. With high 10h and k 2 the row is
    // 14h, ADC R,R, at 10 cycles and two operand bytes. 80h and 90h are left out because those
    // rows belong to the transfers.
    for (uint32_t high : {0x00u, 0x10u, 0x20u, 0x30u, 0x40u, 0x50u, 0x60u, 0x70u, 0xA0u, 0xB0u})
        for (uint32_t k = 0; k < 6; ++k)
            set(high + 2 + k, &VelkCore::ExecArithmetic, kGroupFormats[k], kGroupCycles[k],
                kGroupLengths[k]);

    // Single-register operations: R form then IR form.
    for (uint32_t high : {0x00u, 0x10u, 0x20u, 0x60u, 0x90u, 0xB0u, 0xC0u, 0xD0u, 0xE0u, 0xF0u}) {
        set(high, &VelkCore::ExecSingle, kFmtRegisterOne, 6, 1);
        set(high + 1, &VelkCore::ExecSingle, kFmtIndirectOne, 6, 1);
    }
    set(0x40, &VelkCore::ExecDecimalAdjust, kFmtRegisterOne, 8, 1);
    set(0x41, &VelkCore::ExecDecimalAdjust, kFmtIndirectOne, 8, 1);
    set(0x80, &VelkCore::ExecWord, kFmtRegisterOne, 10, 1);
    set(0x81, &VelkCore::ExecWord, kFmtIndirectOne, 10, 1);
    set(0xA0, &VelkCore::ExecWord, kFmtRegisterOne, 10, 1);
    set(0xA1, &VelkCore::ExecWord, kFmtIndirectOne, 10, 1);
    set(0x50, &VelkCore::ExecPop, kFmtRegisterOne, 10, 1);
    set(0x51, &VelkCore::ExecPop, kFmtIndirectOne, 10, 1);
    set(0x70, &VelkCore::ExecPush, kFmtRegisterOne, 10, 1);
    set(0x71, &VelkCore::ExecPush, kFmtIndirectOne, 10, 1);

    // Column rows.
    set(0x08, &VelkCore::ExecLoadRegFromR, kFmtFromR, 6, 1);
    set(0x09, &VelkCore::ExecLoadRFromReg, kFmtToR, 6, 1);
    set(0x0A, &VelkCore::ExecDjnz, kFmtNone, 10, 1);
    set(0x0B, &VelkCore::ExecJr, kFmtRelative, 5, 1);
    set(0x0C, &VelkCore::ExecLoadImmediate, kFmtImm, 6, 1);
    set(0x0D, &VelkCore::ExecJpCc, kFmtAddress, 5, 2);
    set(0x0E, &VelkCore::ExecIncWorking, kFmtRegisterOne, 6, 0);

    set(0x30, &VelkCore::ExecJpIrr, kFmtIndirectOne, 8, 1);
    set(0x31, &VelkCore::ExecControl, kFmtByte, 6, 1);
    // One-byte control instructions. AFh and BFh share the low nibble but are RET and IRET, with
    // executors of their own.
    for (uint32_t r : {0x4Fu, 0x5Fu, 0x6Fu, 0x7Fu, 0x8Fu, 0x9Fu, 0xCFu, 0xDFu, 0xEFu, 0xFFu})
        set(r, &VelkCore::ExecControl, kFmtNone, 6, 0);

    set(0x82, &VelkCore::ExecTransfer, kFmtPairLoad, 12, 1);
    set(0x83, &VelkCore::ExecTransfer, kFmtBlockLoad, 18, 1);
    set(0x92, &VelkCore::ExecTransfer, kFmtPairStore, 12, 1);
    set(0x93, &VelkCore::ExecTransfer, kFmtBlockLoadData, 18, 1);
    set(0xC2, &VelkCore::ExecTransfer, kFmtPairLoad, 12, 1);
    set(0xC3, &VelkCore::ExecTransfer, kFmtBlockLoad, 18, 1);
    set(0xD2, &VelkCore::ExecTransfer, kFmtPairStore, 12, 1);
    set(0xD3, &VelkCore::ExecTransfer, kFmtBlockStore, 18, 1);

    // Bit test and jump: the two forms the assembler emits (working register,
    // register through a working register). 87h is an LDX of the assembler's.
    set(0xF6, &VelkCore::ExecBtj, kFmtNone, 5, 2);
    set(0xF7, &VelkCore::ExecBtj, kFmtNone, 5, 2);

    set(0x94, &VelkCore::ExecDataSpace, kFmtNone, 5, 2);
    set(0x96, &VelkCore::ExecDataSpace, kFmtNone, 5, 2);
    // The other LDX forms the assembler emits: transfers with the 12-bit
    // register file.
    for (uint32_t r : {0x84u, 0x85u, 0x86u, 0x87u, 0x95u, 0x97u})
        set(r, &VelkCore::ExecExtended, kFmtNone, 5, 2);
    set(0xAF, &VelkCore::ExecRet, kFmtNone, 14, 0);
    set(0xBF, &VelkCore::ExecIret, kFmtNone, 16, 0);
    set(0xD4, &VelkCore::ExecCall, kFmtIndirectOne, 20, 1);
    set(0xD6, &VelkCore::ExecCall, kFmtAddress, 20, 2);

    set(0xC7, &VelkCore::ExecLoad, kFmtIndexLoad, 10, 2);
    set(0xD7, &VelkCore::ExecLoad, kFmtIndexStore, 10, 2);
    set(0xE3, &VelkCore::ExecLoad, kFmtWorkIndirect, 6, 1);
    set(0xE4, &VelkCore::ExecLoad, kFmtRR, 10, 2);
    set(0xE5, &VelkCore::ExecLoad, kFmtRIR, 10, 2);
    set(0xE6, &VelkCore::ExecLoad, kFmtImm, 10, 2);
    set(0xE7, &VelkCore::ExecLoad, kFmtIRImm, 10, 2);
    set(0xF3, &VelkCore::ExecLoad, kFmtWorkIndirect, 6, 1);
    set(0xF5, &VelkCore::ExecLoad, kFmtIRR, 10, 2);
    // This has to follow the last set call, since set writes zeros into both kinds.
    for (auto& row : table_) {
        const KindPair k = KindsOf(row.format);
        row.kind1 = k.first;
        row.kind2 = k.second;
    }
}

// Reads the operands for ExecArithmetic and leaves pc_ on the last operand byte, so the caller
// adds one more to reach the next instruction. A result other than 0 is an error that the caller
// returns as its own. A format outside the six below moves pc_ by one and leaves the outputs as
// they were.
uint32_t VelkCore::FetchOperands(uint32_t row, uint8_t& dstAddr, uint8_t& srcAddr, uint8_t& dstVal,
                                 uint8_t& srcVal) {
    const int top = settings_.romTop;
    if (pc_ + 1 > top) return 1;
    ++pc_;
    switch (table_[row].format) {
    case kFmtWorkWork:
    case kFmtWorkIndirect: {
        // One byte names both registers, destination in the high nibble: 3Ah means r3 and r10.
        const uint8_t b = FetchProgramByte(pc_);
        dstAddr = b >> 4;
        srcAddr = b & 0x0F;
        dstVal = ReadWorkingRegister(dstAddr);
        srcVal = ReadWorkingRegister(srcAddr);
        if (table_[row].format == kFmtWorkIndirect) srcVal = ReadRegister(srcVal);
        break;
    }
    case kFmtRR:
    case kFmtRIR:
        // Here the source comes first. After opcode 04h, the bytes 21h 22h add register 21h into
        // register 22h.
        srcAddr = FetchProgramByte(pc_);
        ++pc_;
        dstAddr = FetchProgramByte(pc_);
        dstVal = ReadRegister(dstAddr);
        srcVal = ReadRegister(srcAddr);
        if (table_[row].format == kFmtRIR) srcVal = ReadRegister(srcVal);
        break;
    // The immediate forms turn the order round: 06h 20h 05h adds the value 5 to register 20h.
    case kFmtRImm:
        dstAddr = FetchProgramByte(pc_);
        dstVal = ReadRegister(dstAddr);
        if (pc_ + 1 > top) return 1;
        ++pc_;
        srcVal = FetchProgramByte(pc_);
        break;
    case kFmtIRImm:
        // dstAddr takes the address found in the register, not the operand byte, so ExecArithmetic
        // can write the result back with a plain WriteRegister.
        dstAddr = ReadRegister(FetchProgramByte(pc_));
        if (pc_ + 1 > top) return 1;
        ++pc_;
        srcVal = FetchProgramByte(pc_);
        dstVal = ReadRegister(dstAddr);
        break;
    default:
        break;
    }
    return 0;
}


// Stores the error and returns it too; pc_, the flags and the cycle count stay as they were.
uint32_t VelkCore::InvalidOpcode(uint32_t) {
    error_ = kErrInvalidOpcode;
    return kErrInvalidOpcode;
}

void VelkCore::NoteOperandKinds(uint32_t row) {
    current_.kind1 = table_[row].kind1;
    current_.kind2 = table_[row].kind2;
}

// Needs pc_ still on the opcode, so it has to run before the executor moves it. The row can differ
// from the byte kept in current_.opcode: 3Eh uses row 0Eh. Returns -1 when the instruction runs
// past romTop; by then the row signal, the strobe and the operand length are already set.
int VelkCore::NoteInstruction(uint32_t row) {
    signals_.Set(kSigOpc1, static_cast<uint16_t>(row));
    signals_.Strobe(kSigMrd);
    const uint32_t length = table_[row].length;
    coverage_.operandLength = static_cast<uint16_t>(length);
    const int top = settings_.romTop;
    if (pc_ > top) return -1;
    current_.opcode = program_[pc_];
    // Clearing here keeps the operands of an earlier instruction from showing up beside a one-byte
    // one.
    if (length == 0) {
        current_.operand1 = current_.operand2 = 0;
        current_.kind1 = current_.kind2 = 0;
        return 0;
    }
    if (pc_ + 1 > top) return -1;
    current_.operand1 = program_[pc_ + 1];
    signals_.Set(kSigOpc2, current_.operand1);
    current_.operand2 = 0;
    if (length == 2) {
        if (pc_ + 2 > top) return -1;
        current_.operand2 = program_[pc_ + 2];
        signals_.Set(kSigOpc3, current_.operand2);
    }
    NoteOperandKinds(row);
    return 0;
}

}  // namespace velk
