#include "ide/debug/processor_debuggers.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "coff/coff.h"
#include "ide/debug/debug_host.h"
#include "ide/debug/debug_paths.h"
#include "ide/debug/family_rows.h"

namespace nwb {

namespace {
constexpr int kSpaceCodeMemory = targetconn::code::kReadCode;
constexpr int kSpaceRegisterFile = targetconn::code::kReadRegisterFile;
constexpr int kSpaceVelkData = targetconn::code::kReadData;
constexpr uint32_t kWorkRegisterOffset = 14;
// The stack pointer's registers (SPH, SPL).
constexpr uint32_t kVelkStackPointerRegister = 254;
// The bank bits of the Velk's register pointer.
constexpr uint16_t kVelkBankBits = 0x0F;
constexpr uint32_t kBankSize = 4096;
// A symbol's own space class (the low bits of its space word), and the Velk's data-memory class.
constexpr uint16_t kSpaceClassMask = 3;
constexpr uint16_t kSpaceClassData = 3;
constexpr std::size_t kOverlayEntryUnits = 3;
// The OrvoN's memory space, a 16-bit address, and the bank MB selects above it outside ADL mode.
constexpr uint32_t kOrvoNMemoryMask = 0xFFFFFF;
constexpr uint32_t kOrvoNShortMask = 0xFFFF;
constexpr uint32_t kOrvoNBankMask = 0xFF;
constexpr uint32_t kOrvoNBankShift = 16;
// The OrvoB program's 16-bit logical address, and the MMU's 20-bit physical one.
constexpr uint32_t kOrvoBLogicalMask = 0xFFFF;
constexpr uint32_t kOrvoBPhysicalMask = 0xFFFFF;
// The storage classes of a variable in memory: a local, a global, a static, a parameter.
constexpr uint8_t kMemoryClasses[] = {coff::kClassAutomatic, coff::kClassExternal, coff::kClassStatic,
                                      coff::kClassArgument};
// The spaces of the one memory a bank register places the program's addresses in; the I/O space and
// the internal registers have no bank.
constexpr int kMemorySpaceCodes[] = {targetconn::code::kReadCode, targetconn::code::kWriteCode,
                                     targetconn::code::kReadData, targetconn::code::kWriteData};
bool InMemorySpace(int spaceCode) {
    return std::find(std::begin(kMemorySpaceCodes), std::end(kMemorySpaceCodes), spaceCode) !=
           std::end(kMemorySpaceCodes);
}

// The stack frame of a family's row.
const StackLayout& Stack(int processorCode) { return FamilyRowOfProcessor(processorCode).stack; }

const ReturnStack& ReturnsOf(int processorCode) { return FamilyRowOfProcessor(processorCode).returnStack; }

// The stack from `sp` up to `top`, the last address of its space, at most kReturnSearchBytes, read
// at `readAt` of the space `spaceCode`; every run of `width` bytes in it, at every byte offset, as an
// address. A pointer of 0 stands at the top (nothing above it), as does one above `top`.
bool StackReturns(NrCommonDebugger& target, uint32_t sp, uint32_t top, uint32_t readAt, int spaceCode, int width,
                  bool bigEndian, std::vector<uint32_t>& out) {
    out.clear();
    if (sp == 0 || sp > top) return true;
    const uint32_t count = std::min<uint32_t>(kReturnSearchBytes, top - sp + 1);
    uint16_t units[kReturnSearchBytes] = {};
    if (!target.ReadMemory(units, readAt, count, spaceCode)) return false;
    for (uint32_t i = 0; i + static_cast<uint32_t>(width) <= count; ++i) {
        uint32_t v = 0;
        for (int k = 0; k < width; ++k) {
            const uint32_t b = units[i + static_cast<uint32_t>(k)] & 0xFFu;
            v = bigEndian ? (v << 8) | b : v | (b << (8 * k));
        }
        out.push_back(v);
    }
    return true;
}

int helperBytes(DebugHost& host, const char* family, const char* function, int* bytes) {
    int32_t b = 0;
    if (!function || !host.GetLibHelperImmediateBytes(family, function, b)) return 0;
    if (bytes) *bytes = b;
    return 1;
}
}  // namespace

// ---------------------------------------------------------------- OrvoN

bool NrNorvaneOrvoNDebugger::Registers(REGORVONCANON& out) {
    if (!Pandex() || !SendCommand(targetconn::code::kReadRegisters, kCommandTimeoutMs)) return false;
    Pandex()->GetRegOrvoN(out);
    return true;
}

int64_t NrNorvaneOrvoNDebugger::StackPointer(const REGORVONCANON& r) {
    return r.Adl() ? r.regs[kOrvoNSPL] & 0xFFFFFF : (r.regs[kOrvoNSPS] & 0xFFFF);
}

// The frame of the mode the registers show: its saved values are as wide as its addresses.
const StackLayout& NrNorvaneOrvoNDebugger::Layout(const REGORVONCANON& r) {
    const FamilyRow& row = FamilyRowOfProcessor(kProcessorOrvoN);
    return r.Adl() ? row.longStack : row.stack;
}

uint32_t NrNorvaneOrvoNDebugger::MemoryAddress(int64_t address, const REGORVONCANON& r) {
    const auto a = static_cast<uint32_t>(address);
    if (r.Adl()) return a & kOrvoNMemoryMask;
    return ((r.mb & kOrvoNBankMask) << kOrvoNBankShift) | (a & kOrvoNShortMask);
}

int64_t NrNorvaneOrvoNDebugger::GetPrologueFrameBase() {
    REGORVONCANON r;
    return Registers(r) ? StackPointer(r) - Layout(r).prologueBias : kUnknownFrameBase;
}

int64_t NrNorvaneOrvoNDebugger::GetFramePointer() {
    REGORVONCANON r;
    return Registers(r) ? int64_t{r.regs[kOrvoNIX] & Layout(r).previousFrameMask} : -1;
}

int64_t NrNorvaneOrvoNDebugger::GetSavedReturnAddress(int64_t frame) {
    REGORVONCANON r;
    if (!Registers(r)) return -1;
    const StackLayout& stack = Layout(r);
    return ReadValue(MemoryAddress(frame + stack.returnOffset, r), stack.valueUnits, kSpaceCodeMemory, false);
}

int64_t NrNorvaneOrvoNDebugger::GetPreviousFrame(int64_t frame) {
    REGORVONCANON r;
    if (!Registers(r)) return -1;
    const StackLayout& stack = Layout(r);
    const int64_t v = ReadValue(MemoryAddress(frame, r), stack.valueUnits, kSpaceCodeMemory, false);
    return v == -1 ? -1 : (v & stack.previousFrameMask);
}

int64_t NrNorvaneOrvoNDebugger::GetReturnAddress() {
    const int64_t fp = GetFramePointer();
    return fp == -1 ? -1 : GetSavedReturnAddress(fp);
}

int64_t NrNorvaneOrvoNDebugger::GetPrologueReturnAddress() {
    REGORVONCANON r;
    if (!Registers(r)) return -1;
    return ReadValue(MemoryAddress(StackPointer(r), r), Layout(r).valueUnits, kSpaceCodeMemory, false);
}

// A call pushes three bytes in ADL mode (on SPL), two otherwise (on SPS), least significant first.
bool NrNorvaneOrvoNDebugger::ReturnCandidates(std::vector<uint32_t>& out) {
    const ReturnStack& stack = ReturnsOf(kProcessorOrvoN);
    REGORVONCANON r;
    if (!Registers(r)) return false;
    const bool adl = r.Adl();
    const uint32_t mask = adl ? stack.longPointerMask : stack.pointerMask;
    const uint32_t sp = (adl ? r.regs[kOrvoNSPL] : r.regs[kOrvoNSPS]) & mask;
    return StackReturns(*this, sp, mask, MemoryAddress(sp, r), kSpaceCodeMemory,
                        adl ? stack.longReturnBytes : stack.returnBytes, stack.bigEndian, out);
}

uint32_t NrNorvaneOrvoNDebugger::MemoryAddressOf(uint32_t address, int spaceCode) {
    if (!InMemorySpace(spaceCode)) return address;
    const uint32_t run = NrNorvaneDebugger::RunAddressOf(address);
    REGORVONCANON r;
    return Registers(r) ? MemoryAddress(run, r) : run;
}

// The breakpoint goes both ways: the program may leave ADL mode after the breakpoint is sent (its
// start-up does), and a stop where the other bank's 16 bits run is resumed (ProgramAddressAt).
std::vector<uint32_t> NrNorvaneOrvoNDebugger::RunAddressesOf(uint32_t programAddress) {
    const uint32_t run = NrNorvaneDebugger::RunAddressOf(programAddress) & kOrvoNMemoryMask;
    if (run <= kOrvoNShortMask) return {run};
    return {run, run & kOrvoNShortMask};
}

uint32_t NrNorvaneOrvoNDebugger::RunAddressOf(uint32_t programAddress) {
    const uint32_t run = NrNorvaneDebugger::RunAddressOf(programAddress) & kOrvoNMemoryMask;
    REGORVONCANON r;
    return Registers(r) && !r.Adl() ? run & kOrvoNShortMask : run;
}

// Code linked in the bank MB selects is found there; anything else keeps its 16 bits, as what a
// program copied into that bank itself was linked with (its lines, its helpers' symbols).
uint32_t NrNorvaneOrvoNDebugger::ProgramAddressIn(uint32_t runAddress, const REGORVONCANON* r) {
    if (r) {
        const uint32_t placed = MemoryAddress(runAddress, *r);
        if (Model().InCodeRange(placed)) return NrNorvaneDebugger::ProgramAddressAt(placed);
    }
    return NrNorvaneDebugger::ProgramAddressAt(runAddress);
}

uint32_t NrNorvaneOrvoNDebugger::ProgramAddressAt(uint32_t runAddress) {
    REGORVONCANON r;
    return ProgramAddressIn(runAddress, Registers(r) ? &r : nullptr);
}

std::vector<uint32_t> NrNorvaneOrvoNDebugger::ProgramAddressesAt(const std::vector<uint32_t>& runAddresses) {
    REGORVONCANON r;
    const bool read = Registers(r);
    std::vector<uint32_t> out;
    out.reserve(runAddresses.size());
    for (uint32_t a : runAddresses) out.push_back(ProgramAddressIn(a, read ? &r : nullptr));
    return out;
}

// A variable's address is the program's: the watch rows and the call stack read it where the
// program does. Only what lies in memory has a bank (not a register variable or a constant).
SymbolLookup NrNorvaneOrvoNDebugger::FindLocalSymbol(const char* name, int64_t pc, int64_t frameBase) {
    SymbolLookup found = NrNorvaneDebugger::FindLocalSymbol(name, pc, frameBase);
    if (!found.found || std::find(std::begin(kMemoryClasses), std::end(kMemoryClasses), found.symbol.storageClass) ==
                            std::end(kMemoryClasses))
        return found;
    REGORVONCANON r;
    if (Registers(r)) found.symbol.value = static_cast<int32_t>(MemoryAddress(found.symbol.value, r));
    return found;
}

int NrNorvaneOrvoNDebugger::GetHelperImmediateBytes(const char* function, int* bytes) {
    return helperBytes(host_, "OrvoN", function, bytes);
}

bool NrNorvaneOrvoNDebugger::ReadRegisterPair(int which, uint32_t& value) {
    REGORVONCANON r;
    if (!Registers(r)) return false;
    value = which == 4 ? r.regs[kOrvoNDE] : r.regs[kOrvoNHL];
    return true;
}

// ---------------------------------------------------------------- OrvoB

bool NrNorvaneOrvoBDebugger::RegStructure(OrvoBRegStructure& out) {
    if (!Pandex() || !SendCommand(targetconn::code::kReadOrvoBStructure, kCommandTimeoutMs)) return false;
    Pandex()->GetOrvoBRegStruture(out);
    return true;
}

// The MMU registers come with the register structure: read at this stop, they place the address.
uint32_t NrNorvaneOrvoBDebugger::MemoryAddressOf(uint32_t address, int spaceCode) {
    if (!InMemorySpace(spaceCode)) return address;
    // A bank's or a copy's record lies where its section runs.
    return PlaceOfRunAddress(RunAddressOf(address));
}

uint32_t NrNorvaneOrvoBDebugger::PlaceOfRunAddress(uint32_t runAddress) {
    OrvoBRegStructure r;
    if (!RegStructure(r)) return runAddress;
    REGIOORVOB mmu;
    Pandex()->GetOrvoBIORegisters(mmu);
    return Pandex()->TranslateLogicalToPhysical(static_cast<uint16_t>(runAddress & kOrvoBLogicalMask), mmu);
}

// The linker rewrites "call target" into a bank as the restart to the bank vector, the bank byte
// (the image's 4 KB bank less the section's) and the target's logical address; the bank handler
// the restart enters returns after all of them. Only a target inside a section run from a copy
// is such a call: a restart followed by any other bytes is a restart.
bool NrNorvaneOrvoBDebugger::LinkedCallAt(const uint16_t* code, int callLength, LinkedCall& out) {
    constexpr uint16_t kRestartMask = 0xC7;  // rst n: 11nnn111
    constexpr int kBankCallUnits = 3;        // the bank byte and the target
    if (!code || callLength != 1 || (code[0] & kRestartMask) != kRestartMask) return false;
    const uint32_t target = (code[2] & 0xFFu) | ((code[3] & 0xFFu) << 8);
    const uint32_t bank = code[1] & 0xFFu;
    for (const DebugModel::Placement& p : Model().Placements()) {
        if (target - p.runStart >= p.size) continue;
        // The image the bank byte names, as the handler places it.
        const uint32_t image = (target + (bank << 12)) & kOrvoBPhysicalMask;
        if (image - p.programStart >= p.size) continue;
        out.extraUnits = kBankCallUnits;
        out.callee = image;
        return true;
    }
    return false;
}

int64_t NrNorvaneOrvoBDebugger::Physical(int64_t logical) {
    if (!Pandex() || logical < 0) return -1;
    return MemoryAddressOf(static_cast<uint32_t>(logical), kSpaceCodeMemory);
}

int64_t NrNorvaneOrvoBDebugger::GetPrologueFrameBase() {
    OrvoBRegStructure r;
    return RegStructure(r) ? int64_t{r.sp} - Stack(kProcessorOrvoB).prologueBias : kUnknownFrameBase;
}

int64_t NrNorvaneOrvoBDebugger::GetFramePointer() {
    OrvoBRegStructure r;
    return RegStructure(r) ? int64_t{r.ix} : -1;
}

int64_t NrNorvaneOrvoBDebugger::GetSavedReturnAddress(int64_t frame) {
    const StackLayout& stack = Stack(kProcessorOrvoB);
    const int64_t at = Physical(frame);
    if (at == -1) return -1;
    // The program's own (logical) address, as its line records hold it.
    return ReadValue(static_cast<uint32_t>(at + stack.returnOffset), stack.valueUnits, kSpaceCodeMemory, false);
}

int64_t NrNorvaneOrvoBDebugger::GetPreviousFrame(int64_t frame) {
    const StackLayout& stack = Stack(kProcessorOrvoB);
    const int64_t at = Physical(frame);
    const int64_t v = at == -1 ? -1 : ReadValue(static_cast<uint32_t>(at), stack.valueUnits, kSpaceCodeMemory, false);
    return v == -1 ? -1 : (v & stack.previousFrameMask);
}

int64_t NrNorvaneOrvoBDebugger::GetReturnAddress() {
    const int64_t fp = GetFramePointer();
    return fp == -1 ? -1 : GetSavedReturnAddress(fp);
}

int64_t NrNorvaneOrvoBDebugger::ReturnAtStackPointer() {
    OrvoBRegStructure r;
    if (!RegStructure(r)) return -1;
    const int64_t at = Physical(r.sp);
    return at == -1 ? -1 : ReadValue(static_cast<uint32_t>(at), Stack(kProcessorOrvoB).valueUnits, kSpaceCodeMemory, false);
}

int64_t NrNorvaneOrvoBDebugger::GetPrologueReturnAddress() {
    if (!Pandex() || !SendCommand(targetconn::code::kReadRegisters, kCommandTimeoutMs)) return -1;
    tagOrvoBRegs r;
    Pandex()->GetRegOrvoB(r);
    return r.sp;
}

// A call pushes the two bytes of its logical return address: the program's address, as its line
// records hold it. The stack itself is read where the MMU places it.
bool NrNorvaneOrvoBDebugger::ReturnCandidates(std::vector<uint32_t>& out) {
    const ReturnStack& stack = ReturnsOf(kProcessorOrvoB);
    OrvoBRegStructure r;
    if (!RegStructure(r)) return false;
    const int64_t at = Physical(r.sp);
    if (at == -1) return false;
    if (!StackReturns(*this, r.sp & stack.pointerMask, stack.pointerMask, static_cast<uint32_t>(at), kSpaceCodeMemory,
                      stack.returnBytes, stack.bigEndian, out))
        return false;
    int64_t overlaySp = OverlayStackTop();
    for (uint32_t& v : out)
        if (const int64_t caller = CallerOfOverlayReturn(v, overlaySp); caller != -1) v = static_cast<uint32_t>(caller);
    return true;
}

int64_t NrNorvaneOrvoBDebugger::OverlayStackTop() {
    if (overlayManager_ == 0 || fcsp_ == -1) return -1;
    const int64_t at = Physical(fcsp_);
    const int64_t v = at == -1 ? -1 : ReadValue(static_cast<uint32_t>(at), 2, kSpaceCodeMemory, false);
    return v == -1 ? -1 : v - static_cast<int64_t>(kOverlayEntryUnits);
}

int64_t NrNorvaneOrvoBDebugger::CallerOfOverlayReturn(int64_t pc, int64_t& overlaySp) {
    const int64_t bankLow = int64_t{static_cast<uint32_t>(cbar_) & 0x0Fu} * kBankSize;
    const int64_t bankHigh = int64_t{(static_cast<uint32_t>(cbar_) >> 4) & 0x0Fu} * kBankSize;
    if (overlayManager_ == 0 || overlaySp < 0 || pc < 0 || (pc >= bankLow && pc < bankHigh) || pc < overlayStart_ ||
        pc > overlayEnd_)
        return pc;
    uint16_t units[kOverlayEntryUnits] = {};
    const int64_t at = Physical(overlaySp);
    if (at == -1 || !ReadMemory(units, static_cast<uint32_t>(at), kOverlayEntryUnits, kSpaceCodeMemory)) return -1;
    overlaySp -= static_cast<int64_t>(kOverlayEntryUnits);
    // The caller's logical address (its bank byte places it, not its line).
    return (units[0] & 0xFF) | ((units[1] & 0xFF) << 8);
}

int NrNorvaneOrvoBDebugger::GetHelperImmediateBytes(const char* function, int* bytes) {
    return helperBytes(host_, "OrvoB", function, bytes);
}

bool NrNorvaneOrvoBDebugger::ParseCbar(const std::string& text, int& value) {
    std::string t;
    bool hex = false;
    for (char c : text) {
        if (c == 'h' || c == 'H' || c == '%') hex = true;
        else t += c;
    }
    const std::size_t a = t.find_first_not_of(" \t");
    const std::size_t b = t.find_last_not_of(" \t");
    if (a == std::string::npos) return false;
    t = t.substr(a, b - a + 1);
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, hex ? 16 : 10);
    if (!end || *end != '\0' || end == t.c_str()) return false;
    value = static_cast<int>(v);
    return true;
}

