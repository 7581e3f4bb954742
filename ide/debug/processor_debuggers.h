// The debug targets per processor family: how the stack is walked, how many
// inline bytes follow a call of a C library helper, and for OrvoB its overlay
// manager and for OrvoD its register transfers.
#pragma once
#include <string>

#include "ide/debug/family_rows.h"
#include "ide/debug/norvane_debugger.h"
#include "ide/settings/velk_memory_models.h"

namespace nwb {

class NrNorvaneOrvoNDebugger : public NrNorvaneDebugger {
public:
    using NrNorvaneDebugger::NrNorvaneDebugger;
    int64_t GetPrologueFrameBase() override;
    int64_t GetFramePointer() override;
    int64_t GetSavedReturnAddress(int64_t frame) override;
    int64_t GetPreviousFrame(int64_t frame) override;
    int64_t GetReturnAddress() override;
    int64_t GetPrologueReturnAddress() override;
    bool ReturnCandidates(std::vector<uint32_t>& out) override;
    int GetHelperImmediateBytes(const char* function, int* bytes) override;
    void AfterLoad() override {}  // no overlay manager: nothing to set up
    SymbolLookup FindLocalSymbol(const char* name, int64_t pc, int64_t frameBase) override;
    uint32_t MemoryAddressOf(uint32_t address, int spaceCode) override;
    BankedRegisterSets* BankedRegisters() override { return nullptr; }
    // Code above 64 KB runs at its 24 bits in ADL mode and at its 16 bits outside it.
    std::vector<uint32_t> RunAddressesOf(uint32_t programAddress) override;
    uint32_t RunAddressOf(uint32_t programAddress) override;
    // Outside ADL mode the PC's 16 bits in the bank MB selects.
    uint32_t ProgramAddressAt(uint32_t runAddress) override;
    std::vector<uint32_t> ProgramAddressesAt(const std::vector<uint32_t>& runAddresses) override;

    // Where the program's address lies in the memory space under the registers: itself in ADL
    // mode, else its 16 bits in the bank MB selects.
    static uint32_t MemoryAddress(int64_t address, const REGORVONCANON& r);

protected:
    bool ReadRegisterPair(int which, uint32_t& value) override;

private:
    bool Registers(REGORVONCANON& out);
    uint32_t ProgramAddressIn(uint32_t runAddress, const REGORVONCANON* registers);
    static int64_t StackPointer(const REGORVONCANON& r);
    static const StackLayout& Layout(const REGORVONCANON& r);
};

class NrNorvaneOrvoBDebugger : public NrNorvaneDebugger {
public:
    using NrNorvaneDebugger::NrNorvaneDebugger;
    int64_t GetPrologueFrameBase() override;
    int64_t GetFramePointer() override;
    int64_t GetSavedReturnAddress(int64_t frame) override;
    int64_t GetPreviousFrame(int64_t frame) override;
    int64_t GetReturnAddress() override;
    int64_t GetPrologueReturnAddress() override;
    bool ReturnCandidates(std::vector<uint32_t>& out) override;
    int GetHelperImmediateBytes(const char* function, int* bytes) override;
    void AfterLoad() override;
    bool GetOverlayInfo(uint32_t address) override;
    StackFrames BuildStackFrames() override;
    bool GetCurrentFunctionName(const uint16_t* code, std::string& name) override;
    // The logical address in the physical memory by CBAR, CBR and BBR as the stop finds them;
    // a symbol keeps its logical value and is placed when it is read.
    uint32_t MemoryAddressOf(uint32_t address, int spaceCode) override;
    BankedRegisterSets* BankedRegisters() override { return nullptr; }
    // The bank-vector call -v writes: a restart, the bank byte and the 16-bit target.
    bool LinkedCallAt(const uint16_t* code, int callLength, LinkedCall& out) override;

