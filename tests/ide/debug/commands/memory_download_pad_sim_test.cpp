// A memory window's Download File into program memory on every simulator: each file form (hex,
// binary, a linked program) with each pad the dialog offers (none, Other 3C, FFFF, 0000). Every
// unit of the program memory and a little past it is read back from the simulator itself: the
// file's bytes where it put them, the pad's low byte over the rest of the program length, and
// what was there before past it (and everywhere when no pad was chosen).
#include <filesystem>
#include <fstream>

#include "common/scratch_folder.h"
#include "ide/debug/commands/memory_transfer.h"
#include "ide/debug/commands/program_download.h"
#include "ide/debug/connection/debug_comm_adapter.h"
#include "ide/debug/processor_debuggers.h"
#include "ide/project/records.h"
#include "sim_fixture.h"
#include "transfer_fakes.h"

namespace xfertest {
namespace {

constexpr int kCodeRead = 65, kCodeWrite = 71;
// The chip's program length for the test (the pad's reach), and what is read past it.
constexpr uint32_t kProgramLength = 0x400;
constexpr uint32_t kPast = 0x20;
constexpr uint32_t kWindowLength = 0x10000;
// Where every form puts its eight bytes, and what the memory holds before each download.
constexpr uint32_t kFileAt = 0x100;
const std::vector<uint8_t> kFileBytes = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87};
constexpr uint8_t kOld = 0x5E;

struct Chip {
    conntest::Sim sim;
    int processor;
    uint16_t coffId;
    const char* qasmProcessor;
};

inline void PrintTo(const Chip& c, std::ostream* out) { *out << c.sim.name; }

struct Form {
    const char* name;
    int form;
    const char* addressText;
};
const Form kForms[] = {{"hex", nwb::kFileFormHex, ""},
                       {"binary", nwb::kFileFormBinary, "100"},
                       {"coff", nwb::kFileFormCoff, ""}};

struct PadCase {
    const char* name;
    int mode;
    uint16_t value;
};
const PadCase kPads[] = {{"none", nwb::kPadNone, 0},
                         {"other 3C", nwb::kPadOther, 0x3C},
                         {"FFFF", nwb::kPadFF, 0xFFFF},
                         {"0000", nwb::kPad00, 0x0000}};

class MemoryDownloadPads : public testing::TestWithParam<Chip> {
protected:
    void SetUp() override {
        conntest::Configure(sim_, GetParam().sim, conntest::FreePort());
        ASSERT_EQ(sim_.StartComm(), 1);
        target_ = nwb::CreateNorvaneDebugger(GetParam().processor, debugHost_,
                                             std::make_unique<targetconn::DebugCommAdapter>(sim_));
        ASSERT_NE(target_, nullptr);
        host_.comm = &sim_;
        host_.sim = &sim_;
        host_.target = target_.get();
        host_.chip.RomSize = kProgramLength;
    }
    void TearDown() override { sim_.StopComm(); }