void NrNorvaneOrvoBDebugger::AfterLoad() {
    overlayManager_ = 0;
    overlayStart_ = overlayEnd_ = -1;
    fcsp_ = -1;
    if (!host_.LinkerOverlaySupport()) return;
    const int64_t start = GetSectionStart(".ovlhf");
    const int64_t end = GetSectionEnd(".ovlhf");
    if (start == -1 || end == -1) return;
    overlayStart_ = start;
    overlayEnd_ = end;
    overlayManager_ = 1;
    for (const auto& [name, value] : host_.LinkerSymbolDefinitions()) {
        const std::size_t a = name.find_first_not_of(' ');
        if (a == std::string::npos || name.substr(a) != ".CBAR") continue;
        int v = 0;
        if (ParseCbar(value, v)) cbar_ = v;
        break;
    }
    if (Globals())
        if (const GlobalSymbol* g = Globals()->FindByName("fcsp")) fcsp_ = static_cast<uint32_t>(g->sym.value);
}

bool NrNorvaneOrvoBDebugger::GetOverlayInfo(uint32_t address) {
    const int64_t start = GetSectionStart(".ovlhf");
    return start != -1 && start <= address && address <= GetSectionEnd(".ovlhf");
}

StackFrames NrNorvaneOrvoBDebugger::BuildStackFrames() {
    StackFrames frames;
    const uint32_t first = ReadProgramPc();
    if (first == kNoPc || !IsCSourceFile(GetSourceFile(first))) return frames;
    const bool atEntry = IsInPrologue(first);
    int64_t frame = GetFramePointer();
    if (frame == -1) return frames;
    int64_t overlaySp = OverlayStackTop();
    int64_t pc = first;
    while (pc >= 0 && frames.size() < kMaxFrames && Model().InCodeRange(static_cast<uint32_t>(pc)) &&
           IsCSourceFile(GetSourceFile(static_cast<uint32_t>(pc)))) {
        StackFrameNode node{static_cast<int32_t>(frame), static_cast<uint32_t>(pc)};
        if (frames.empty() && atEntry) {
            // The function's frame is not made yet: its return stands at the stack pointer, and
            // the frame pointer is still the caller's.
            node.frameBase = static_cast<int32_t>(GetPrologueFrameBase());
            pc = ReturnAtStackPointer();
        } else {
            pc = GetSavedReturnAddress(frame);
            frame = GetPreviousFrame(frame);
        }
        pc = CallerOfOverlayReturn(pc, overlaySp);
        // The caller's line is found at the program's address of where the CPU runs it.
        if (pc >= 0) pc = ProgramAddressAt(static_cast<uint32_t>(pc));
        frames.push_back(node);
    }
    return frames;
}

