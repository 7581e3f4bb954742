// The memory windows as the debug and transfer commands use them.
// The program implements it; NullMemoryViews is for tests that want silence.
#pragma once

namespace nwb {

class MemoryViews {
public:
    virtual ~MemoryViews() = default;
    virtual void RefreshMemoryWindows() = 0;
    // Drops every memory window's cached contents.
    virtual void ReloadMemoryWindows() = 0;
    virtual void SetCodeMemoryOnline() = 0;
    // Runs the "&Download file" command of the program-memory or the character-generator memory
    // window (Tools > OTP...); nothing when the window does not exist.
    virtual void DownloadIntoProgramMemory() = 0;
    virtual void DownloadIntoCgromMemory() = 0;
};

class NullMemoryViews : public virtual MemoryViews {
public:
    void RefreshMemoryWindows() override {}
    void ReloadMemoryWindows() override {}
    void SetCodeMemoryOnline() override {}
    void DownloadIntoProgramMemory() override {}
    void DownloadIntoCgromMemory() override {}
};

}  // namespace nwb
