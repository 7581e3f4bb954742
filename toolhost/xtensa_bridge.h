// The Xtensa bridge library NrXtensa.so as its users see it: the compiler entry (run through
// toolhost/host.h like every tool library), the debugger session object `CSimApp` and the records
// it exchanges. The bridge and the IDE are built together from this one header.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolhost/dllentryargs.h"

namespace toolhost {

// The library and its two exports. Loaded from the program's folder.
constexpr const char* kXtensaLibrary = "NrXtensa.so";
constexpr const char* kXtensaNotFound = "NrXtensa.so not found.";
// `std::int32_t NrXtensadllentry(DllEntryArgs*)`: runs the outside `xt-gcc` once.
//   argv[0] names the tool and is not passed on; argv[1..argc-1] give xt-gcc's arguments, each
//   item read by AppendXtensaItemArguments (no shell runs). The entry adds the installation
//   folder's options (from GNU_INSTALL_DIR) ahead of them.
//   `output` receives every line (the compiler's, "file: line N: ..." where it names a source
//   line); `errors` and `warnings` are set (never null). `cancel` and the fields after
//   `warnings` are not read.
//   Answers kXtensaCompleted after a run that ended in time, whatever the compiler reported
//   (its messages and exit code are in the counters), kXtensaFatal when nothing usable ran.
constexpr const char* kXtensaEntry = "NrXtensadllentry";
constexpr std::int32_t kXtensaCompleted = 0;
constexpr std::int32_t kXtensaFatal = -1;

// The arguments one item of the entry's vector gives, appended to `out`. Blanks part words, so
// that an item of several (a user's libraries, folders, extra switches) gives several; text
// between single quotes stays whole, blanks and all, and outside them "\'" is a quote: a shell's
// reading of the IDE's quoted words, so a file name quoted that way arrives as one argument
// whatever its path holds. A quote left open ends with its item; any other backslash stands.
void AppendXtensaItemArguments(std::string_view item, std::vector<std::string>& out);

// `CSimApp* NrXtensaCreateSession()`: a new debugger session object; the caller deletes it
// before the library is closed.
constexpr const char* kXtensaSessionCreator = "NrXtensaCreateSession";

// One register: its value and its name as the debugger writes it.
inline constexpr int kXtRegisterNameSize = 100;
struct XT_SINGLE_REGISTER {
    std::uint32_t value = 0;
    char name[kXtRegisterNameSize] = {};
};

inline constexpr int kXtMaxRegisters = 150;
struct XT_REGISTERS {
    XT_SINGLE_REGISTER entries[kXtMaxRegisters] = {};
    std::int32_t count = 0;  // entries filled
};
// The connection hands the whole record on as raw bytes of this size.
static_assert(sizeof(XT_SINGLE_REGISTER) == 104 && sizeof(XT_REGISTERS) == 15604, "the register records' layout");

// Words of target memory at an address; `data` is the caller's array of `count` words.
struct XT_MEMORY {
    std::uint32_t address = 0;
    std::uint32_t count = 0;
    std::uint32_t* data = nullptr;
};

// Bytes of target memory at an address; `data` is the caller's array of `length` bytes.
struct XT_BYTE_MEMORY {
    std::uint32_t address = 0;
    std::uint32_t length = 0;
    std::uint8_t* data = nullptr;
};

// One disassembly row. The bridge writes the address and the text; the 24 bytes between (the
// length and code units) are the caller's, which the IDE's own disassembler fills.
inline constexpr int kDisasmMaxUnits = 11;
struct XT_DISASM {
    std::uint32_t address = 0;
    std::uint16_t length = 0;
    std::uint16_t code[kDisasmMaxUnits] = {};
    std::string text;
};
static_assert(offsetof(XT_DISASM, code) + sizeof(XT_DISASM::code) - offsetof(XT_DISASM, length) == 24,
              "the caller's part of a disassembly row");

// What the session tells when the running target stopped at a breakpoint. Set on the session's
// own watch thread.
class XtensaBreakEvent {
public:
    virtual ~XtensaBreakEvent() = default;
    virtual void Set() = 0;
};

// One debugger session over the outside `xt-gdb`. Results: true for success. Every operation
// but StartGDB assumes a started session; a session whose debugger has ended fails each command
// after its time-out.
class CSimApp {
public:
    virtual ~CSimApp() = default;

    // Session. StartGDB fails when xt-gdb is not on PATH or does not start; `breakEvent` may be
    // null and must outlive the session. StopGDB ends the debugger and its process group.
    virtual bool StartGDB(XtensaBreakEvent* breakEvent) = 0;
    virtual void StopGDB() = 0;
    virtual bool IsRunning() const = 0;
    virtual bool IsProgramLoaded() const = 0;
    // Source-level stepping (the default) or instruction-level.
    virtual void SetSourceLevelStepping(bool on) = 0;

    // Run control.
    virtual bool Continue() = 0;
    virtual bool Stop() = 0;
    virtual bool SingleStep() = 0;
    virtual bool StepInto() = 0;
    virtual bool StepOut() = 0;
    virtual bool Reset() = 0;
    virtual bool Jump(const std::string& file, int line) = 0;

    // Breakpoints.
    virtual bool SetBreak(const std::string& file, int line) = 0;
    virtual bool ClearBreak(const std::string& file, int line) = 0;
    virtual bool SetBreak(std::uint32_t address) = 0;
    virtual bool ClearBreak(std::uint32_t address) = 0;
    virtual bool ClearAllBreaks() = 0;
    virtual bool GetBreakList(std::uint32_t* addresses, int max, int& count) = 0;

    // Program, registers, memory.
    virtual bool LoadApp(const std::string& path) = 0;
    virtual bool SetRegister(const XT_SINGLE_REGISTER& reg) = 0;
    virtual bool GetRegister(XT_SINGLE_REGISTER& reg) = 0;
    virtual bool GetAllRegisters(XT_REGISTERS& regs) = 0;
    virtual bool GetMemory(XT_MEMORY& mem) = 0;
    virtual bool UpdateMemory(const XT_MEMORY& mem) = 0;
    virtual bool UpdateMemory(const XT_BYTE_MEMORY& mem) = 0;

    // Source-level questions of the IDE's debug target.
    virtual bool LineNoFromAddress(std::uint32_t address, std::string& file, int& line) = 0;
    virtual bool AddressFromLineNo(const std::string& file, int line, std::uint32_t& address) = 0;
    virtual bool IsThereLineDebugInfo() = 0;
    virtual bool GetStackInfo(std::vector<std::string>& lines) = 0;
    // `count` is the byte length disassembled and the records the caller gives; it comes back
    // as the records filled minus 2 (never below 0).
    virtual bool GetDisAssembleInstructions(XT_DISASM* out, std::uint32_t address, std::uint16_t& count) = 0;
    virtual bool GetVariableValue(const std::string& expression, std::string& value) = 0;
};

extern "C" {
using XtensaSessionCreator = CSimApp* (*)();
}

}  // namespace toolhost