// The call's operand is a logical address, as the symbols' values are.
bool NrNorvaneOrvoBDebugger::GetCurrentFunctionName(const uint16_t* code, std::string& name) {
    if (!code || !Globals()) return false;
    const uint32_t operand = (code[1] & 0xFFu) | ((code[2] & 0xFFu) << 8);
    const GlobalSymbol* g = Globals()->FindBySectionAndValue(".lhf", operand);
    if (!g) return false;
    name = g->sym.name;
    return true;
}

// ---------------------------------------------------------------- OrvoD

bool NrNorvaneOrvoDDebugger::ReadRegisters(tagOrvoDRegs* regs) {
    if (!regs || !Pandex() || !SendCommand(targetconn::code::kReadOrvoDRegisters, kCommandTimeoutMs)) return false;
    Pandex()->GetOrvoDRegStruture(*regs);
    return true;
}

bool NrNorvaneOrvoDDebugger::WriteRegisters(const tagOrvoDRegs* regs) {
    if (!regs || !Pandex()) return false;
    Pandex()->SetOrvoDRegStruture(*regs);
    return SendCommand(targetconn::code::kWriteOrvoDRegisters, kCommandTimeoutMs) != 0;
}

bool NrNorvaneOrvoDDebugger::ReadRegisterBank(int bank, tagOrvoDRegs* regs) {
    if (!regs || !Pandex()) return false;
    Pandex()->SetOrvoDRegBank(bank);
    const int result = SendCommand(targetconn::code::kReadOrvoDBank, kCommandTimeoutMs);
    Pandex()->GetOrvoDRegStruture(*regs);
    return result != 0;
}

