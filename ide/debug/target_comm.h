// The debug targets' view of the connection to the emulator or a simulator:
// the abstract connection, its register records and the download chain. The
// target-connection library implements these classes; the debug targets only
// call them, so a test can put an in-memory fake in their place.
#pragma once
#include <cstdint>
#include <string>

#include "ide/debug/connection/command_codes.h"

namespace toolhost {
class CSimApp;
}

namespace nwb {

using toolhost::CSimApp;

// The time a command the debug targets send waits for its answer (the codes are
// command_codes.h's).
inline constexpr int kCommandTimeoutMs = 20000;

inline constexpr int kMemUnits = 512;
// One memory transfer: an address and up to 512 units, one byte in the low
// half of each for byte-unit processors.
struct MEMSTR {
    uint32_t address = 0;
    uint16_t data[kMemUnits] = {};
    uint32_t count = 0;
};

// One loadable piece of the absolute file; the data lies in the reader's pool.
struct NrCoffDownloadStructure {
    NrCoffDownloadStructure* next;
    uint32_t address;
    uint32_t length;  // in the processor's units
    uint8_t spaceClass;
    uint8_t pad;
    const uint8_t* data;
};

// OrvoB register record: pc, sp, ix, iy, then the 18 byte registers in the
// register window's row order (a f b c d e h l a' f' b' c' d' e' h' l' i r).
struct tagOrvoBRegs {
    uint16_t pc = 0, sp = 0, ix = 0, iy = 0;
    uint8_t bytes[18] = {};
};
// Modified-mask bits of the OrvoB record = the register window's row bits.
inline constexpr uint32_t kOrvoBMaskSp = 1u << 20;
inline constexpr uint32_t kOrvoBMaskPc = 1u << 21;

// OrvoB register structure: SP, IX, IY, then A F B C D E H L A' F' B' C' D'
// E' H' L' (answered by number 1 to 19).
struct OrvoBRegStructure {
    uint16_t sp = 0, ix = 0, iy = 0;
    uint8_t bytes[16] = {};
};

// OrvoN register record: the 16 registers of the link's register-set mask
// in bit order, 32 bits each, and MB, the bank of a 16-bit address outside
// ADL mode.
enum OrvoNRegister {
    kOrvoNAF, kOrvoNBC, kOrvoNDE, kOrvoNHL, kOrvoNAFAlt, kOrvoNBCAlt, kOrvoNDEAlt, kOrvoNHLAlt,
    kOrvoNIX, kOrvoNIY, kOrvoNSPS, kOrvoNSPL, kOrvoNPC, kOrvoNI, kOrvoNR, kOrvoNMode, kOrvoNRegisterCount
};
struct REGORVONCANON {
    uint32_t regs[kOrvoNRegisterCount] = {};
    uint32_t mb = 0;
    bool Adl() const { return (regs[kOrvoNMode] & 1u) != 0; }
};

// OrvoD register structure: 32-bit fields AF, BC, DE, HL, IX, IY, SP, SR.
// The frame and stack queries answer fields 0 to 6; SR rides along so that a
// read-modify-write keeps it.
inline constexpr int kOrvoDFramePointer = 4;
inline constexpr int kOrvoDStackPointer = 6;
inline constexpr int kOrvoDFields = 8;
struct tagOrvoDRegs {
    uint32_t fields[kOrvoDFields] = {};
};

// DalenA register set; the stack field is the one the debug target uses.
struct REGDALENACANON {
    uint16_t stack = 0;
    uint16_t regs[31] = {};
};

// OrvoB memory-management registers used to translate a logical address.
struct REGIOORVOB {
    uint8_t cbr = 0, bbr = 0, cbar = 0;
};

// Connection settings held in every connection.
struct NrEmulConfig {
    uint32_t romSize = 0, ramSize = 0, actualRomSize = 0;
    int emulatorType = 0, addressMode = 0, deviceMode = 0;
    int pandexId = 0, emulatorId = 0, checksumWord = 0;
    std::string serialPort;
    int baudRate = 0;
    std::string firmwareFile;
    uint32_t startAddress = 0, vectorAddress = 0;
    std::string simulator, machine;
    int port = 0;
};

// The abstract connection: what the debug targets use of it.
class NrCommonComm {
public:
    virtual ~NrCommonComm() = default;
    // Waits for the answer; non-zero is success.
    virtual int SendCommand(int code, int timeoutMs) = 0;
    // Starts a long operation and returns.
    virtual int SendCommand(int code) = 0;
    virtual void SetTaskStatus(int status) = 0;
    virtual void SetProgressStatus(int status) = 0;
    virtual void SetProgressSize(int size) = 0;
    virtual uint32_t GetPCAddress() = 0;
    virtual void SetPCAddress(uint32_t pc) = 0;
    virtual uint32_t GetStatusRegister() = 0;
    virtual void SetStatusRegister(uint32_t value) = 0;
    virtual void SetMemoryParams(const MEMSTR& request) = 0;
    virtual void GetMemory(MEMSTR& out) = 0;
    virtual void SetMemory(const MEMSTR& data) = 0;
    virtual void SetApplicationName(const std::string& path) = 0;
};

// The emulator and simulator connection: register sets and the download.
class NrPandexComm : public NrCommonComm {
public:
    virtual void GetRegOrvoN(REGORVONCANON& out) = 0;
    virtual void GetRegOrvoB(tagOrvoBRegs& out) = 0;
    virtual void GetOrvoBRegStruture(OrvoBRegStructure& out) = 0;
    virtual void GetOrvoDRegStruture(tagOrvoDRegs& out) = 0;
    virtual void SetOrvoDRegStruture(const tagOrvoDRegs& in) = 0;
    virtual void SetOrvoDRegBank(int bank) = 0;
    virtual void GetRegDalenADsp(REGDALENACANON& out) = 0;
    virtual void GetOrvoBIORegisters(REGIOORVOB& out) = 0;
    virtual uint32_t TranslateLogicalToPhysical(uint16_t logical, const REGIOORVOB& mmu) = 0;
    // The chain stays valid until the transfer ends.
    virtual void SetDownloadCoff(const NrCoffDownloadStructure* chain) = 0;
};

// The Xtensa connection: reaches the debugger bridge's session.
class NrXtensaComm : public NrCommonComm {
public:
    virtual CSimApp* GetSim() = 0;
};

}  // namespace nwb