    // The three files of the same eight bytes at kFileAt, in the scratch folder.
    std::string MakeFile(const Form& form) {
        const std::string base = std::string("pad_") + GetParam().sim.name;
        if (form.form == nwb::kFileFormHex) {
            std::ofstream(base + ".hex") << simtest::HexRecord(kFileAt, kFileBytes) << ":00000001FF\n";
            return (std::filesystem::current_path() / (base + ".hex")).string();
        }
        if (form.form == nwb::kFileFormBinary) {
            std::ofstream(base + ".bin", std::ios::binary) << std::string(kFileBytes.begin(), kFileBytes.end());
            return (std::filesystem::current_path() / (base + ".bin")).string();
        }
        std::string bytes;
        for (uint8_t b : kFileBytes) bytes += (bytes.empty() ? "" : ",") + std::to_string(b);
        std::ofstream(base + ".s") << "        .text\n        .byte   " << bytes << "\n";
        std::ofstream(base + ".lnk") << base << ".o\nlocate .text " << std::hex << kFileAt << "h\n";
        const std::string quiet = " > " + base + ".log 2>&1";
        EXPECT_EQ(std::system((std::string(QASM_PATH) + " \"-p" + GetParam().qasmProcessor + "\" -g -o " + base +
                               ".s" + quiet).c_str()),
                  0);
        EXPECT_EQ(std::system((std::string(QLINK_PATH) + " -g -o " + base + " " + base + ".lnk" + quiet).c_str()), 0);
        return (std::filesystem::current_path() / (base + ".ld")).string();
    }
    // The simulator's program memory over [0, n), in requests of the most a request carries.
    std::vector<uint8_t> ReadBack(uint32_t n) {
        std::vector<uint8_t> out;
        for (uint32_t at = 0; at < n;) {
            const uint32_t count = std::min<uint32_t>(n - at, targetconn::kMemUnits);
            const std::vector<uint8_t> part = conntest::Read(sim_, kCodeRead, at, count);
            if (part.size() != count) return out;
            out.insert(out.end(), part.begin(), part.end());
            at += count;
        }
        return out;
    }
    bool Clear(uint32_t n) {
        for (uint32_t at = 0; at < n; at += targetconn::kMemUnits)
            if (!conntest::Write(sim_, kCodeWrite, at, std::vector<uint8_t>(std::min<uint32_t>(n - at, targetconn::kMemUnits), kOld)))
                return false;
        return true;
    }

    ScratchFolder scratch_{"nwbpad"};
    targetconn::NrPandexComm sim_;
    targetconn::ConnectionDebugHost debugHost_{sim_, {GetParam().coffId}};
    std::unique_ptr<nwb::NrNorvaneDebugger> target_;
    FakeHost host_;
    nwb::ProgramDownload download_{host_};
    nwb::MemoryTransfer transfer_{host_, download_};
};

TEST_P(MemoryDownloadPads, EveryFormPadsTheRestOfTheProgramLength) {
    for (const Form& form : kForms) {
        const std::string path = MakeFile(form);
        for (const PadCase& pad : kPads) {
            SCOPED_TRACE(std::string(form.name) + ", pad " + pad.name);
            ASSERT_TRUE(Clear(kProgramLength + kPast));
            nwb::MemoryDownloadRequest r;
            r.path = path;
            r.form = form.form;
            r.addressText = form.addressText;
            r.windowStart = 0;
            r.windowLength = kWindowLength;
            r.writeCode = kCodeWrite;
            r.padMode = pad.mode;
            r.padValue = pad.value;
            transfer_.DownloadFileToMemory(r);
            EXPECT_TRUE(host_.ui.boxes.empty()) << testing::PrintToString(host_.ui.BoxTexts());

            std::vector<uint8_t> expected(kProgramLength + kPast, kOld);
            if (pad.mode != nwb::kPadNone)
                std::fill(expected.begin(), expected.begin() + kProgramLength, static_cast<uint8_t>(pad.value));
            std::copy(kFileBytes.begin(), kFileBytes.end(), expected.begin() + kFileAt);
            const std::vector<uint8_t> got = ReadBack(kProgramLength + kPast);
            ASSERT_EQ(got.size(), expected.size());
            const auto differ = std::mismatch(got.begin(), got.end(), expected.begin());
            EXPECT_EQ(differ.first, got.end()) << "first unit that differs: " << std::hex
                                               << (differ.first - got.begin()) << " holds " << int(*differ.first)
                                               << ", not " << int(*differ.second);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, MemoryDownloadPads,
                         testing::Values(Chip{conntest::Sims()[0], nwb::kProcessorOrvoN, coff::kProcOrvoB, "OrvoN"},
                                         Chip{conntest::Sims()[1], nwb::kProcessorOrvoB, coff::kProcOrvoB, "OrvoB"},
                                         Chip{conntest::Sims()[2], nwb::kProcessorVelk, coff::kProcVelk, "Velk"},
                                         Chip{conntest::Sims()[3], nwb::kProcessorVelkPlus, coff::kProcVelkPlus,
                                              "Velk+"}),
                         [](const testing::TestParamInfo<Chip>& info) { return std::string(info.param.sim.name); });

}  // namespace
}  // namespace xfertest
