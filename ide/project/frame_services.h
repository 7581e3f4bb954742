// What the project model asks of the main frame: the chip record's web and
// start-up-settings marks, the web-file types, the start-up registers, the
// breakpoint chain, the project-format version pair, the connected flag and
// the install folder. PlainFrameServices holds what it is given; the frame
// fills it from the device database when a project's target is read.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ide/project/records.h"

namespace nwb {

class NrMcuDatabase;

// A breakpoint of a file: state 0 set in the target, 1 new, 2 deleted.
struct FrameBreakpoint {
    static constexpr int32_t kDeleted = 2;
    int32_t line = 0;
    uint32_t address = 0;
    int32_t state = 0;
};

struct FrameBreakpointFile {
    std::string name;
    std::vector<FrameBreakpoint> breakpoints;
};

// The OrvoBT bank registers as the initial-settings dialog keeps them.
struct OrvoBTRegisters {
    static constexpr uint8_t kDefaultRombr = 0x00;
    static constexpr uint8_t kDefaultRamubr = 0xFF;
    static constexpr uint8_t kDefaultRamlbr = 0x00;
    static constexpr uint8_t kDefaultScr = 0x08;
    static constexpr uint8_t kDefaultPcr = 0x80;
    uint8_t rombr = kDefaultRombr;
    uint8_t ramubr = kDefaultRamubr;
    uint8_t ramlbr = kDefaultRamlbr;
    uint8_t scr = kDefaultScr;
    uint8_t pcr = kDefaultPcr;
    bool operator==(const OrvoBTRegisters&) const = default;
};

// Four chip selects of lower bound, upper bound and control.
using OrvoNChipSelects = std::array<uint8_t, 12>;

// Every start-up value the frame holds, as one record: what the initial-settings
// dialogs edit and hand back, so that the Target dialog applies them only at its
// OK. The defaults are those of a frame that no project has set.
struct StartupValues {
    static constexpr uint8_t kDefaultAdlMode = 1;
    uint32_t pc = 0;
    uint32_t stack = 0;
    uint32_t spl = 0;
    OrvoBTRegisters orvoBT;
    OrvoNChipSelects chipSelects{};
    uint8_t ramCtrl1 = 0;
    uint8_t pageMap = 0;
    uint8_t adlMode = kDefaultAdlMode;
    bool operator==(const StartupValues&) const = default;
};

class FrameServices {
public:
    virtual ~FrameServices() = default;

    virtual int32_t GetProjectFormatVersion() const = 0;
    virtual int32_t GetLastCompatibleVersion() const = 0;
    // The ProductVersion text of the program.
    virtual std::string GetProductVersion() const = 0;
    // The installed C tool chain's folder of the current target; empty when none is installed.
    virtual std::string GetInstallDir() const = 0;
    virtual bool IsConnected() const = 0;

    // The chip record's marks.
    virtual int32_t HasWebSupport() const = 0;
    virtual bool HasInitialSettings() const = 0;
    virtual bool IsKnownFileType(const std::string& path) const = 0;
    // Called when a workspace's target has been read, so that the chip record follows it.
    virtual void TargetChanged(const TARGETINFO& target) = 0;

    // Start-up registers.
    virtual void SetPcStackSettings(uint32_t pc, uint32_t stack, uint32_t spl) = 0;
    virtual void GetPcStackSettings(uint32_t& pc, uint32_t& stack, uint32_t& spl) const = 0;
    virtual void SetOrvoBTInitialSettings(const OrvoBTRegisters& registers) = 0;
    virtual OrvoBTRegisters GetOrvoBTInitialSettings() const = 0;
    virtual void SetOrvoNChipSelects(const OrvoNChipSelects& selects) = 0;
    virtual OrvoNChipSelects GetOrvoNChipSelects() const = 0;
    virtual void SetOrvoNMemorySettings(uint8_t ramCtrl1, uint8_t pageMap, uint8_t adlMode) = 0;
    virtual void GetOrvoNMemorySettings(uint8_t& ramCtrl1, uint8_t& pageMap, uint8_t& adlMode) const = 0;

    // The breakpoint chain. Its owner keeps it: the project reads a copy, in
    // chain order with the deleted breakpoints, and changes it only through
    // these calls.
    virtual std::vector<FrameBreakpointFile> GetBreakpointFiles() const = 0;
    virtual bool AddBreakpoint(const std::string& file, int32_t line, uint32_t address, bool modified) = 0;
    virtual void SetBreakpointCount(int32_t count) = 0;
    // The chain's entries, in order, take these file names (a moved project).
    virtual void RenameBreakpointFiles(const std::vector<std::string>& names) = 0;
};

class PlainFrameServices : public FrameServices {
public:
    PlainFrameServices() = default;
    // With a database, TargetChanged reads the chip's marks from it.
    explicit PlainFrameServices(NrMcuDatabase* database) : database_(database) {}

    int32_t GetProjectFormatVersion() const override { return versions[0]; }
    int32_t GetLastCompatibleVersion() const override { return versions[1]; }
    std::string GetProductVersion() const override { return productVersion; }
    std::string GetInstallDir() const override { return installDir; }
    bool IsConnected() const override { return connected; }
    int32_t HasWebSupport() const override { return chip.WebSupport; }
    bool HasInitialSettings() const override { return chip.InitialSetting != 0; }
    bool IsKnownFileType(const std::string& path) const override;
    void TargetChanged(const TARGETINFO& target) override;

    void SetPcStackSettings(uint32_t pc, uint32_t stack, uint32_t spl) override;
    void GetPcStackSettings(uint32_t& pc, uint32_t& stack, uint32_t& spl) const override;
    void SetOrvoBTInitialSettings(const OrvoBTRegisters& registers) override { startup.orvoBT = registers; }
    OrvoBTRegisters GetOrvoBTInitialSettings() const override { return startup.orvoBT; }
    void SetOrvoNChipSelects(const OrvoNChipSelects& selects) override { startup.chipSelects = selects; }
    OrvoNChipSelects GetOrvoNChipSelects() const override { return startup.chipSelects; }
    void SetOrvoNMemorySettings(uint8_t ramCtrl1, uint8_t pageMap, uint8_t adlMode) override;
    void GetOrvoNMemorySettings(uint8_t& ramCtrl1, uint8_t& pageMap, uint8_t& adlMode) const override;

    std::vector<FrameBreakpointFile> GetBreakpointFiles() const override { return breakpointFiles; }
    bool AddBreakpoint(const std::string& file, int32_t line, uint32_t address, bool modified) override;
    void SetBreakpointCount(int32_t count) override { breakpointCount = count; }
    void RenameBreakpointFiles(const std::vector<std::string>& names) override;

    // What the frame holds.
    int32_t versions[2] = {0, 0};
    std::string productVersion;
    std::string installDir;
    bool connected = false;
    CHIPINFO chip;
    std::vector<std::string> webFileTypes{".htm", ".html"};
    StartupValues startup;
    std::vector<FrameBreakpointFile> breakpointFiles;
    int32_t breakpointCount = 0;

private:
    NrMcuDatabase* database_ = nullptr;
};

// The frame's start-up values as one record, and the record stored back whole.
StartupValues GetStartupValues(const FrameServices& frame);
void SetStartupValues(FrameServices& frame, const StartupValues& values);

}  // namespace nwb