bool NrNorvaneOrvoDDebugger::WriteRegisterBank(int bank, const tagOrvoDRegs* regs) {
    if (!regs || !Pandex()) return false;
    if (!host_.IsConnected()) return false;
    Pandex()->SetOrvoDRegBank(bank);
    Pandex()->SetOrvoDRegStruture(*regs);
    return SendCommand(targetconn::code::kWriteOrvoDBank, kCommandTimeoutMs) != 0;
}

int64_t NrNorvaneOrvoDDebugger::GetPrologueFrameBase() {
    tagOrvoDRegs r;
    return ReadRegisters(&r) ? int64_t{r.fields[kOrvoDStackPointer]} - Stack(kProcessorOrvoD).prologueBias
                             : kUnknownFrameBase;
}

int64_t NrNorvaneOrvoDDebugger::GetFramePointer() {
    tagOrvoDRegs r;
    return ReadRegisters(&r) ? int64_t{r.fields[kOrvoDFramePointer]} : -1;
}

int64_t NrNorvaneOrvoDDebugger::GetSavedReturnAddress(int64_t frame) {
    const StackLayout& stack = Stack(kProcessorOrvoD);
    return ReadValue(static_cast<uint32_t>(frame + stack.returnOffset), stack.valueUnits, kSpaceCodeMemory, false);
}