    int Cbar() const { return cbar_; }
    int64_t OverlayStart() const { return overlayStart_; }
    int64_t OverlayEnd() const { return overlayEnd_; }
    int64_t FcspAddress() const { return fcsp_; }
    // A ".CBAR" definition's value text: base 16 when it holds 'h', 'H' or '%'
    // (removed), else base 10; false unless the whole text converts.
    static bool ParseCbar(const std::string& text, int& value);

protected:
    // The physical address the MMU gives the logical address at this stop.
    uint32_t PlaceOfRunAddress(uint32_t runAddress) override;

private:
    bool RegStructure(OrvoBRegStructure& out);
    int64_t Physical(int64_t logical);
    // The return address a call left at the stack pointer, logical; -1 when unread.
    int64_t ReturnAtStackPointer();
    // The overlay stack's top entry (below what fcsp points at), logical; -1 without overlay support.
    int64_t OverlayStackTop();
    // A return into the bank-call routine goes on to the caller's return the routine keeps on its
    // overlay stack: that return, the entry at `overlaySp` taken (it moves down one entry). Any
    // other return stays as it is; -1 when the entry is unread.
    int64_t CallerOfOverlayReturn(int64_t pc, int64_t& overlaySp);

    int cbar_ = 0;
    int64_t overlayStart_ = -1, overlayEnd_ = -1;
    int64_t fcsp_ = -1;
};

class NrNorvaneOrvoDDebugger : public NrNorvaneDebugger, public BankedRegisterSets {
public:
    using NrNorvaneDebugger::NrNorvaneDebugger;
    int64_t GetPrologueFrameBase() override;
    int64_t GetFramePointer() override;
    int64_t GetSavedReturnAddress(int64_t frame) override;
    int64_t GetPreviousFrame(int64_t frame) override;
    int64_t GetReturnAddress() override;
    int64_t GetPrologueReturnAddress() override;
    int GetHelperImmediateBytes(const char* function, int* bytes) override;
    void AfterLoad() override {}  // no overlay manager: nothing to set up

    // Step Out of its assembly is the one instruction step: its calls' returns are not searched.
    bool ReturnCandidates(std::vector<uint32_t>&) override { return false; }
    BankedRegisterSets* BankedRegisters() override { return this; }
    bool ReadRegisters(tagOrvoDRegs* regs) override;
    bool WriteRegisters(const tagOrvoDRegs* regs) override;
    bool ReadRegisterBank(int bank, tagOrvoDRegs* regs) override;
    bool WriteRegisterBank(int bank, const tagOrvoDRegs* regs) override;
};

class NrNorvaneDalenADebugger : public NrNorvaneDebugger {
public:
    NrNorvaneDalenADebugger(DebugHost& host, std::unique_ptr<NrPandexComm> comm);
    int64_t GetPrologueFrameBase() override { return kUnknownFrameBase; }
    int64_t GetFramePointer() override { return -1; }
    int64_t GetSavedReturnAddress(int64_t) override { return -1; }
    int64_t GetPreviousFrame(int64_t) override { return -1; }
    int64_t GetReturnAddress() override { return -1; }
    int64_t GetPrologueReturnAddress() override;
    void AfterLoad() override {}  // no overlay manager: nothing to set up
    // A call's return stands in the stack register, not in memory: Step Out of its assembly is the
    // one instruction step.
    bool ReturnCandidates(std::vector<uint32_t>&) override { return false; }
    BankedRegisterSets* BankedRegisters() override { return nullptr; }
};

class NrNorvaneVelkDebugger : public NrNorvaneDebugger {
public:
    // The Velk and the VelkPlus differ in their stack (the processor code's row).
    NrNorvaneVelkDebugger(DebugHost& host, std::unique_ptr<NrPandexComm> comm, int processorCode = kProcessorVelk);
    int64_t GetPrologueFrameBase() override;
    int64_t GetFramePointer() override;
    int64_t GetSavedReturnAddress(int64_t frame) override;
    int64_t GetPreviousFrame(int64_t frame) override;
    int64_t GetReturnAddress() override;
    int64_t GetPrologueReturnAddress() override;
    StackFrames BuildStackFrames() override;
    SymbolLookup FindLocalSymbol(const char* name, int64_t pc, int64_t frameBase) override;
    void AfterLoad() override {}  // no overlay manager: nothing to set up
    bool ReturnCandidates(std::vector<uint32_t>& out) override;
    BankedRegisterSets* BankedRegisters() override { return nullptr; }

private:
    VelkFrames Frames();
    int64_t StackPointer();

    int processorCode_;
};

// The target the factory makes for a processor code; null for codes without one.
std::unique_ptr<NrNorvaneDebugger> CreateNorvaneDebugger(int processorCode, DebugHost& host,
                                                         std::unique_ptr<NrPandexComm> comm);

}  // namespace nwb
