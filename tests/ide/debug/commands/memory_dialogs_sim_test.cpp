// The memory dialogs' records carried into the transfers against OrvoNSim and
// OrvoBSim, as a memory window hands them on: a range across 0x10000 uploaded
// as hex and as binary byte for byte, both files downloaded back (the binary
// one into another range), and a fill whose start lies above its end refused.
#include <fstream>
#include <sstream>

#include "common/scratch_folder.h"
#include "ide/debug/commands/memory_transfer.h"
#include "ide/debug/commands/program_download.h"
#include "ide/views/memory_dialog_checks.h"
#include "sim_fixture.h"
#include "transfer_fakes.h"

namespace xfertest {
namespace {

constexpr int kReadCode = 65, kWriteCode = 71;

class MemoryDialogsOnSimulator : public testing::TestWithParam<conntest::Sim> {
protected:
    void SetUp() override {
        conntest::Configure(sim_, GetParam(), conntest::FreePort());
        ASSERT_EQ(sim_.StartComm(), 1);
        host_.comm = &sim_;
        host_.sim = &sim_;
    }
    void TearDown() override { sim_.StopComm(); }
    std::string Temp(const std::string& name) { return ProgramTempDir() + "memdlg_" + GetParam().name + name; }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The upload dialog's answer for a range typed as hex texts, as the window's request.
    nwb::UploadRequest Upload(const std::string& path, const char* start, const char* end, bool hex) {
        nwb::UploadDialogModel dialog;
        dialog.SetRequest({path, true, true, 0, 0}, 0, 0x20000, ".hex");
        dialog.ChooseAll(false);
        dialog.ChooseHex(hex);
        dialog.StartText() = start;
        dialog.EndText() = end;
        EXPECT_EQ(dialog.Check(), std::nullopt);
        nwb::UploadRecord record;
        dialog.GetRequest(record);
        return {record.fileName, record.start, record.end, kReadCode};
    }
    nwb::MemoryDownloadRequest Download(const std::string& path, int format, const std::string& address) {
        nwb::DownloadFileDialogModel dialog;
        dialog.SetRequest({"", path, format, nwb::kPadNone}, 2, true);
        EXPECT_EQ(dialog.Check(), std::nullopt);
        nwb::DownloadRecord record;
        dialog.GetRequest(record);
        nwb::MemoryDownloadRequest r;
        r.path = record.fileName;
        r.form = record.fileFormat;
        r.addressText = address;
        r.windowStart = 0;
        r.windowLength = 0x20000;
        r.writeCode = kWriteCode;
        return r;
    }

    targetconn::NrPandexComm sim_;
    FakeHost host_;
    nwb::ProgramDownload download_{host_};
    nwb::MemoryTransfer transfer_{host_, download_};
};

TEST_P(MemoryDialogsOnSimulator, UploadAcross64KAndDownloadBack) {
    std::vector<uint8_t> pattern(32);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(0xA0 + i * 3);
    ASSERT_TRUE(conntest::Write(sim_, kWriteCode, 0xFFF0, pattern));
    ASSERT_EQ(conntest::Read(sim_, kReadCode, 0xFFF0, 32), pattern);

    const std::string hex = Temp("up.hex"), bin = Temp("up.bin");
    transfer_.UploadToHexFile(Upload(hex, "fff0", "1000F", true));
    const std::string text = ReadFile(hex);
    // The record at FFF0 holds 16 units; the one past 0xFFFF follows its extended address record.
    EXPECT_EQ(text.substr(0, 44), simtest::HexRecord(0xFFF0, {pattern.begin(), pattern.begin() + 16}));
    EXPECT_NE(text.find(":020000040001F9\n"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 24), ":00000003FD\n:00000001FF\n");
    // Binary takes the ".bin" extension in place of the hex one.
    transfer_.UploadToBinaryFile(Upload(hex, "FFF0", "1000F", false));
    EXPECT_EQ(ReadFile(bin), std::string(pattern.begin(), pattern.end()));

    // The hex file back where it came from, over a cleared range.
    ASSERT_TRUE(transfer_.FillTargetMemory(0, 0xFFF0, 0x1000F, kWriteCode));
    ASSERT_EQ(conntest::Read(sim_, kReadCode, 0xFFF0, 32), std::vector<uint8_t>(32, 0));
    transfer_.DownloadFileToMemory(Download(hex, nwb::kFileFormHex, ""));
    EXPECT_EQ(conntest::Read(sim_, kReadCode, 0xFFF0, 32), pattern);
    // The binary file into another range.
    transfer_.DownloadFileToMemory(Download(bin, nwb::kFileFormBinary, "3000"));
    EXPECT_EQ(conntest::Read(sim_, kReadCode, 0x3000, 32), pattern);
    EXPECT_TRUE(host_.ui.boxes.empty());
}

TEST_P(MemoryDialogsOnSimulator, AFillWhoseStartLiesAboveItsEndWritesNothing) {
    ASSERT_TRUE(conntest::Write(sim_, kWriteCode, 0x3000, std::vector<uint8_t>(0x20, 0x11)));
    nwb::FillMemoryDialogModel dialog;
    dialog.SetRequest({}, 0, 0x1FFFF, 2);
    dialog.ChooseValue(nwb::kFillValueFF);
    dialog.Fields().startText = "3010";
    dialog.Fields().endText = "3000";
    EXPECT_EQ(dialog.Check(), std::nullopt);  // the dialog lets it through
    const nwb::FillRecord& f = dialog.Fields();
    EXPECT_FALSE(transfer_.FillTargetMemory(static_cast<uint16_t>(nwb::HexValue(f.valueText)), nwb::HexValue(f.startText),
                                            nwb::HexValue(f.endText), kWriteCode));
    EXPECT_EQ(conntest::Read(sim_, kReadCode, 0x3000, 0x20), std::vector<uint8_t>(0x20, 0x11));
    EXPECT_TRUE(host_.ui.dialogs.empty());
}

INSTANTIATE_TEST_SUITE_P(Sims, MemoryDialogsOnSimulator,
                         testing::Values(conntest::Sims()[0], conntest::Sims()[1]), conntest::SimName);

}  // namespace
}  // namespace xfertest