int64_t NrNorvaneOrvoDDebugger::GetPreviousFrame(int64_t frame) {
    const StackLayout& stack = Stack(kProcessorOrvoD);
    const int64_t v = ReadValue(static_cast<uint32_t>(frame), stack.valueUnits, kSpaceCodeMemory, false);
    return v == -1 ? -1 : (v & stack.previousFrameMask);
}

int64_t NrNorvaneOrvoDDebugger::GetReturnAddress() {
    const int64_t fp = GetFramePointer();
    return fp == -1 ? -1 : GetSavedReturnAddress(fp);
}

int64_t NrNorvaneOrvoDDebugger::GetPrologueReturnAddress() {
    tagOrvoDRegs r;
    return ReadRegisters(&r) ? int64_t{r.fields[kOrvoDStackPointer]} : -1;
}

int NrNorvaneOrvoDDebugger::GetHelperImmediateBytes(const char* function, int* bytes) {
    return helperBytes(host_, "OrvoD", function, bytes);
}

// ---------------------------------------------------------------- DalenA

NrNorvaneDalenADebugger::NrNorvaneDalenADebugger(DebugHost& host, std::unique_ptr<NrPandexComm> comm)
    : NrNorvaneDebugger(host, std::move(comm)) {
    listIndex_ = 0;
}

