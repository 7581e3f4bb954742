// Memory transfers: the HEX and binary upload forms byte for byte (64 KB boundary, extended
// records, word mode, a failed read), the memory class of a download block, and the transfers of
// the memory windows against OrvoNSim: upload, hex and binary download into memory, fill.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include "common/bounded_call.h"
#include "common/file_size_limit.h"
#include "common/file_text.h"
#include "common/ordinary_user.h"
#include "common/scratch_folder.h"
#include "common/sim_runner.h"
#include "ide/debug/commands/memory_transfer.h"
#include "ide/debug/commands/program_download.h"
#include "ide/views/mem_mask.h"
#include "sim_fixture.h"
#include "transfer_fakes.h"

namespace xfertest {
namespace {

using Lines = std::vector<std::string>;

// Byte-mode memory whose unit at an address is (address * 7 + 3) & 0xFF.
uint16_t Pattern(uint32_t address) { return static_cast<uint16_t>((address * 7 + 3) & 0xFF); }

// Reads from the pattern, failing at one address when asked.
nwb::UnitReader PatternReader(std::vector<uint32_t>& reads, int64_t failAt = -1) {
    return [&reads, failAt](uint16_t* out, uint32_t address, int count) {
        reads.push_back(address);
        for (int i = 0; i < count; ++i) {
            if (failAt >= 0 && address + i == static_cast<uint64_t>(failAt)) return false;
            out[i] = Pattern(address + static_cast<uint32_t>(i));
        }
        return true;
    };
}

Lines SplitLines(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct HexCase {
    const char* name;
    uint32_t start, end;
    int64_t failAt;
    Lines expected;
};

class HexUploadTest : public testing::TestWithParam<HexCase> {};

TEST_P(HexUploadTest, WritesTheRecordsByteForByte) {
    const HexCase& c = GetParam();
    std::ostringstream out;
    std::vector<uint32_t> reads;
    const bool ok = nwb::WriteHexUpload(out, c.start, c.end, false, PatternReader(reads, c.failAt), nullptr);
    EXPECT_EQ(ok, c.failAt < 0);
    EXPECT_EQ(SplitLines(out.str()), c.expected);
    EXPECT_EQ(out.str().back(), '\n');
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, HexUploadTest,
    testing::Values(
        HexCase{"TwoRecords", 0x0000, 0x001F, -1,
                {":10000000030A11181F262D343B424950575E656C78", ":10001000737A81888F969DA4ABB2B9C0C7CED5DC68",
                 ":00000003FD", ":00000001FF"}},
        // The record at FFF0 stays below 64 KB; the next one needs the upper half 0001.
        HexCase{"AcrossTheBoundary", 0xFFF0, 0x1000F, -1,
                {":10FFF000939AA1A8AFB6BDC4CBD2D9E0E7EEF5FC89", ":020000040001F9",
                 ":10000000030A11181F262D343B424950575E656C78", ":00000003FD", ":00000001FF"}},
        // A record is not split at the boundary.
        HexCase{"RecordOverTheBoundary", 0xFFF8, 0x10007, -1,
                {":10FFF800CBD2D9E0E7EEF5FC030A11181F262D3401", ":00000003FD", ":00000001FF"}},
        HexCase{"OneUnit", 0x1234, 0x1234, -1, {":011234006F4A", ":00000003FD", ":00000001FF"}},
        // Above 64 KB from the start: the first record already needs its upper half; a change
        // of the upper half gives a second one.
        HexCase{"UpperHalfChanges", 0x1FFF0, 0x20003, -1,
                {":020000040001F9", ":10FFF000939AA1A8AFB6BDC4CBD2D9E0E7EEF5FC89", ":020000040002F8",
                 ":04000000030A1118C6", ":00000003FD", ":00000001FF"}},
        // A failed read ends the file without its end records.
        HexCase{"FailedRead", 0x0000, 0x002F, 0x0015, {":10000000030A11181F262D343B424950575E656C78"}}),
    [](const testing::TestParamInfo<HexCase>& info) { return std::string(info.param.name); });

TEST(HexUploadWordMode, UnitsAreWordsAndTheCountIsInBytes) {
    std::ostringstream out;
    const uint16_t words[] = {0x1234, 0xABCD};
    const nwb::UnitReader read = [&words](uint16_t* units, uint32_t address, int count) {
        for (int i = 0; i < count; ++i) units[i] = words[address + i];
        return true;
    };
    ASSERT_TRUE(nwb::WriteHexUpload(out, 0, 1, true, read, nullptr));
    EXPECT_EQ(out.str(), ":040000001234ABCD3E\n:00000003FD\n:00000001FF\n");
}

TEST(HexUploadProgress, FollowsTheAddressAndStaysZeroForShortRanges) {
    std::vector<uint32_t> reads;
    std::vector<int> shown;
    std::ostringstream out;
    // 256 units: step 2, a record every 16 units.
    nwb::WriteHexUpload(out, 0x100, 0x1FF, false, PatternReader(reads), [&shown](int p) { shown.push_back(p); });
    std::vector<int> expected;
    for (int at = 0; at < 256; at += 16) expected.push_back(std::min(at / 2, 100));
    EXPECT_EQ(shown, expected);
    shown.clear();
    // Fewer than 101 units: the step is 0 and so is every position.
    nwb::WriteHexUpload(out, 0, 0x3F, false, PatternReader(reads), [&shown](int p) { shown.push_back(p); });
    EXPECT_EQ(shown, (std::vector<int>{0, 0, 0, 0}));
}

TEST(BinaryUpload, WritesLowBytesOrWordsHighByteFirstInBlocksOf256) {
    std::ostringstream words(std::ios::binary);
    const nwb::UnitReader oneWord = [](uint16_t* units, uint32_t, int count) {
        for (int i = 0; i < count; ++i) units[i] = 0x1234;
        return true;
    };
    ASSERT_TRUE(nwb::WriteBinaryUpload(words, 0x40, 0x40, true, oneWord, nullptr));
    EXPECT_EQ(words.str(), std::string("\x12\x34", 2));

    std::ostringstream bytes(std::ios::binary);
    std::vector<uint32_t> reads;
    std::vector<int> shown;
    ASSERT_TRUE(nwb::WriteBinaryUpload(bytes, 0x100, 0x100 + 299, false, PatternReader(reads),
                                       [&shown](int p) { shown.push_back(p); }));
    std::string expected;
    for (uint32_t a = 0x100; a < 0x100 + 300; ++a) expected += static_cast<char>(Pattern(a));
    EXPECT_EQ(bytes.str(), expected);
    EXPECT_EQ(reads, (std::vector<uint32_t>{0x100, 0x200}));
    EXPECT_EQ(shown, (std::vector<int>{0, 85}));

    std::ostringstream cut(std::ios::binary);
    reads.clear();
    EXPECT_FALSE(nwb::WriteBinaryUpload(cut, 0, 599, false, PatternReader(reads, 300), nullptr));
    EXPECT_EQ(cut.str().size(), 256u);
}

TEST(MemoryClassCode, FollowsTheWriteCodeAndForCodeMemoryTheEmulatorType) {
    struct Row {
        int writeCode, emulatorType;
        uint32_t length, expected;
    };
    const Row rows[] = {{71, 1, 0, 0},      {71, 5, 0, 0},       {71, 2, 65536, 2}, {71, 3, 65536, 2},
                        {71, 2, 65537, 33}, {71, 3, 0x20000, 33}, {71, 6, 0, 33},    {71, 8, 0, 33},
                        {71, 9, 0, 33},     {71, 4, 0, 0},       {72, 9, 0, 4},     {73, 9, 0, 8},
                        {81, 1, 0, 1},      {83, 1, 0, 1},       {96, 1, 0, 16},    {99, 1, 0, 10},
                        {109, 1, 0, 109},   {107, 9, 0, 255}};
    for (const Row& r : rows)
        EXPECT_EQ(nwb::MemoryClassCode(r.writeCode, r.emulatorType, r.length), r.expected)
            << r.writeCode << " on type " << r.emulatorType;
}

// The request a download sends, and its refusals, on a scripted connection.
class DownloadRequestTest : public testing::Test {
protected:
    void SetUp() override {
        host_.comm = &comm_;
        comm_.Config().SetEmulatorType(2);
        host_.chip.ProgLength = 0x20000;
    }
    ScriptedComm comm_;
    FakeHost host_;
    nwb::ProgramDownload download_{host_};
    nwb::MemoryTransfer transfer_{host_, download_};
};

TEST_F(DownloadRequestTest, TheBlockCarriesTheWindowAndTheLoadAddress) {
    nwb::MemoryDownloadRequest r;
    r.path = "/tmp/file.bin";
    r.addressText = "1a80";
    r.form = nwb::kFileFormBinary;
    r.windowStart = 0x1000;
    r.windowLength = 0x800;
    r.unitKind = 3;
    r.writeCode = 72;
    transfer_.DownloadFileToMemory(r);
    ASSERT_EQ(comm_.sent.size(), 1u);
    EXPECT_EQ(comm_.sent[0], (Sent{101, Sent::Block, 0}));
    ASSERT_EQ(comm_.lastBlock.size(), 1066u);
    targetconn::DownloadRequest block;
    ASSERT_TRUE(targetconn::UnpackDownloadRequest(comm_.lastBlock.data(), comm_.lastBlock.size(), block));
    EXPECT_EQ(block.windowStart, 0x1000u);
    EXPECT_EQ(block.windowEnd, 0x1800u);
    EXPECT_EQ(block.loadAddress, 0x1A80);
    EXPECT_EQ(block.path, r.path);
    EXPECT_EQ(block.unitKind, 3u);
    EXPECT_EQ(block.writeCode, 72u);
    EXPECT_EQ(block.memoryClass, 4u);
    EXPECT_EQ(block.addressGiven, 1u);
    EXPECT_EQ(host_.debugText, "File Downloaded.\nChecksum:   0x0000H, Byte Count:   0000\n");

    // Hex form, no address, code memory on type 2 with more than 64 KB: command 100, class 33,
    // and the start address from the vector afterwards.
    comm_.sent.clear();
    r.form = nwb::kFileFormHex;
    r.addressText.clear();
    r.writeCode = 71;
    comm_.Config().SetVectorAddress(0x40);
    comm_.memory[0x40] = 0x0123;
    transfer_.DownloadFileToMemory(r);
    ASSERT_TRUE(targetconn::UnpackDownloadRequest(comm_.lastBlock.data(), comm_.lastBlock.size(), block));
    EXPECT_EQ(block.loadAddress, 0);
    EXPECT_EQ(block.addressGiven, 0u);
    EXPECT_EQ(block.memoryClass, 33u);
    EXPECT_EQ(comm_.Codes(), (std::vector<int>{100, 65, 64}));
    EXPECT_EQ(comm_.Config().GetStartAddress(), 0x0123u);
    EXPECT_TRUE(host_.ui.boxes.empty());
}

TEST_F(DownloadRequestTest, RefusalsShowString40) {
    struct Row {
        const char* name;
        size_t pathLength;
        bool linkUp;
        int startResult;
        std::vector<int> codes;
    };
    const Row rows[] = {
        {"path that fits", 1039, true, 1, {101}},
        {"path too long for the block", 1040, true, 1, {}},
        {"link lost during the transfer", 10, false, 1, {101}},
        {"transfer that does not start", 10, true, 0, {101}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        comm_.sent.clear();
        host_.ui.boxes.clear();
        comm_.linkUp = row.linkUp;
        comm_.results[101] = row.startResult;
        nwb::MemoryDownloadRequest r;
        r.path = "/" + std::string(row.pathLength - 1, 'p');
        r.form = nwb::kFileFormBinary;
        r.writeCode = 72;
        transfer_.DownloadFileToMemory(r);
        EXPECT_EQ(comm_.Codes(), row.codes);
        const bool refused = row.pathLength >= 1040 || !row.linkUp || row.startResult == 0;
        ASSERT_EQ(host_.ui.boxes.size(), refused ? 1u : 0u);
        if (refused) {
            EXPECT_EQ(host_.ui.boxes[0].text, "Error Downloading Application.");
            EXPECT_EQ(host_.ui.boxes[0].icon, nwb::MsgIcon::Error);
        }
    }
}

TEST_F(DownloadRequestTest, ACancelledDownloadBreaksOffAndIsToldOnce) {
    comm_.taskPolls = 1000;
    comm_.progressSize = 1000;
    host_.ui.cancelAtCheck = 3;
    nwb::MemoryDownloadRequest r;
    r.path = "/tmp/big.hex";
    r.writeCode = 71;
    transfer_.DownloadFileToMemory(r);
    EXPECT_EQ(comm_.externalBreak, 1);
    EXPECT_TRUE(host_.ui.boxes.empty());
    EXPECT_EQ(host_.debugText, "Download cancelled.\n");
    EXPECT_EQ(comm_.Codes(), (std::vector<int>{100}));  // no start address
}

// A fill the link refuses is no success, and is said once.
TEST_F(DownloadRequestTest, AFillTheLinkDoesNotTakeIsSaid) {
    comm_.results[targetconn::code::kFillMemory] = 0;
    EXPECT_FALSE(transfer_.FillTargetMemory(0x5A, 0x2000, 0x2007, 71));
    EXPECT_EQ(host_.ui.BoxTexts(), (std::vector<std::string>{nwb::kFillNotDoneText}));
    EXPECT_EQ(comm_.Codes(), (std::vector<int>{targetconn::code::kFillMemory}));
}

TEST_F(DownloadRequestTest, CoffGoesToTheProgramDownloadWithThePadding) {
    nwb::MemoryDownloadRequest r;
    r.path = "/tmp/prog.ld";
    r.form = nwb::kFileFormCoff;
    r.padMode = 2;
    r.padValue = 0x7F;
    host_.chip.RomSize = 0x8000;
    transfer_.DownloadFileToMemory(r);
    ASSERT_EQ(comm_.padOptions.size(), 1u);
    EXPECT_EQ(comm_.padOptions[0], std::make_tuple(2, uint16_t{0x7F}, uint32_t{0x8000}, 1));
    // No block command: the file goes to the debug target (none here, so it fails with 40).
    EXPECT_TRUE(comm_.Codes().empty());
    EXPECT_EQ(host_.ui.BoxTexts(), (std::vector<std::string>{"Error Downloading Application."}));
}

// Memory that reads as the pattern, on no connection (byte mode), counting the units read.
class PatternHost final : public FakeHost {
public:
    bool ReadTargetMemory(uint16_t* out, uint32_t address, int count, int) override {
        for (int i = 0; i < count; ++i) out[i] = Pattern(address + static_cast<uint32_t>(i));
        unitsRead += static_cast<uint64_t>(count);
        return true;
    }
    uint64_t unitsRead = 0;
};

// Upload into a path that cannot be written, or that is a link or a file already: the file's
// bytes and the box, each run in a child process (a FIFO must not hold it, a file size limit or
// another user must not outlive the row).
TEST(UploadFile, WritesWholeOrSaysWhyAndKeepsTheEarlierFile) {
    ScratchFolder scratch("nwb-upload-");
    const std::string folder = scratch.path().string() + "/";
    // Others may make files here: the read-only row runs as another user.
    ::chmod(folder.c_str(), 0777);
    const nwb::UploadRequest range{"", 0x100, 0x1FF, 65};
    std::ostringstream records;
    std::vector<uint32_t> reads;
    ASSERT_TRUE(nwb::WriteHexUpload(records, range.start, range.end, false, PatternReader(reads), nullptr));
    const std::string uploaded = records.str();
    const std::string old = "earlier file\n";
    const std::string box = nwb::kUploadNotWrittenText;
    struct Row {
        const char* name;
        std::string file;                            // the path the user gave
        std::function<void()> make;                  // what is there before
        std::function<bool()> inChild;               // set up in the child; false: the row cannot run
        std::string checked;                         // the file whose bytes are checked ("" none)
        std::string bytes;                           // its bytes after the upload
        std::string message;                         // the box ("" none)
        uint32_t end = 0;                            // the range's last address (0: the table's)
        bool binary = false;                         // a binary file, else HEX records
        uint64_t mostRead = 0;                       // units the target may be asked for (0: all)
    };
    // A whole 64 KiB range is many of the file's 4 KiB blocks: once the first block cannot be
    // written, the target is asked for little more than one further block's worth.
    constexpr uint32_t kWholeRange = 0xFFFF;
    constexpr uint64_t kTwoBlocks = 2 * 4096;
    const std::string ro = folder + "ro.hex";
    const std::vector<Row> rows = {
        {"existing file", folder + "old.hex", [&] { std::ofstream(folder + "old.hex") << old; }, nullptr,
         folder + "old.hex", uploaded, ""},
        {"symbolic link", folder + "link.hex",
         [&] {
             std::ofstream(folder + "target.hex") << old;
             std::filesystem::create_symlink("target.hex", folder + "link.hex");
         },
         nullptr, folder + "target.hex", uploaded, ""},
        {"folder", folder + "dir.hex", [&] { std::filesystem::create_directory(folder + "dir.hex"); }, nullptr, "", "",
         folder + "dir.hex\n" + box + "Is a directory."},
        {"missing folder", folder + "none/up.hex", [] {}, nullptr, "", "",
         folder + "none/up.hex\n" + box + "No such file or directory."},
        {"full file system", folder + "full.hex", [&] { std::ofstream(folder + "full.hex") << old; },
         [] {
             static ScopedFileSizeLimit limit(64);
             return limit.ok();
         },
         folder + "full.hex", old, folder + "full.hex\n" + box + "File too large."},
        {"full file system, many blocks", folder + "full.hex", [&] { std::ofstream(folder + "full.hex") << old; },
         [] {
             static ScopedFileSizeLimit limit(64);
             return limit.ok();
         },
         folder + "full.hex", old, folder + "full.hex\n" + box + "File too large.", kWholeRange, false, kTwoBlocks},
        {"full file system, many blocks, binary", folder + "full.hex", [&] { std::ofstream(folder + "full.hex") << old; },
         [] {
             static ScopedFileSizeLimit limit(64);
             return limit.ok();
         },
         folder + "full.hex", old, folder + "full.hex\n" + box + "File too large.", kWholeRange, true, kTwoBlocks},
        {"FIFO", folder + "pipe.hex", [&] { ASSERT_EQ(::mkfifo((folder + "pipe.hex").c_str(), 0666), 0); }, nullptr, "", "",
         folder + "pipe.hex\n" + box + "not a regular file."},
        {"read-only file", ro,
         [&] {
             std::ofstream(ro) << old;
             ::chmod(ro.c_str(), 0444);
         },
         [] { return ::geteuid() != 0 || ordinary_user::Become(); }, ro, old, ro + "\n" + box + "Permission denied."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.make();
        const auto answer = nvtest::CallBounded([&]() -> std::string {
            if (row.inChild && !row.inChild()) return "skipped";
            PatternHost host;
            nwb::ProgramDownload download(host);
            nwb::MemoryTransfer transfer(host, download);
            nwb::UploadRequest request = range;
            request.path = row.file;
            if (row.end != 0) request.end = row.end;
            if (row.binary)
                transfer.UploadToBinaryFile(request);
            else
                transfer.UploadToHexFile(request);
            std::string boxes;
            for (const std::string& text : host.ui.BoxTexts()) boxes += text + "|";
            if (row.mostRead != 0 && host.unitsRead > row.mostRead)
                boxes += std::to_string(host.unitsRead) + " units read after the file failed|";
            return boxes;
        });
        ASSERT_TRUE(answer.has_value()) << "the upload blocked or died";
        if (*answer == "skipped") {
            std::printf("skipped: %s (no other user to run as)\n", row.name);
            continue;
        }
        EXPECT_EQ(*answer, row.message.empty() ? "" : row.message + "|");
        if (!row.checked.empty()) {
            EXPECT_EQ(ReadAll(row.checked), row.bytes);
        }
    }
    // The link is still a link, the FIFO a FIFO; no temporary is left anywhere.
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "link.hex"));
    EXPECT_TRUE(std::filesystem::is_fifo(folder + "pipe.hex"));
    EXPECT_FALSE(std::filesystem::exists(folder + "none"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dir.hex", "full.hex", "link.hex", "old.hex", "pipe.hex", "ro.hex",
                                               "target.hex"}));
}

// Memory that reads as the pattern until one address, where the read is refused.
class RefusingHost final : public FakeHost {
public:
    bool ReadTargetMemory(uint16_t* out, uint32_t address, int count, int) override {
        for (int i = 0; i < count; ++i) {
            if (address + static_cast<uint32_t>(i) == refuseAt) return false;
            out[i] = Pattern(address + static_cast<uint32_t>(i));
        }
        ++reads;
        return true;
    }
    uint32_t refuseAt = 0;
    int reads = 0;
};

// The earlier file is replaced only by a range read whole: a read refused at the first unit or
// half way, or a range whose target another command has, leaves it byte for byte and is said once.
TEST(UploadFile, ReplacesTheEarlierFileOnlyWhenEveryUnitWasRead) {
    ScratchFolder scratch("nwb-upload-read-");
    const std::string old = "earlier file\n";
    constexpr uint32_t kStart = 0x100, kEnd = 0x3FF, kWhole = 0xFFFFFFFF;
    struct Row {
        const char* name;
        bool binary;
        uint32_t refuseAt;  // kWhole: every read answered
        bool taken;         // another command has the target
    };
    const Row rows[] = {
        {"hex, refused at the first unit", false, kStart, false},
        {"hex, refused half way", false, 0x280, false},
        {"hex, refused at the last unit", false, kEnd, false},
        {"binary, refused at the first unit", true, kStart, false},
        {"binary, refused half way", true, 0x280, false},
        {"hex, another command has the target", false, kWhole, true},
        {"binary, another command has the target", true, kWhole, true},
        {"hex, whole", false, kWhole, false},
        {"binary, whole", true, kWhole, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = (scratch.path() / (row.binary ? "up.bin" : "up.hex")).string();
        std::ofstream(path, std::ios::binary) << old;
        RefusingHost host;
        host.refuseAt = row.refuseAt;
        host.halted = !row.taken;
        nwb::ProgramDownload download(host);
        nwb::MemoryTransfer transfer(host, download);
        const nwb::UploadRequest request{path, kStart, kEnd, 65};
        if (row.binary)
            transfer.UploadToBinaryFile(request);
        else
            transfer.UploadToHexFile(request);
        if (row.refuseAt == kWhole && !row.taken) {
            std::ostringstream expected;
            std::vector<uint32_t> reads;
            const nwb::UnitReader pattern = PatternReader(reads);
            ASSERT_TRUE(row.binary ? nwb::WriteBinaryUpload(expected, kStart, kEnd, false, pattern, nullptr)
                                   : nwb::WriteHexUpload(expected, kStart, kEnd, false, pattern, nullptr));
            EXPECT_EQ(ReadAll(path), expected.str());
            EXPECT_TRUE(host.ui.boxes.empty()) << testing::PrintToString(host.ui.BoxTexts());
        } else {
            EXPECT_EQ(ReadAll(path), old);
            EXPECT_EQ(host.ui.BoxTexts(), (std::vector<std::string>{path + "\n" + nwb::kUploadNotReadText}));
        }
        if (row.taken) {
            EXPECT_EQ(host.reads, 0);
        }
        // No temporary is left beside the file.
        for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "up.hex" || name == "up.bin") << name;
        }
    }
}

// Against the OrvoN simulator.
class MemoryOnSimulatorTest : public testing::Test {
protected:
    void SetUp() override {
        conntest::Configure(sim_, conntest::Sims()[0], conntest::FreePort());
        ASSERT_EQ(sim_.StartComm(), 1);
        host_.comm = &sim_;
        host_.sim = &sim_;
    }
    void TearDown() override { sim_.StopComm(); }
    std::string Temp(const std::string& name) { return ProgramTempDir() + "xfer_" + name; }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    targetconn::NrPandexComm sim_;
    FakeHost host_;
    nwb::ProgramDownload download_{host_};
    nwb::MemoryTransfer transfer_{host_, download_};
};

TEST_F(MemoryOnSimulatorTest, UploadsHexAndBinaryFilesOfTargetMemory) {
    ASSERT_TRUE(conntest::Write(sim_, 71, 0x1000, {0x11, 0x22, 0x33, 0x44, 0x55}));
    transfer_.UploadToHexFile({Temp("up.hex"), 0x1000, 0x1004, 65});
    EXPECT_EQ(ReadFile(Temp("up.hex")), ":051000001122334455EC\n:00000003FD\n:00000001FF\n");
    transfer_.UploadToBinaryFile({Temp("up.bin"), 0x1001, 0x1003, 65});
    EXPECT_EQ(ReadFile(Temp("up.bin")), "\x22\x33\x44");
    ASSERT_EQ(host_.ui.dialogs.size(), 2u);
    EXPECT_EQ(host_.ui.dialogs[0]->caption, "Upload");
    EXPECT_EQ(host_.ui.dialogs[0]->status, "Uploading " + Temp("up.hex") + "...");
    EXPECT_FALSE(host_.ui.dialogs[0]->cancelEnabled);

    // Without a debug session nothing can be read: no file, and that is said.
    host_.sessionOpen = false;
    std::filesystem::remove(Temp("none.hex"));
    transfer_.UploadToHexFile({Temp("none.hex"), 0x1000, 0x1004, 65});
    EXPECT_FALSE(std::filesystem::exists(Temp("none.hex")));
    EXPECT_EQ(host_.ui.BoxTexts(), (std::vector<std::string>{Temp("none.hex") + "\n" + nwb::kUploadNotReadText}));
}

// The simulator killed half way through an upload's reads: the earlier file stays byte for byte,
// and nothing is said here (a lost link is told by the session's report of it).
class KillingHost final : public FakeHost {
public:
    bool ReadTargetMemory(uint16_t* out, uint32_t address, int count, int spaceCode) override {
        if (++reads == killAtRead) {
            const pid_t pid = sim->SimulatorPid();
            EXPECT_EQ(::kill(pid, SIGKILL), 0);
            siginfo_t info{};
            ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
        }
        return FakeHost::ReadTargetMemory(out, address, count, spaceCode);
    }
    int reads = 0;
    int killAtRead = 0;
};

TEST_F(MemoryOnSimulatorTest, AnUploadCutByALostLinkLeavesTheEarlierFile) {
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "hex");
        if (binary) {  // a new simulator for the second run
            sim_.StopComm();
            conntest::Configure(sim_, conntest::Sims()[0], conntest::FreePort());
            ASSERT_EQ(sim_.StartComm(), 1);
        }
        const std::string path = Temp(binary ? "cut.bin" : "cut.hex");
        const std::string old = "earlier file\n";
        std::ofstream(path, std::ios::binary) << old;
        KillingHost host;
        host.comm = &sim_;
        host.sim = &sim_;
        host.killAtRead = 3;  // two reads answered, the third meets a dead simulator
        nwb::ProgramDownload download(host);
        nwb::MemoryTransfer transfer(host, download);
        // 16 units a HEX record, 256 a binary block: more than three reads either way.
        const nwb::UploadRequest request{path, 0x1000, 0x1FFF, 65};
        if (binary)
            transfer.UploadToBinaryFile(request);
        else
            transfer.UploadToHexFile(request);
        EXPECT_EQ(host.reads, 3);
        EXPECT_NE(sim_.GetLinkLoss(), targetconn::LinkLoss::kNone);
        EXPECT_EQ(ReadFile(path), old);
        EXPECT_TRUE(host.ui.boxes.empty()) << testing::PrintToString(host.ui.BoxTexts());
    }
}

