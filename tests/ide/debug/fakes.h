// Test doubles of the debug core: a scripted main frame (DebugHost), an
// in-memory connection (NrPandexComm) and the tool chain run in a scratch
// folder to make absolute files.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/scratch_folder.h"
#include "ide/debug/debug_host.h"
#include "ide/debug/target_comm.h"

namespace debugtest {

using Memory = std::map<uint32_t, uint8_t>;

// Tests fill the public fields and then read the logs the overrides leave. Writes are only logged
// and do not change memory, so a read after a write still gives the bytes from put.
class FakeHost : public nwb::DebugHost {
public:
    std::vector<uint16_t> magics{0xA3B1, 0xA3B2, 0xA3B4, 0xA3D1, 0xA3D3, 0xA3E1, 0xA3E2, 0xA3E4};
    int emulatorType = 9;
    std::map<int, Memory> memory;  // by read space code
    struct Write {
        uint32_t address;
        std::vector<uint16_t> units;
        int space;
    };
    std::vector<Write> writes;
    std::vector<std::pair<uint32_t, int>> reads;  // (count, space)
    std::set<std::string> switches;
    bool overlays = false;
    std::vector<std::pair<std::string, std::string>> definitions;
    std::vector<std::tuple<std::string, int, int>> markers;
    bool connected = true;
    // Keyed "family/function", the form GetLibHelperImmediateBytes builds for its lookup; on a
    // missing key that method returns false and leaves bytes unchanged.
    std::map<std::string, int32_t> helpers;

    bool GetCoffMagicNumbers(std::vector<uint16_t>& ids) override {
        ids = magics;
        return true;
    }
    bool GetLibHelperImmediateBytes(const std::string& family, const std::string& function, int32_t& bytes) override {
        auto it = helpers.find(family + "/" + function);
        if (it == helpers.end()) return false;
        bytes = it->second;
        return true;
    }
    int GetEmulatorType() override { return emulatorType; }
    bool ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int space) override {
        reads.emplace_back(count, space);
        // Indexing creates an empty space for an unknown code, so such a read succeeds with zeros.
        Memory& m = memory[space];
        for (uint32_t i = 0; i < count; ++i) {
            auto it = m.find(address + i);
            // One stored byte fills one 16-bit unit, with the upper half 0. After 12h and 34h are
            // put at 100h, reading three units there gives 12h, 34h, 0.
            out[i] = it == m.end() ? 0 : it->second;
        }
        return true;
    }
    bool WriteTargetMemory(const uint16_t* in, uint32_t address, uint32_t count, int space) override {
        writes.push_back({address, std::vector<uint16_t>(in, in + count), space});
        return true;
    }
    bool HasCompilerSwitch(const std::string& text) override { return switches.count(text) != 0; }
    bool LinkerOverlaySupport() override { return overlays; }
    std::vector<std::pair<std::string, std::string>> LinkerSymbolDefinitions() override { return definitions; }
    void MoveBreakpointMarker(const std::string& file, int oldLine, int newLine) override {
        markers.emplace_back(file, oldLine, newLine);
    }
    bool IsConnected() override { return connected; }
    // Stores the bytes at consecutive addresses, replacing what is there, and leaves the writes
    // log alone.
    void put(int space, uint32_t address, std::vector<uint8_t> bytes) {
        for (uint8_t b : bytes) memory[space][address++] = b;
    }
};

// A loaded chunk as the connection saw it.
struct Chunk {
    uint32_t address;
    // Kept apart from data.size(), since a chunk that came without data has a length but an empty
    // vector.
    uint32_t length;
    uint8_t spaceClass;
    std::vector<uint8_t> data;
    bool operator==(const Chunk&) const = default;
};

// A memory read takes three steps: SetMemoryParams stores the request, the waiting SendCommand
// builds the answer, and GetMemory hands it out. Register getters return whatever the test put in
// the public fields.
class FakeComm : public nwb::NrPandexComm {
public:
    static constexpr int kReadOrvoDBank = 121;
    std::vector<int> commands;    // every command, waited for or started
    std::vector<std::pair<int, uint32_t>> memoryReads;  // (space code, address)
    // A failing command is still logged, but it returns before the bank and memory steps, so an
    // earlier answer stays in place.
    std::set<int> failing;        // commands that answer 0
    uint32_t pc = 0;
    uint32_t status = 0;
    std::map<int, Memory> memory;  // by command (space) code
    nwb::MEMSTR params;
    nwb::REGORVONCANON orvoN;
    nwb::tagOrvoBRegs orvoB;
    nwb::OrvoBRegStructure orvoBStructure;
    nwb::tagOrvoDRegs orvoD;
    // The banked OrvoD sets: reading a bank (121) answers its record.
    std::map<int, nwb::tagOrvoDRegs> orvoDBanks;
    nwb::REGDALENACANON dalenA;
    nwb::REGIOORVOB mmu;
    int bank = -1;
    std::vector<Chunk> downloaded;
    // Tells a call with a null chain from no call at all, as downloaded is empty in both cases.
    bool chainGiven = false;
    std::string application;