int64_t NrNorvaneDalenADebugger::GetPrologueReturnAddress() {
    if (!Pandex() || !SendCommand(targetconn::code::kReadRegisters, kCommandTimeoutMs)) return -1;
    REGDALENACANON r;
    Pandex()->GetRegDalenADsp(r);
    return r.stack;
}

// ---------------------------------------------------------------- Velk

NrNorvaneVelkDebugger::NrNorvaneVelkDebugger(DebugHost& host, std::unique_ptr<NrPandexComm> comm, int processorCode)
    : NrNorvaneDebugger(host, std::move(comm)), processorCode_(processorCode) {}

// The stack pointer is the register pair SPH:SPL (the VelkPlus keeps SPL only); a call pushes its
// return's high byte below the low one. Below the row's bound the stack is the register stack, in
// the bank RP selects, else data memory: where the target's stack accessors put it.
bool NrNorvaneVelkDebugger::ReturnCandidates(std::vector<uint32_t>& out) {
    const ReturnStack& stack = ReturnsOf(processorCode_);
    // RP, SPH and SPL lie side by side.
    uint16_t control[3] = {};
    if (!ReadMemory(control, kVelkRegisterPointer, 3, kSpaceRegisterFile)) return false;
    const uint32_t sp = ((uint32_t{control[1]} & 0xFF) << 8 | (control[2] & 0xFF)) & stack.pointerMask;
    if (sp >= stack.registerStackBelow)
        return StackReturns(*this, sp, stack.pointerMask, sp, stack.memoryReadCode, stack.returnBytes, stack.bigEndian,
                            out);
    const bool bankZero = (control[0] & kVelkBankBits) == 0 || stack.bankedStackTop == 0;
    return StackReturns(*this, sp, bankZero ? stack.registerStackTop : stack.bankedStackTop, sp, kSpaceRegisterFile,
                        stack.returnBytes, stack.bigEndian, out);
}

