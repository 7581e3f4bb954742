// Joins the debug targets to a simulator connection: the debug targets speak their own connection
// interface (ide/debug/target_comm.h); this adapter forwards each call to a NrPandexComm of this
// library and converts the records. It also offers the debug host's target-memory reads and
// writes over the same connection, for front ends without a main frame (the test driver).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ide/debug/connection/common_comm_adapter.h"
#include "ide/debug/connection/sim_comm.h"
#include "ide/debug/debug_host.h"
#include "ide/debug/target_comm.h"

namespace targetconn {

class DebugCommAdapter : public CommonCommAdapter<nwb::NrPandexComm> {
public:
    // The connection stays the caller's and must outlive the adapter.
    explicit DebugCommAdapter(targetconn::NrPandexComm& comm) : CommonCommAdapter(comm), comm_(comm) {}

    void GetRegOrvoN(nwb::REGORVONCANON& out) override;
    void GetRegOrvoB(nwb::tagOrvoBRegs& out) override;
    void GetOrvoBRegStruture(nwb::OrvoBRegStructure& out) override;
    void GetOrvoBIORegisters(nwb::REGIOORVOB& out) override;
    uint32_t TranslateLogicalToPhysical(uint16_t logical, const nwb::REGIOORVOB& mmu) override;
    // The debug target frees its chain once the download has started, so the adapter keeps a copy
    // of every piece and its bytes until the next download.
    void SetDownloadCoff(const nwb::NrCoffDownloadStructure* chain) override;

    // The OrvoD set travels in the connection's record (field for field).
    void GetOrvoDRegStruture(nwb::tagOrvoDRegs& out) override;
    void SetOrvoDRegStruture(const nwb::tagOrvoDRegs& in) override;
    void SetOrvoDRegBank(int bank) override { comm_.SetOrvoDRegBank(bank); }
    // The DalenA debug target reads the top of the hardware stack of the set.
    void GetRegDalenADsp(nwb::REGDALENACANON& out) override;

private:
    targetconn::NrPandexComm& comm_;  // spelled whole: the base class has the same name
    std::vector<NrCoffDownloadStructure> pieces_;
    std::vector<std::vector<uint8_t>> bytes_;
};

// A debug host over a connection: the accepted object ids of the family and target memory read
// and written with the connection's memory commands; no project settings, no editors.
class ConnectionDebugHost : public nwb::DebugHost {
public:
    ConnectionDebugHost(NrPandexComm& comm, std::vector<uint16_t> acceptedIds)
        : comm_(comm), ids_(std::move(acceptedIds)) {}
    bool GetCoffMagicNumbers(std::vector<uint16_t>& ids) override {
        ids = ids_;
        return true;
    }
    bool GetLibHelperImmediateBytes(const std::string&, const std::string&, int32_t&) override { return false; }
    int GetEmulatorType() override { return comm_.Config().GetEmulatorType(); }
    bool ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int space) override;
    bool WriteTargetMemory(const uint16_t* in, uint32_t address, uint32_t count, int space) override;
    bool HasCompilerSwitch(const std::string&) override { return false; }
    bool LinkerOverlaySupport() override { return false; }
    std::vector<std::pair<std::string, std::string>> LinkerSymbolDefinitions() override { return {}; }
    void MoveBreakpointMarker(const std::string&, int, int) override {}
    bool IsConnected() override { return comm_.GetCommStatus() != 0; }

private:
    NrPandexComm& comm_;
    std::vector<uint16_t> ids_;
};

}  // namespace targetconn