// While another command has the target (a step's wait up the stack), a fill and a download
// are refused and said; the memory is as it was.
TEST_F(MemoryOnSimulatorTest, AFillOrDownloadWhileAnotherCommandHasTheTargetIsSaid) {
    ASSERT_TRUE(conntest::Write(sim_, 71, 0x2000, std::vector<uint8_t>(8, 0x11)));
    const std::string hex = Temp("refused.hex");
    std::ofstream(hex) << simtest::HexRecord(0x2000, {9, 8, 7}) << ":00000001FF\n";
    host_.halted = false;
    EXPECT_FALSE(transfer_.FillTargetMemory(0x5A, 0x2000, 0x2007, 71));
    nwb::MemoryDownloadRequest r;
    r.path = hex;
    r.windowStart = 0x2000;
    r.windowLength = 0x100;
    r.writeCode = 71;
    transfer_.DownloadFileToMemory(r);
    host_.halted = true;
    EXPECT_EQ(conntest::Read(sim_, 65, 0x2000, 8), std::vector<uint8_t>(8, 0x11));
    EXPECT_EQ(host_.ui.BoxTexts(),
              (std::vector<std::string>{nwb::kFillNotDoneText, "Error Downloading Application."}));
    EXPECT_EQ(host_.debugText, "");
}

