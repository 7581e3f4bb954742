// What every adapter between a debug target's connection face (ide/debug/target_comm.h) and a
// connection of this library forwards alike: commands, task and progress state, PC and status
// register, memory requests with their record conversion, and the application's name.
#pragma once

#include <cstdint>
#include <string>

#include "ide/debug/connection/comm.h"
#include "ide/debug/target_comm.h"

namespace targetconn {

// A memory request carried between the debug targets' record and the connection's.
MEMSTR ToConnection(const nwb::MEMSTR& in);
void FromConnection(const MEMSTR& in, nwb::MEMSTR& out);

template <class Face>
class CommonCommAdapter : public Face {
public:
    int SendCommand(int code, int timeoutMs) override { return common_.SendCommand(code, timeoutMs); }
    int SendCommand(int code) override { return common_.SendCommand(code); }
    void SetTaskStatus(int status) override { common_.SetTaskStatus(status); }
    void SetProgressStatus(int status) override { common_.SetProgressStatus(static_cast<uint32_t>(status)); }
    void SetProgressSize(int size) override { common_.SetProgressSize(static_cast<uint32_t>(size)); }
    uint32_t GetPCAddress() override { return common_.GetPCAddress(); }
    void SetPCAddress(uint32_t pc) override { common_.SetPCAddress(pc); }
    uint32_t GetStatusRegister() override { return common_.GetStatusRegister(); }
    void SetStatusRegister(uint32_t value) override { common_.SetStatusRegister(value); }
    void SetMemoryParams(const nwb::MEMSTR& request) override {
        const MEMSTR m = ToConnection(request);
        common_.SetMemoryParams(&m);
    }
    void GetMemory(nwb::MEMSTR& out) override {
        MEMSTR m;
        common_.GetMemory(m);
        FromConnection(m, out);
    }
    void SetMemory(const nwb::MEMSTR& data) override {
        const MEMSTR m = ToConnection(data);
        common_.SetMemory(&m);
    }
    void SetApplicationName(const std::string& path) override { common_.SetApplicationName(path); }

protected:
    // The connection stays the caller's and must outlive the adapter.
    explicit CommonCommAdapter(NrCommonComm& common) : common_(common) {}

private:
    NrCommonComm& common_;
};

}  // namespace targetconn