int64_t NrNorvaneVelkDebugger::GetFramePointer() {
    const int64_t start = GetSectionStart(".worksec");
    if (start == -1 || !GetComm()) return -1;
    MEMSTR request;
    request.address = static_cast<uint32_t>(start + kWorkRegisterOffset);
    request.count = 2;
    GetComm()->SetMemoryParams(request);
    if (!SendCommand(kSpaceRegisterFile, kCommandTimeoutMs)) return -1;
    MEMSTR answer;
    GetComm()->GetMemory(answer);
    return int64_t{answer.data[0]} * 256 + answer.data[1];
}

VelkFrames NrNorvaneVelkDebugger::Frames() {
    return VelkFramesOf([this](const std::string& s) { return host_.HasCompilerSwitch(s); },
                        processorCode_ == kProcessorVelkPlus);
}

int64_t NrNorvaneVelkDebugger::StackPointer() {
    const int64_t sp = ReadValue(kVelkStackPointerRegister, 2, kSpaceRegisterFile, true);
    return sp == -1 ? -1 : (sp & ReturnsOf(processorCode_).pointerMask);
}

// A frame in the register file holds the low byte of the caller's frame pointer, one in data
// memory both; the return address lies above it, high byte first.
int64_t NrNorvaneVelkDebugger::GetSavedReturnAddress(int64_t frame) {
    if (Frames().registerFile)
        return ReadValue(static_cast<uint32_t>((frame & 0xFF) + 1), 2, kSpaceRegisterFile, true);
    return ReadValue(static_cast<uint32_t>(frame + 2), 2, kSpaceVelkData, true);
}

int64_t NrNorvaneVelkDebugger::GetPreviousFrame(int64_t frame) {
    if (Frames().registerFile) return ReadValue(static_cast<uint32_t>(frame & 0xFF), 1, kSpaceRegisterFile, true);
    return ReadValue(static_cast<uint32_t>(frame), 2, kSpaceVelkData, true);
}

// Before the prologue has run the frame pointer is still the caller's: the function's frame will
// lie where its prologue saves that pointer, right below the return address the call pushed.
int64_t NrNorvaneVelkDebugger::GetPrologueFrameBase() {
    const int64_t sp = StackPointer();
    if (sp == -1) return -1;
    return Frames().registerFile ? ((sp - 1) & 0xFF) : sp - 2;
}

int64_t NrNorvaneVelkDebugger::GetReturnAddress() {
    const int64_t fp = GetFramePointer();
    return fp == -1 ? -1 : GetSavedReturnAddress(fp);
}