TEST_F(MemoryOnSimulatorTest, DownloadsHexAndBinaryFilesIntoMemory) {
    const std::string hex = Temp("in.hex");
    std::ofstream(hex) << simtest::HexRecord(0x1010, {9, 8, 7}) << ":00000001FF\n";
    nwb::MemoryDownloadRequest r;
    r.path = hex;
    r.windowStart = 0x1000;
    r.windowLength = 0x100;
    r.writeCode = 71;
    sim_.Config().SetVectorAddress(0x0400);
    transfer_.DownloadFileToMemory(r);
    EXPECT_EQ(conntest::Read(sim_, 65, 0x1010, 3), (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_EQ(host_.debugText, "File Downloaded.\nChecksum:   0x0018H, Byte Count:   0003\n");
    EXPECT_EQ(sim_.Config().GetStartAddress(), 0x0400u);  // code memory: the start address is the vector
    ASSERT_EQ(host_.ui.dialogs.size(), 1u);
    EXPECT_EQ(host_.ui.dialogs[0]->caption, "Download");
    EXPECT_EQ(host_.ui.dialogs[0]->status, "Downloading " + hex + "...");
    EXPECT_EQ(host_.ui.dialogs[0]->positions.back(), 100);

    const std::string bin = Temp("in.bin");
    std::ofstream(bin, std::ios::binary) << std::string("\x01\x02\x03\x04", 4);
    r.path = bin;
    r.form = nwb::kFileFormBinary;
    r.addressText = "1080";
    host_.debugText.clear();
    transfer_.DownloadFileToMemory(r);
    EXPECT_EQ(conntest::Read(sim_, 65, 0x1080, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(host_.debugText, "File Downloaded.\nChecksum:   0x000AH, Byte Count:   0004\n");
    EXPECT_TRUE(host_.ui.boxes.empty());

    // A file that does not fit the window: the link refuses it and says why, under string 40.
    r.addressText = "10FE";
    transfer_.DownloadFileToMemory(r);
    EXPECT_EQ(host_.ui.BoxTexts(),
              (std::vector<std::string>{"Error Downloading Application.\nThe file's data at 10FEh-1101h lies outside "
                                        "the window's range 1000h-10FFh."}));
}

TEST_F(MemoryOnSimulatorTest, FillsARangeAndReportsWhatTheLinkDid) {
    ASSERT_TRUE(conntest::Write(sim_, 71, 0x2000, std::vector<uint8_t>(0x12, 0x00)));
    EXPECT_TRUE(transfer_.FillTargetMemory(0x5A, 0x2001, 0x2010, 71));
    std::vector<uint8_t> expected(0x12, 0x5A);
    expected.front() = 0;
    expected.back() = 0;
    EXPECT_EQ(conntest::Read(sim_, 65, 0x2000, 0x12), expected);
    EXPECT_EQ(host_.refreshes, 0);  // the window that asked refreshes
    ASSERT_EQ(host_.ui.dialogs.size(), 1u);
    EXPECT_EQ(host_.ui.dialogs[0]->caption, "Fill Memory");
    EXPECT_EQ(host_.ui.dialogs[0]->status, "Filling Memory...");
    // An end below the start cannot be filled: no success.
    EXPECT_FALSE(transfer_.FillTargetMemory(0x5A, 0x2010, 0x2001, 71));
    EXPECT_EQ(host_.refreshes, 0);
}

// A memory window's dump over the simulator, its fill through the transfer: the dump shows the
// filled units after the refresh, and a digit typed into it reaches the simulator's memory.
class DumpOnSimulator final : public nwb::MemoryServices, public nwb::MaskHost, public nwb::MemMaskHost {
public:
    DumpOnSimulator(FakeHost& host, targetconn::NrPandexComm& sim, nwb::MemoryTransfer& transfer)
        : host_(host), sim_(sim), transfer_(transfer) {}
    // MemoryServices
    bool ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int code) override {
        return host_.ReadTargetMemory(out, address, static_cast<int>(count), code);
    }
    bool WriteTargetMemory(const uint16_t* in, uint32_t address, uint32_t count, int code) override {
        std::vector<uint8_t> bytes(in, in + count);
        return conntest::Write(sim_, code, address, bytes);
    }
    bool FillTargetMemory(uint16_t value, uint32_t start, uint32_t end, int code) override {
        return transfer_.FillTargetMemory(value, start, end, code);
    }
    void DownloadFileToMemory(const nwb::MemoryDownloadRequest&) override {}
    void UploadToHexFile(const nwb::UploadRequest&) override {}
    void UploadToBinaryFile(const nwb::UploadRequest&) override {}
    // As the frame refreshes a shown memory window: redisplayed, then its values valid.
    void RefreshDebugWindows() override {
        mask->ReloadAndShow(valid);
        valid = true;
    }
    std::string ProjectFolder() override { return ProgramTempDir(); }
    std::string UploadExtension() override { return ".hex"; }
    bool FileExists(const std::string&) override { return false; }
    void ShowWarning(const std::string& text) override { warnings.push_back(text); }
    // MaskHost
    void Beep() override {}
    void TextReplaced() override {}
    void CharReplaced(int) override {}
    int RowsPerPage() override { return 8; }
    bool SetClipboardText(const std::string&) override { return false; }
    std::optional<std::string> ClipboardText() override { return std::nullopt; }
    // MemMaskHost: 16 byte cells a row, 8 rows
    nwb::DumpMetrics Metrics() override { return {560, 80, 10, 10}; }
    int FirstVisibleLine() override { return 0; }
    void SetFirstVisibleLine(int) override {}
    void SetScrollBar(uint32_t, uint32_t, uint32_t) override {}
    void ShowAddressInBar(uint32_t) override {}
    void SetValuesValid(bool v) override { valid = v; }
    void SetReadOnly(bool) override {}
    void Restyle() override {}
    void TargetWritten() override {}

    nwb::NrMemMask* mask = nullptr;
    bool valid = false;
    std::vector<std::string> warnings;

private:
    FakeHost& host_;
    targetconn::NrPandexComm& sim_;
    nwb::MemoryTransfer& transfer_;
};

class FillOnly final : public nwb::MemoryDialogs {
public:
    std::optional<nwb::FillRecord> RunFillDialog(const nwb::FillRecord&, uint32_t, uint32_t, int) override {
        return fill;
    }
    nwb::FillRecord fill{"A5", "2004", "200B", false, nwb::kFillValueOther};
    std::optional<nwb::DownloadRecord> RunDownloadDialog(const nwb::DownloadRecord&, int, bool) override {
        return std::nullopt;
    }
    std::optional<nwb::UploadRecord> RunUploadDialog(const nwb::UploadRecord&, uint32_t, uint32_t,
                                                     const std::string&) override {
        return std::nullopt;
    }
};

// A memory window of a byte space over the simulator, online, its fill dialog answered by
// `dialogs`; the transfer's host refreshes the debug windows as the frame does.
struct ByteDump {
    ByteDump(FakeHost& host, targetconn::NrPandexComm& sim, nwb::MemoryTransfer& transfer, uint32_t start,
             uint32_t size)
        : window(host, sim, transfer), model(window), mask(model, window, window) {
        window.mask = &mask;
        mask.SetDialogs(&dialogs);
        mask.SetRangeStart(start);
        mask.SetRangeSize(size);
        mask.SetDisplayWidth(2);
        mask.SetUnitWidth(1);
        mask.SetReadCode(65);
        mask.SetWriteCode(71);
        mask.SetOffline(false);
        mask.Refresh();
        host.onRefresh = [this] { window.RefreshDebugWindows(); };
    }
    DumpOnSimulator window;
    nwb::MaskModel model;
    nwb::NrMemMask mask;
    FillOnly dialogs;
};

TEST_F(MemoryOnSimulatorTest, AFillFromTheDumpShowsInTheDump) {
    ASSERT_TRUE(conntest::Write(sim_, 71, 0x2000, std::vector<uint8_t>(0x20, 0x11)));
    ByteDump dump(host_, sim_, transfer_, 0x2000, 0x100);
    DumpOnSimulator& window = dump.window;
    nwb::MaskModel& model = dump.model;
    nwb::NrMemMask& mask = dump.mask;
    EXPECT_EQ(model.TextUtf8().substr(0, 55), "002000  11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11");
    ASSERT_TRUE(mask.OnCommand(nwb::memcmd::kFillMemory));
    EXPECT_TRUE(window.valid);
    EXPECT_EQ(model.TextUtf8().substr(0, 55), "002000  11 11 11 11 A5 A5 A5 A5 A5 A5 A5 A5 11 11 11 11");
    // The filled units, and only they, are red: changed since the last display.
    const auto red = [&](int unit) {
        const size_t cell = static_cast<size_t>(mask.AddressWidth() + 1 + unit * 3);
        return model.Styles()[cell] == nwb::kChangedStyle && model.Styles()[cell + 1] == nwb::kChangedStyle;
    };
    for (int unit = 0; unit < 16; ++unit) EXPECT_EQ(red(unit), unit >= 4 && unit <= 11) << unit;
    // The next refresh with nothing changed marks nothing.
    window.RefreshDebugWindows();
    for (int unit = 0; unit < 16; ++unit) EXPECT_FALSE(red(unit)) << unit;
    // Typed digits are written one unit at a time.
    model.SetCaret(8);
    mask.HandleChar(U'7');
    EXPECT_EQ(conntest::Read(sim_, 65, 0x2000, 2), (std::vector<uint8_t>{0x71, 0x11}));
}

// Fill Memory with the end below the start: a box with the reason, nothing written; the same range
// the right way round fills exactly its bytes.
TEST_F(MemoryOnSimulatorTest, AFillWithItsEndBelowItsStartIsSaidAndWritesNothing) {
    ASSERT_TRUE(conntest::Write(sim_, 71, 0xF0, std::vector<uint8_t>(0x40, 0x00)));
    ByteDump dump(host_, sim_, transfer_, 0, 0x1000);
    DumpOnSimulator& window = dump.window;
    nwb::NrMemMask& mask = dump.mask;
    FillOnly& dialogs = dump.dialogs;

    dialogs.fill = nwb::FillRecord{"AA", "120", "100", false, nwb::kFillValueOther};
    ASSERT_TRUE(mask.OnCommand(nwb::memcmd::kFillMemory));
    EXPECT_EQ(window.warnings,
              std::vector<std::string>{"Address range selected not valid. The end 100 lies below the start 120."});
    EXPECT_EQ(conntest::Read(sim_, 65, 0xF0, 0x40), std::vector<uint8_t>(0x40, 0x00));
    EXPECT_TRUE(host_.ui.dialogs.empty()) << "no fill started";

    window.warnings.clear();
    dialogs.fill = nwb::FillRecord{"AA", "100", "120", false, nwb::kFillValueOther};
    ASSERT_TRUE(mask.OnCommand(nwb::memcmd::kFillMemory));
    EXPECT_TRUE(window.warnings.empty());
    std::vector<uint8_t> expected(0x40, 0x00);
    std::fill(expected.begin() + 0x10, expected.begin() + 0x31, 0xAA);
    EXPECT_EQ(conntest::Read(sim_, 65, 0xF0, 0x40), expected);
}

}  // namespace
}  // namespace xfertest