    int SendCommand(int code, int) override {
        commands.push_back(code);
        if (failing.count(code)) return 0;
        // Uses the bank last given to SetOrvoDRegBank; a bank without a record leaves orvoD as it
        // was. The record is copied, so later changes to orvoD do not reach orvoDBanks.
        if (code == kReadOrvoDBank && orvoDBanks.count(bank)) orvoD = orvoDBanks[bank];
        // A code counts as a memory read once put has stored bytes under it. The three listed
        // codes do so even with nothing stored, and then answer zeros.
        if (memory.count(code) || code == 80 || code == 84 || code == 65) {
            Memory& m = memory[code];
            memoryReads.emplace_back(code, params.address);
            answer = {};
            answer.address = params.address;
            answer.count = params.count;
            // Copying stops at kMemUnits, the bound used for the data array, while the answer's
            // count stays as requested.
            for (uint32_t i = 0; i < params.count && i < nwb::kMemUnits; ++i) {
                auto it = m.find(params.address + i);
                answer.data[i] = it == m.end() ? 0 : it->second;
            }
        }
        return 1;
    }
    // The form that does not wait only logs the code and reports success or failure; it loads no
    // bank and leaves the last memory answer unchanged.
    int SendCommand(int code) override {
        commands.push_back(code);
        return failing.count(code) ? 0 : 1;
    }
    void SetTaskStatus(int) override {}
    void SetProgressStatus(int) override {}
    void SetProgressSize(int) override {}
    uint32_t GetPCAddress() override { return pc; }
    void SetPCAddress(uint32_t v) override { pc = v; }
    uint32_t GetStatusRegister() override { return status; }
    void SetStatusRegister(uint32_t v) override { status = v; }
    void SetMemoryParams(const nwb::MEMSTR& request) override { params = request; }
    void GetMemory(nwb::MEMSTR& out) override { out = answer; }
    // Discards the data, so a test sees a memory write only through its code in commands.
    void SetMemory(const nwb::MEMSTR&) override {}
    void SetApplicationName(const std::string& path) override { application = path; }
    void GetRegOrvoN(nwb::REGORVONCANON& out) override { out = orvoN; }
    void GetRegOrvoB(nwb::tagOrvoBRegs& out) override { out = orvoB; }
    void GetOrvoBRegStruture(nwb::OrvoBRegStructure& out) override { out = orvoBStructure; }
    void GetOrvoDRegStruture(nwb::tagOrvoDRegs& out) override { out = orvoD; }
    void SetOrvoDRegStruture(const nwb::tagOrvoDRegs& in) override { orvoD = in; }
    void SetOrvoDRegBank(int b) override { bank = b; }
    void GetRegDalenADsp(nwb::REGDALENACANON& out) override { out = dalenA; }
    void GetOrvoBIORegisters(nwb::REGIOORVOB& out) override { out = mmu; }
    // A simple bank model: logical addresses from 8000h lie in bank BBR.
    uint32_t TranslateLogicalToPhysical(uint16_t logical, const nwb::REGIOORVOB& m) override {
        // With bbr 12h, logical 9000h becomes 12000h + 9000h = 1B000h, while 7FFFh stays as it is.
        // The cast widens bbr so the shift keeps its upper bits.
        return logical < 0x8000 ? logical : (uint32_t{m.bbr} << 12) + logical;
    }
    void SetDownloadCoff(const nwb::NrCoffDownloadStructure* chain) override {
        chainGiven = true;
        // Each call starts afresh, so the list holds the last chain only.
        downloaded.clear();
        for (; chain; chain = chain->next) {
            Chunk c{chain->address, chain->length, chain->spaceClass, {}};
            // The bytes are copied, so the caller may free its chain after the call.
            if (chain->data) c.data.assign(chain->data, chain->data + chain->length);
            downloaded.push_back(std::move(c));
        }
    }
    void put(int code, uint32_t address, std::vector<uint8_t> bytes) {
        for (uint8_t b : bytes) memory[code][address++] = b;
    }

private:
    nwb::MEMSTR answer;
};

// Runs the assembler and the linker in the current folder.
inline std::string writeFile(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // tool is run on it.
    std::ofstream(name) << text;
    return (std::filesystem::current_path() / name).string();
}

inline void assemble(const std::string& name, const std::string& source, const std::string& processor) {
    writeFile(name + ".s", source);
    // Both output streams go to a log named after the source, since the exception gives only the
    // name. The name enters the shell command unquoted, so it must hold no spaces.
    const std::string cmd = std::string(QASM_PATH) + " -p" + processor + " -g -o " + name + ".s > " + name + ".log 2>&1";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("qasm failed on " + name);
}

// Links the objects (and a command file when given) into prog.ld; its path.
inline std::string link(const std::vector<std::string>& inputs) {
    // The output name is fixed, so a second link in the same folder returns the same path.
    std::string cmd = std::string(QLINK_PATH) + " -g -o prog";
    for (const std::string& i : inputs) cmd += " " + i;
    cmd += " > link.log 2>&1";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("qlink failed");
    return (std::filesystem::current_path() / "prog.ld").string();
}

inline std::vector<uint8_t> readAll(const std::string& path) {
    // Binary mode and raw buffer iterators keep every byte, whitespace included. A file that
    // cannot be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void writeAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Opening for output empties an existing file first, so shorter contents leave no old tail.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

}  // namespace debugtest