// At a function's entry the return address is the one the call pushed at the stack pointer (high
// byte first): the stack pointer itself leads the call stack nowhere.
int64_t NrNorvaneVelkDebugger::GetPrologueReturnAddress() {
    const ReturnStack& stack = ReturnsOf(processorCode_);
    const int64_t sp = StackPointer();
    if (sp == -1) return -1;
    const uint32_t at = static_cast<uint32_t>(sp);
    return ReadValue(at, 2, at >= stack.registerStackBelow ? stack.memoryReadCode : kSpaceRegisterFile, true);
}

// Static frames keep no frame pointer: a function's parameters and locals lie at its own symbols
// and, at its lines, nothing but the return addresses lies on the stack, one above the other: the
// callers are the returns from the stack pointer up.
StackFrames NrNorvaneVelkDebugger::BuildStackFrames() {
    if (!Frames().staticFrames) return NrNorvaneDebugger::BuildStackFrames();
    StackFrames frames;
    const uint32_t first = ReadProgramPc();
    std::vector<uint32_t> returns;  // a value at every byte offset from the stack pointer up
    if (first == kNoPc || !ReturnCandidates(returns)) return frames;
    const auto returnBytes = static_cast<std::size_t>(ReturnsOf(processorCode_).returnBytes);
    uint32_t pc = first;
    for (std::size_t at = 0; frames.size() < kMaxFrames && Model().InCodeRange(pc) && IsCSourceFile(GetSourceFile(pc));
         at += returnBytes) {
        frames.push_back(StackFrameNode{0, pc});
        if (at >= returns.size()) break;
        pc = ProgramAddressAt(returns[at]);
    }
    return frames;
}

SymbolLookup NrNorvaneVelkDebugger::FindLocalSymbol(const char* name, int64_t pc, int64_t frameBase) {
    SymbolLookup r = NrNorvaneDebugger::FindLocalSymbol(name, pc, frameBase);
    if (!r.found || (r.symbol.storageClass != coff::kClassArgument && r.symbol.storageClass != coff::kClassAutomatic))
        return r;
    const VelkFrames frames = Frames();
    // Without a small model the frames lie in data memory (as the frame walk reads them): a
    // parameter or local whose records name no space is read there, not in the register file.
    if (!frames.registerFile && (r.symbol.spaceWord & kSpaceClassMask) == 0) r.symbol.spaceWord |= kSpaceClassData;
    if (!frames.staticFrames) return r;
    // Static frames: the frame lies at a symbol named after the function.
    SymbolLookup fail;
    fail.tags = r.tags;
    const std::string file = GetSourceFile(static_cast<uint32_t>(pc));
    const DebugFunction* f = DebugModel::FunctionAt(Model().FindModule(file), static_cast<uint32_t>(pc));
    if (!f) return fail;
    const SymbolLookup fn = NrNorvaneDebugger::FindLocalSymbol(f->name, pc, frameBase);
    if (!fn.found) return fail;
    std::string base(PathFileName(file));
    if (const std::size_t dot = base.find_last_of('.'); dot != std::string::npos) base.erase(dot);
    std::string frameName = r.symbol.storageClass == coff::kClassAutomatic ? ".L" : ".P";
    if (fn.symbol.storageClass == coff::kClassStatic) frameName += base + "_";
    frameName += "_";
    frameName += f->name[0] == '_' ? f->name + 1 : f->name;
    const GlobalSymbol* g = Globals() ? Globals()->FindByName(frameName.c_str()) : nullptr;
    if (!g) return fail;
    r.symbol.value = static_cast<int32_t>(r.symbol.value - frameBase + g->sym.value);
    return r;
}

// ---------------------------------------------------------------- factory

std::unique_ptr<NrNorvaneDebugger> CreateNorvaneDebugger(int processorCode, DebugHost& host,
                                                         std::unique_ptr<NrPandexComm> comm) {
    switch (processorCode) {
        case kProcessorOrvoN: return std::make_unique<NrNorvaneOrvoNDebugger>(host, std::move(comm));
        case kProcessorOrvoB: return std::make_unique<NrNorvaneOrvoBDebugger>(host, std::move(comm));
        case kProcessorOrvoD: return std::make_unique<NrNorvaneOrvoDDebugger>(host, std::move(comm));
        case kProcessorDalenA: return std::make_unique<NrNorvaneDalenADebugger>(host, std::move(comm));
        case kProcessorVelk:
        case kProcessorVelkPlus: return std::make_unique<NrNorvaneVelkDebugger>(host, std::move(comm), processorCode);
        default: return nullptr;
    }
}

}  // namespace nwb
