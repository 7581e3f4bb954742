// The OTP engine: codes, totals and result texts per operation and emulator type, option bits both
// ways, serial numbers and their records; and whole operations on a scripted emulator connection
// with the fixture device database: device selection, options, the worker's DC1 progress with the
// verify phase, results and beeps, serial numbers advanced, cancel, a second start refused, a lost
// link, the adapter check, the operation rule and the update rules.
#include "common/scratch_folder.h"
#include "ide/debug/commands/otp_engine.h"
#include "ide/project/fixture.h"
#include "ide/project/mcu_database.h"
#include "ide/res/strings.h"
#include "transfer_fakes.h"

namespace xfertest {
namespace {

using nwb::OtpOp;

// Blank check keeps code 16 and the same total on types 2 and 9, while the other operations switch
// both code and total between types 1 and 2. The label depends on the operation alone.
TEST(OtpCodes, CodeTotalAndLabelPerEmulatorType) {
    struct Row {
        OtpOp op;
        int type;
        int code;
        uint32_t total;  // of a 32768-byte program memory
        const char* label;
    };
    const Row rows[] = {
        {OtpOp::Program, 2, 93, 256, "Programming OTP"},  {OtpOp::Program, 1, 17, 128, "Programming OTP"},
        {OtpOp::BlankCheck, 2, 16, 128, "Checking Blank memory"}, {OtpOp::BlankCheck, 9, 16, 128, "Checking Blank memory"},
        {OtpOp::Verify, 2, 92, 256, "Verifying memory"},  {OtpOp::Verify, 1, 18, 128, "Verifying memory"},
        {OtpOp::Examine, 2, 94, 256, "Copying memory"},   {OtpOp::Examine, 1, 19, 128, "Copying memory"},
        {OtpOp::OtpChecksum, 2, 88, 256, "Calculating OTP Check Sum"},
        {OtpOp::OtpChecksum, 1, 20, 128, "Calculating OTP Check Sum"},
        {OtpOp::RamChecksum, 2, 87, 256, "Calculating Ram Check Sum"},
        {OtpOp::RamChecksum, 1, 86, 128, "Calculating Ram Check Sum"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label + std::string(" on type ") + std::to_string(r.type));
        EXPECT_EQ(nwb::OtpCode(r.op, r.type), r.code);
        // For 32768 bytes the codes 16 to 20 and 86 give 32768 / 256 = 128 units, and the type 2
        // codes 87, 88 and 92 to 94 give twice that, 256. In the wrap case below, 0x80000100 * 2
        // leaves 0x200 in 32 bits, and 0x200 / 256 = 2.
        EXPECT_EQ(nwb::OtpTotal(r.op, r.type, 32768), r.total);
        EXPECT_EQ(nwb::res::LoadString(nwb::OtpLabelString(r.op)), r.label);
    }
    // The product is unsigned: a program length near 4 GB wraps rather than going negative.
    EXPECT_EQ(nwb::OtpTotal(OtpOp::Program, 2, 0x80000100u), 2u);
}

// Codes 16 to 20 and 86 have a text of their own. The type 2 codes 87, 88 and 92 to 94 share one
// general text, so on that type the message does not tell which operation failed.
TEST(OtpCodes, ErrorStringsOfTheCodes) {
    const std::pair<int, const char*> rows[] = {{16, "Error checking blank memory."},
                                                {17, "Error programming memory."},
                                                {18, "Error verifying memory."},
                                                {19, "Error examining memory."},
                                                {20, "Error calculating OTP check sum."},
                                                {86, "Error calculating Ram check sum."},
                                                {87, "Error during OTP operation."},
                                                {88, "Error during OTP operation."},
                                                {92, "Error during OTP operation."},
                                                {93, "Error during OTP operation."},
                                                {94, "Error during OTP operation."}};
    for (const auto& [code, text] : rows) EXPECT_EQ(nwb::res::LoadString(nwb::OtpErrorString(code)), text) << code;
}

// A nonzero status changes the text and the beep for blank check, program and verify. Examine and
// the checksum codes ignore it: code 19 with the failed status still reports its checksum with
// beep 0. Cancellation wins over a passed status and beeps 0x30.
TEST(OtpResults, TextsAndBeeps) {
    // The values all differ so that a swapped field shows in the text: 0x1234 is printed as the
    // checksum, 0x0456 as the failing address, 0x5A as the expected and 0xA5 as the actual value.
    const nwb::OTPGRALSTATUS passed{0, 0, 0x1234, 0x0456, 0x5A, 0xA5};
    const nwb::OTPGRALSTATUS failed{1, 0, 0x1234, 0x0456, 0x5A, 0xA5};
    struct Row {
        int code;
        const nwb::OTPGRALSTATUS* status;
        bool cancelled;
        const char* text;
        unsigned beep;
    };
    const Row rows[] = {
        {16, &passed, false, "OTP Blank Check: PASSED OK!!!", 0},
        {16, &failed, false, "OTP Blank Check:    FAILED!!!,      Failed at address:  0x0456", 0x30},
        {17, &passed, false, "Memory programmed,      Check Sum:  0x1234", 0},
        {93, &failed, false,
         "Memory programmed: FAILED!!!  Check Sum:  0x1234\n -Failing Address: 0x0456\n -Expected Value: 0x5A   "
         "Actual Value: 0xA5",
         0x30},
        {92, &passed, false, "Memory verified: PASSED OK!!!", 0},
        {18, &failed, false,
         "Memory verified: FAILED!!!  Check Sum:  0x1234\n -Failing Address: 0x0456\n -Expected Value: 0x5A   "
         "Actual Value: 0xA5",
         0x30},
        {19, &failed, false, "Memory copied,      Check Sum:  0x1234", 0},
        {94, &passed, false, "Memory copied,      Check Sum:  0x1234", 0},
        {20, &failed, false, "OTP Check Sum:   0x1234", 0},
        {88, &passed, false, "OTP Check Sum:   0x1234", 0},
        {86, &passed, false, "Ram Check Sum:   0x1234", 0},
        {87, &failed, false, "Ram Check Sum:   0x1234", 0},
        {17, &passed, true, "OTP Operation canceled by user", 0x30},
    };
    for (const Row& r : rows) {
        std::string text;
        EXPECT_EQ(nwb::FormatOtpResult(*r.status, r.code, r.cancelled, text), r.beep) << r.code;
        EXPECT_EQ(text, r.text) << r.code;
    }
}

// In the first row mask 0x00A6 has bits 1, 2, 5 and 7. Word 0b1011 sets the first, second and
// fourth of them, giving 0x02 + 0x04 + 0x80 = 0x86. In the byte form with "351", mask bits 0 and 1
// take digits 1 and 5, hence device bits 0 and 4, which is 0x11.
TEST(OtpOptions, EncodedBothWays) {
    struct Row {
        const char* name;
        nwb::OtpOptionLayout layout;
        int word;
        uint16_t encoded;
    };
    const Row rows[] = {
        // Extended: the word's bits fill the mask's bits from the bottom.
        {"extended", {0x00A6, "", true, 2}, 0b1011, 0x0086},
        {"extended, all mask bits", {0xFFFF, "", true, 2}, 0xBEEF, 0xBEEF},
        // Byte form: mask bit i takes the digit i places from the string's right end; the digit d
        // names device bit d - 1.
        {"byte form", {0x0007, "351", false, 1}, 0b011, 0x0011},
        {"byte form, all set", {0x0007, "351", false, 1}, 0b111, 0x0015},
        // Mask bits past the string's length are not used.
        {"byte form, short string", {0x0009, "21", false, 1}, 0b11, 0x0001},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(nwb::EncodeOtpOptions(r.word, r.layout), r.encoded);
        // Counts the mask bits that can carry an option, because decoding cannot bring back word
        // bits that had no place to go. For mask 0x0009 with "21", bit 3 lies past the two digits,
        // so one bit is used and 0b11 comes back as 0b01.
        int used = 0;
        for (int i = 0; i < 16 && (r.layout.extended || i < static_cast<int>(r.layout.positions.size())); ++i)
            used += (r.layout.mask >> i) & 1;
        EXPECT_EQ(nwb::DecodeOtpOptions(r.encoded, r.layout), r.word & ((1 << used) - 1));
    }
    // Every word of a layout comes back from its encoding.
    const nwb::OtpOptionLayout layout{0x00B5, "81726354", false, 1};
    // Mask 0x00B5 has five bits set, so the 32 words below cover the layout completely. The eight
    // digits are distinct, which keeps two options from landing on the same device bit and makes
    // the round trip possible.
    for (int word = 0; word < 32; ++word) EXPECT_EQ(nwb::DecodeOtpOptions(nwb::EncodeOtpOptions(word, layout), layout), word);
}

// Method 1 multiplies by 1909 and adds 221571, method 2 adds one, and both cut the result to the
// size in bytes. The cut value is what feeds the next step: 0x68F8 * 1909 + 221571 = 51520219,
// whose low 16 bits are 0x22DB.
TEST(SerialNumbers, NextNumberPerMethodAndSize) {
    struct Row {
        int method, size;
        uint32_t from, next;
    };
    const Row rows[] = {
        {1, 2, 1, 0x68F8},               // 1 x 1909 + 221571 = 223480, low 16 bits
        {1, 4, 1, 223480},               // the whole 32-bit result
        {1, 2, 0x68F8, 0x22DB},          // the next one from the masked value
        {1, 1, 0xAB, 0xAA},
        {1, 3, 1, 223480},               // fits 24 bits
        {1, 4, 0xFFFFFFFF, 219662},      // 32-bit wrap
        {2, 1, 0xFF, 0x00},
        {2, 2, 0x1234, 0x1235},
        {2, 3, 0xFFFFFF, 0},
        {2, 4, 0xFFFFFFFF, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(nwb::NextSerialNumber(r.method, r.size, r.from), r.next) << r.method << "/" << r.size << " from " << r.from;
}

// The number is written high byte first after being cut to its size. Type 1 puts one byte in a
// unit; type 9 puts two, so an odd size fills half a unit and the other half has to be read from
// memory first.
TEST(SerialNumbers, RecordsPerEmulatorTypeAndSize) {
    struct Row {
        int type, size;
        uint32_t number;
        std::vector<uint16_t> units;
        std::vector<uint32_t> reads;
    };
    const Row rows[] = {
        {1, 1, 0x12345678, {0x78}, {}},
        {1, 3, 0x00123456, {0x12, 0x34, 0x56}, {}},
        {1, 4, 0x12345678, {0x12, 0x34, 0x56, 0x78}, {}},
        {9, 1, 0xAB, {0xAB44}, {0x100}},                // keeps the low byte of the unit there
        {9, 2, 0x1234ABCD, {0xABCD}, {}},
        {9, 3, 0x00123456, {0x1234, 0x5677}, {0x101}},  // the unit after the address keeps its low byte
        {9, 4, 0x12345678, {0x1234, 0x5678}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.type) + "/" + std::to_string(r.size));
        std::vector<uint32_t> reads;
        // Returns a different value for the start address than for other addresses, so the
        // preserved low byte shows which unit was read: 0x44 from 0x100, 0x77 from 0x101. The
        // recorded addresses also prove that even sizes cause no read.
        const auto readUnit = [&reads](uint32_t address) {
            reads.push_back(address);
            return static_cast<uint16_t>(address == 0x100 ? 0x3344 : 0x8877);
        };
        const targetconn::MEMSTR record = nwb::SerialNumberRecord(r.type, r.size, 0x100, r.number, readUnit);
        EXPECT_EQ(record.address, 0x100u);
        EXPECT_EQ(std::vector<uint16_t>(record.data, record.data + record.count), r.units);
        EXPECT_EQ(reads, r.reads);
    }
}

TEST(OtpSettings, DefaultsAndTheProjectsRecordBothWays) {
    // In a fresh record -1 stands for a value not yet known, such as the device id, the checksums,
    // the address and the serial number. The size starts at 1, which is already a usable byte
    // count.
    const nwb::OtpFrameSettings fresh;
    EXPECT_EQ(fresh.deviceId, -1);
    EXPECT_EQ(fresh.deviceChecked, -1);
    EXPECT_EQ(fresh.device.programmedChecksum, -1);
    EXPECT_EQ(fresh.device.examinedChecksum, -1);
    EXPECT_EQ(fresh.size, 1);
    EXPECT_EQ(fresh.address, -1);
    EXPECT_EQ(fresh.serialNumber, -1);
    EXPECT_EQ(fresh.spare, 25);

    nwb::OTPSETTINGS project;
    project.device = "A1";
    project.topmark = "TM2";
    project.type = 3;
    project.options = 0x15;
    project.method = 2;
    project.size = 3;
    project.address = 0x7F00;
    project.serialNumber = 0xFFFFFFFF;  // not set
    project.rep = 1;
    nwb::OtpFrameSettings frame;
    frame.LoadFrom(project);
    EXPECT_EQ(frame.device.device, "A1");
    EXPECT_EQ(frame.device.topmark, "TM2");
    EXPECT_EQ(frame.options, 0x15);
    // The project holds the number unsigned and the frame uses -1 for unset, so 0xFFFFFFFF has to
    // arrive here as -1 and not as a large positive number.
    EXPECT_EQ(frame.serialNumber, -1);
    EXPECT_EQ(frame.deviceId, -1);  // the id is found again, not stored
    // Changing the number between load and store shows that the store takes the frame's current
    // value, while the untouched fields come back as they were loaded.
    frame.serialNumber = 77;
    nwb::OTPSETTINGS back;
    frame.StoreInto(back);
    EXPECT_EQ(back.device, "A1");
    EXPECT_EQ(back.topmark, "TM2");
    EXPECT_EQ(back.type, 3);
    EXPECT_EQ(back.method, 2);
    EXPECT_EQ(back.size, 3);
    EXPECT_EQ(back.address, 0x7F00u);
    EXPECT_EQ(back.serialNumber, 77u);
    EXPECT_EQ(back.rep, 1);
}

// A sheet that names the device and topmark and records what the engine shows on it.
class FakeSheet : public nwb::OtpSheet {
public:
    // Reads a public member, so a test can switch device or topmark between operations without
    // making a new sheet.
    std::string SelectedDevice() override { return device; }
    std::string SelectedTopmark() override { return topmark; }
    void StorePages() override { ++stores; }
    void ShowSerialNumber(uint32_t number) override { serials.push_back(number); }
    void SetProgrammedChecksum(int checksum) override { programmed = checksum; }
    void SetExaminedChecksum(int checksum) override { examined = checksum; }
    std::string device = "A1";
    std::string topmark = "TM1";  // device 11, extended options, mask 5
    int stores = 0;
    std::vector<uint32_t> serials;
    // Starts at -1, a value no test reports as a checksum, so 0x1234 here later proves that the
    // engine called the setter.
    int programmed = -1;
    int examined = -1;
};

// Joins a real engine and a real device database to a fake host, sheet and connection. Tests
// script the connection, start an operation, wait for the worker and then read what the fakes
// recorded.
class OtpEngineTest : public testing::Test {
protected:
    OtpEngineTest() : scratch_("otpengine"), database_(ui_) {
        const std::string path = (scratch_.path() / "fixture.nvd").string();
        nwbtest::BuildDatabase(path, nwbtest::ReadText(NV_DEVICEDB_FIXTURE_SQL));
        database_.SetPath(path);
        database_.Init();
        host_.comm = &comm_;
        // The same scripted connection serves as link and as emulator, so the commands of both
        // roles land in one list and their order can be compared.
        host_.emulator = &comm_;
        host_.database = &database_;
        host_.targetChip = "A1";
        host_.family = "Alpha";
        // With the type 1 codes, 0x1000 / 256 = 16 units, the total that the scripted progress
        // counts in the tests are measured against.
        host_.chip.ProgLength = 0x1000;
        comm_.otpStatus.checksum = 0x1234;
        // Takes out the pause so that the many runs here do not add waiting time.
        engine_.SetFinishPause(std::chrono::milliseconds(0));
        engine_.SetSheet(&sheet_);
    }
    // Runs an operation and waits for its report.
    void RunAndWait(void (nwb::OtpEngine::*operation)()) {
        (engine_.*operation)();
        // An operation returns while its worker may still be running. The recorded texts, beeps
        // and progress are complete only after this wait, so expectations must come after it.
        engine_.WaitForWorker();
    }
    // The codes sent, started ones marked negative.
    std::vector<int> Sent() {
        std::vector<int> codes;
        // The sign keeps a started operation apart from a plain command with the same code: -17 is
        // a started programming run, 14 a plain device selection.
        for (const auto& s : comm_.sent) codes.push_back(s.form == Sent::Started ? -s.code : s.code);
        return codes;
    }

    // Declaration order matters. The database is built with ui_ and its file lies in the scratch
    // folder, so both come first; the engine refers to the host and comes last, so it is destroyed
    // while the host, sheet and connection still exist.
    ScratchFolder scratch_;
    nwbtest::RecordingUi ui_;
    nwb::NrMcuDatabase database_;
    ScriptedComm comm_;
    FakeHost host_;
    FakeSheet sheet_;
    nwb::OtpEngine engine_{host_};
};

TEST_F(OtpEngineTest, ProgramSelectsWritesOptionsAndFollowsBothPhases) {
    engine_.Settings().options = 0b11;
    // Total 16 units; the count passes it on the third event, the verify phase restarts from 2.
    comm_.dc1Script = {6, 6, 6, 6, 6, 2};
    RunAndWait(&nwb::OtpEngine::OnOtpProgram);
    // The device check selects the device, and so does the options write.
    EXPECT_EQ(Sent(), (std::vector<int>{14, 14, 116, -17}));
    EXPECT_EQ(comm_.deviceId, 11);
    // The option word 0b11 fills the two bits of mask 5, bits 0 and 2, which gives 1 + 4 = 5.
    EXPECT_EQ(comm_.optionsExtended, 0x05);
    EXPECT_EQ(engine_.Settings().deviceChecked, 1);
    EXPECT_EQ(engine_.Settings().device.device, "A1");
    EXPECT_EQ(engine_.Settings().device.topmark, "TM1");
    EXPECT_EQ(sheet_.stores, 1);
    EXPECT_EQ(host_.ui.statusCaption, "Programming OTP:   ");
    EXPECT_EQ(host_.ui.statusRange, 16);
    // The sums run 6, 12, 18. As 18 passes 16, the 2 units left over open the verify phase, which
    // goes on to 8, 14 and 16. The last 16 is set when the run ends.
    EXPECT_EQ(host_.ui.statusProgress, (std::vector<int>{6, 12, 18, 2, 8, 14, 16, 16}));
    EXPECT_EQ(host_.otpText, "Programming OTP...\nVerifying memory...\nMemory programmed,      Check Sum:  0x1234\n");
    EXPECT_EQ(host_.ui.statusTexts,
              (std::vector<std::string>{"Verifying memory:   ", "Memory programmed,      Check Sum:  0x1234"}));
    EXPECT_EQ(host_.ui.beeps, (std::vector<unsigned>{0}));
    EXPECT_EQ(host_.ui.statusEnds, 1);
    EXPECT_EQ(sheet_.programmed, 0x1234);
    // The host is taken offline for the run and brought back after it. A missing second entry
    // would mean that the host was left offline.
    EXPECT_EQ(host_.offline, (std::vector<bool>{true, false}));
    EXPECT_EQ(host_.otpRunning, (std::vector<bool>{true, false}));
    EXPECT_FALSE(engine_.IsWorkerRunning());
    EXPECT_TRUE(host_.ui.boxes.empty());
}

TEST_F(OtpEngineTest, ProgramThatNeverReachesTheTotalStillShowsTheVerifyPhase) {
    comm_.dc1Script = {4, 4};
    RunAndWait(&nwb::OtpEngine::OnOtpProgram);
    // The count stops at 8 of 16, so the phase change cannot come from the progress. The end of
    // the run supplies it: the verify line is still printed and the progress jumps to the total.
    EXPECT_EQ(host_.ui.statusProgress, (std::vector<int>{4, 8, 16, 16}));
    EXPECT_EQ(host_.otpText, "Programming OTP...\nVerifying memory...\nMemory programmed,      Check Sum:  0x1234\n");
}

// The number in the settings is the next one to write. Programming stores it in memory before code
// 17 starts, and the run's end replaces it with its successor.
TEST_F(OtpEngineTest, SerialNumberIsWrittenBeforeProgrammingAndAdvancedAfter) {
    auto& s = engine_.Settings();
    s.method = nwb::kSerialPseudorandom;
    s.size = 2;
    s.address = 0x40;
    s.serialNumber = 1;
    // Type 1 holds one byte in a unit, so the two-byte number 1 becomes the units 0x00 and 0x01 in
    // the record checked below.
    comm_.Config().SetEmulatorType(1);
    comm_.otpStatus.status = 1;  // even a failed run advances the number
    RunAndWait(&nwb::OtpEngine::OnOtpProgram);
    // Code 71 has to stand before -17: a record written after the start would come too late to be
    // programmed with the rest.
    EXPECT_EQ(Sent(), (std::vector<int>{14, 14, 116, 71, -17}));
    ASSERT_FALSE(comm_.written.empty());
    const targetconn::MEMSTR& record = comm_.written.back();
    EXPECT_EQ(record.address, 0x40u);
    EXPECT_EQ(std::vector<uint16_t>(record.data, record.data + record.count), (std::vector<uint16_t>{0x00, 0x01}));
    EXPECT_EQ(s.serialNumber, 0x68F8);
    EXPECT_EQ(sheet_.serials, (std::vector<uint32_t>{0x68F8}));
    EXPECT_EQ(host_.ui.beeps, (std::vector<unsigned>{0x30}));

    // Other operations leave the number alone.
    RunAndWait(&nwb::OtpEngine::OnOtpVerify);
    EXPECT_EQ(s.serialNumber, 0x68F8);
}

TEST_F(OtpEngineTest, WideTypeUsesItsOwnCodesAndTotals) {
    comm_.Config().SetEmulatorType(2);
    host_.chip.ProgLength = 32768;
    // One event of 300 units overshoots the total of 32768 * 2 / 256 = 256. Code 93 has no second
    // phase to carry the excess into, so the progress is held at 256.
    comm_.dc1Script = {300};
    RunAndWait(&nwb::OtpEngine::OnOtpProgram);
    EXPECT_EQ(Sent(), (std::vector<int>{14, 14, 116, -93}));
    EXPECT_EQ(host_.ui.statusRange, 128);
    EXPECT_EQ(host_.ui.statusProgress, (std::vector<int>{256, 256}));  // held at the total, no verify phase
    EXPECT_EQ(host_.otpText.find("Verifying"), std::string::npos);
}

// The rows run one after another on the same engine, so the recorded commands, text and beeps are
// cleared before each. The checksums on the sheet are not cleared and are checked after the loop.
TEST_F(OtpEngineTest, ResultsOfTheOtherOperations) {
    struct Row {
        void (nwb::OtpEngine::*operation)();
        uint8_t status;
        int code;
        std::string lines;
        unsigned beep;
    };
    const Row rows[] = {
        {&nwb::OtpEngine::OnOtpBlankCheck, 1, 16,
         "Checking Blank memory...\nOTP Blank Check:    FAILED!!!,      Failed at address:  0x0123\n", 0x30},
        {&nwb::OtpEngine::OnOtpVerify, 0, 18, "Verifying memory...\nMemory verified: PASSED OK!!!\n", 0},
        {&nwb::OtpEngine::OnOtpExamine, 0, 19, "Copying memory...\nMemory copied,      Check Sum:  0x1234\n", 0},
        {&nwb::OtpEngine::OtpChecksum, 0, 20, "Calculating OTP Check Sum...\nOTP Check Sum:   0x1234\n", 0},
        {&nwb::OtpEngine::RamChecksum, 0, 86, "Calculating Ram Check Sum...\nRam Check Sum:   0x1234\n", 0},
    };
    comm_.otpStatus.address = 0x0123;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        comm_.sent.clear();
        host_.otpText.clear();
        host_.ui.beeps.clear();
        comm_.otpStatus.status = r.status;
        comm_.dc1Script = {8};
        RunAndWait(r.operation);
        // Compares the last command alone, since a device selection may come before it, depending
        // on whether an earlier row has already checked the device.
        EXPECT_EQ(comm_.sent.back(), (xfertest::Sent{r.code, Sent::Started, 0}));
        EXPECT_EQ(host_.otpText, r.lines);
        EXPECT_EQ(host_.ui.beeps, (std::vector<unsigned>{r.beep}));
    }
    EXPECT_EQ(sheet_.examined, 0x1234);
    // One refresh over five runs: reading the chip's contents into memory calls for it, while
    // checks and checksums leave the displayed memory as it was.
    EXPECT_EQ(host_.memoryRefreshes, 1);
    EXPECT_EQ(sheet_.programmed, 0x1234);  // from the verify run
}

TEST_F(OtpEngineTest, CancelEndsTheRunWithItsReport) {
    // Keeps the operation from finishing by itself, so the worker is sure to be running during the
    // checks that follow and the cancel is what ends it.
    comm_.stayBusy = true;
    engine_.OnOtpVerify();
    EXPECT_TRUE(engine_.IsWorkerRunning());
    EXPECT_TRUE(engine_.CanCancel());
    EXPECT_FALSE(engine_.IsOtpOperationAllowed());
    engine_.OnCancelOtp();
    engine_.WaitForWorker();
    EXPECT_EQ(host_.otpText, "Verifying memory...\nOTP Operation canceled by user\n");
    EXPECT_EQ(host_.ui.beeps, (std::vector<unsigned>{0x30}));
    // A finished run ends by setting the progress to its total, here 16. A cancelled one must not,
    // or the bar would show a completed operation. The list may be empty because the cancel can
    // come before any progress.
    EXPECT_TRUE(host_.ui.statusProgress.empty() ||
                host_.ui.statusProgress.back() != static_cast<int>(nwb::OtpTotal(OtpOp::Verify, 1, 0x1000)));
    EXPECT_FALSE(engine_.CanCancel());
}

// The refused start has a side effect: it also asks the running worker to stop. That is why the
// wait below ends although the emulator stays busy and no cancel was requested.
TEST_F(OtpEngineTest, ASecondStartIsRefusedAndCancelsTheRunningOne) {
    comm_.stayBusy = true;
    engine_.OnOtpBlankCheck();
    ASSERT_TRUE(engine_.IsWorkerRunning());
    engine_.StartOtpWorker(18, 16);
    ASSERT_EQ(host_.ui.boxes.size(), 1u);
    EXPECT_EQ(host_.ui.boxes[0].text, "Error accessing OTP module");
    engine_.WaitForWorker();
    EXPECT_EQ(host_.otpText, "Checking Blank memory...\nOTP Operation canceled by user\n");
    // Looks for code 18 in the started form to show that the refused operation was never sent.
    EXPECT_EQ(std::count(comm_.sent.begin(), comm_.sent.end(), xfertest::Sent{18, Sent::Started, 0}), 0);
    // The closing frame's request cancels too and always agrees.
    EXPECT_TRUE(engine_.RequestOtpCancel());
}

// Type 1 programs with code 17, which has its own error text, and type 2 with code 93, which uses
// the general one. The text goes both to an error box and to the output, with beep 0x30.
TEST_F(OtpEngineTest, ALostLinkReportsTheOperationsErrorString) {
    struct Row {
        int type;
        const char* text;
        const char* phases;  // only code 17 has a verify phase
    };
    for (const Row& r : {Row{1, "Error programming memory.", "Programming OTP...\nVerifying memory...\n"},
                         Row{2, "Error during OTP operation.", "Programming OTP...\n"}}) {
        SCOPED_TRACE(r.type);
        host_.ui.boxes.clear();
        host_.otpText.clear();
        host_.ui.beeps.clear();
        // The previous row leaves the link down, and the commands before the worker's start need
        // it.
        comm_.linkUp = true;
        comm_.Config().SetEmulatorType(r.type);
        comm_.dc1Script = {1};
        engine_.OnOtpProgram();
        // The link drops after the start, so the loss is met by the worker and not by the device
        // selection.
        comm_.linkUp = false;
        engine_.WaitForWorker();
        ASSERT_EQ(host_.ui.boxes.size(), 1u);
        EXPECT_EQ(host_.ui.boxes[0].text, r.text);
        EXPECT_EQ(host_.ui.boxes[0].icon, nwb::MsgIcon::Error);
        EXPECT_EQ(host_.otpText, std::string(r.phases) + r.text + "\n");
        EXPECT_EQ(host_.ui.beeps, (std::vector<unsigned>{0x30}));
    }
}

// The checks run in order: the database lookup, the select command, then the adapter status. A
// failure at one keeps the later steps and the operation itself from being sent.
TEST_F(OtpEngineTest, DeviceAndAdapterChecksStopAnOperation) {
    // A device/topmark pair the database does not know: nothing is started.
    sheet_.topmark = "TM9";
    engine_.OnOtpBlankCheck();
    EXPECT_TRUE(comm_.sent.empty());
    EXPECT_FALSE(engine_.IsWorkerRunning());
    EXPECT_EQ(engine_.Settings().deviceId, -1);

    // An ICSP emulator whose adapter reports a fault.
    sheet_.topmark = "TM1";
    host_.chip.ICSPSupport = 1;
    // With ICSP support set, a nonzero status after the selection is taken as an adapter fault.
    // The device then stays unchecked, so a later attempt selects it again.
    comm_.otpStatus.status = 3;
    engine_.OnOtpBlankCheck();
    EXPECT_EQ(comm_.Codes(), (std::vector<int>{14}));
    EXPECT_EQ(host_.ui.BoxTexts(), (std::vector<std::string>{"Adapter is incorrect or not connected!!!"}));
    EXPECT_EQ(engine_.Settings().deviceChecked, -1);

    // A failed select command: the error box of 37, nothing started.
    host_.ui.boxes.clear();
    comm_.sent.clear();
    // Clears the adapter fault, so that the failed select command is what stops this attempt.
    comm_.otpStatus.status = 0;
    comm_.results[14] = 0;
    engine_.OnOtpBlankCheck();
    EXPECT_EQ(comm_.Codes(), (std::vector<int>{14}));
    EXPECT_EQ(host_.ui.BoxTexts(), (std::vector<std::string>{"Error Sending Command."}));
    EXPECT_FALSE(engine_.IsWorkerRunning());
}

TEST_F(OtpEngineTest, ByteFormOptionsAndReadingThemBack) {
    sheet_.topmark = "TM2";  // device 12: byte form
    engine_.Settings().options = 1;
    comm_.dc1Script = {16};
    RunAndWait(&nwb::OtpEngine::OnOtpProgram);
    // The byte-form device gets its options through code 89, where the extended device of the
    // earlier tests uses 116.
    EXPECT_EQ(Sent(), (std::vector<int>{14, 14, 89, -17}));
    EXPECT_EQ(comm_.deviceId, 12);

    // Extended device 11, mask 5: value bit 2 is the word's second option.
    sheet_.topmark = "TM1";
    // The programming run marked device 12 as checked. Resetting the mark makes the next read
    // select device 11 first, seen as code 14 before 118.
    engine_.Settings().deviceChecked = -1;
    comm_.sent.clear();
    comm_.emulatorOptionsExtended = 0x0004;
    engine_.ReadOtpOptionsFromEmulator();
    EXPECT_EQ(Sent(), (std::vector<int>{14, 118}));
    EXPECT_EQ(engine_.Settings().options, 0b10);
    EXPECT_EQ(comm_.extendedOptionBytes, 1);
    comm_.sent.clear();
    comm_.emulatorOptionsExtended = 0x0005;
    engine_.ReadOtpOptionsFromDevice();
    // The device is still marked as checked from the read before, so no second 14 is sent. Reading
    // from the device uses 117, reading from the emulator 118.
    EXPECT_EQ(Sent(), (std::vector<int>{117}));
    EXPECT_EQ(engine_.Settings().options, 0b11);
}

// An open session that is not halted blocks all four commands. Program answers with a message of
// its own, the other three share one.
TEST_F(OtpEngineTest, OperationRuleMessagesAndUpdateRules) {
    host_.sessionOpen = true;
    host_.halted = false;
    engine_.OtpBlankCheckIfAllowed();
    engine_.OtpVerifyIfAllowed();
    engine_.OtpExamineIfAllowed();
    engine_.OtpProgramIfReady();
    EXPECT_EQ(host_.ui.BoxTexts(),
              (std::vector<std::string>{"Emulator running!  Please stop running before device communication.",
                                        "Emulator running!  Please stop running before device communication.",
                                        "Emulator running!  Please stop running before device communication.",
                                        "Emulator Not Ready!"}));
    EXPECT_TRUE(comm_.sent.empty());

    struct Row {
        const char* name;
        bool project, connected, session, halted, sheet;
        // Programming depends on the sheet and on no session running, so it stays enabled without
        // a project or a connection. The other two also need both of these.
        bool operation, program, sheetCommand;
    };
    const Row rows[] = {
        {"ready", true, true, false, false, true, true, true, true},
        {"session stopped", true, true, true, true, true, true, true, true},
        {"session running", true, true, true, false, true, false, false, false},
        {"no sheet", true, true, false, false, false, false, false, false},
        {"disconnected", true, false, false, false, true, false, true, false},
        {"no project", false, true, false, false, true, false, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        host_.projectOpen = r.project;
        host_.connected = r.connected;
        host_.sessionOpen = r.session;
        host_.halted = r.halted;
        engine_.SetSheet(r.sheet ? &sheet_ : nullptr);
        EXPECT_EQ(engine_.IsOtpOperationAllowed(), r.operation);
        EXPECT_EQ(engine_.CanProgram(), r.program);
        EXPECT_EQ(engine_.CanSheetCommand(), r.sheetCommand);
        EXPECT_EQ(engine_.OptionsMenuText(), r.sheet ? "!Close &OTP" : "&OTP...");
        // Attaching a sheet raises the result by one for either argument: from -1 to 0 for true
        // and from 0 to 1 for false.
        EXPECT_EQ(engine_.GetOtpMenuState(true), r.sheet ? 0 : -1);
        EXPECT_EQ(engine_.GetOtpMenuState(false), r.sheet ? 1 : 0);
    }
}

// Options need OTP support plus one of debug mode, an ICSP-only chip or project type 2. Program
// memory needs OTP support and a project type other than 1.
TEST_F(OtpEngineTest, OptionsAndDownloadCommandsFollowTheEmulator) {
    struct Row {
        const char* name;
        int otpSupport, icspOnly, projectType, emulatorType, chipMenu;
        bool debugMode;
        bool options, programMemory, cgrom;
    };
    const Row rows[] = {
        {"debug mode", 1, 0, 0, 1, 0x80, true, true, true, true},
        {"ICSP-only", 1, 1, 0, 9, 0x80, false, true, true, false},
        {"OTP-only project", 1, 0, 2, 1, 0x00, false, true, true, false},
        {"none of the three", 1, 0, 0, 1, 0x80, false, false, true, true},
        {"no OTP support", 0, 1, 2, 1, 0x80, true, false, false, false},
        {"library", 1, 0, 1, 1, 0x80, true, true, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        host_.chip.OTPSupport = r.otpSupport;
        host_.chip.ICSPOnly = r.icspOnly;
        host_.chip.ChipMenuId = r.chipMenu;
        host_.projectType = r.projectType;
        comm_.Config().SetEmulatorType(r.emulatorType);
        EXPECT_EQ(engine_.CanOpenOptions(r.debugMode), r.options);
        EXPECT_EQ(engine_.CanDownloadProgramMemory(), r.programMemory);
        // This is stricter than program memory. The ICSP-only row on type 9 and the row with chip
        // menu 0x00 allow the program download but refuse this one.
        EXPECT_EQ(engine_.CanDownloadCgromMemory(), r.cgrom);
    }
}

// Answering No keeps B7, and the question comes again on the next call. Answering Yes takes over
// the target A1, after which the names agree and no further box appears.
TEST_F(OtpEngineTest, DeviceDiffersFromTheProjectTarget) {
    engine_.Settings().device.device = "B7";
    engine_.Settings().deviceId = 12;
    host_.ui.answer = nwb::MsgAnswer::No;
    nwb::OTPDEVICE out;
    engine_.GetOtpDevice(out);
    EXPECT_EQ(out.device, "B7");
    host_.ui.answer = nwb::MsgAnswer::Yes;
    engine_.GetOtpDevice(out);
    EXPECT_EQ(out.device, "A1");
    // Id 12 belonged to the replaced device. Dropping it forces a new lookup, as keeping it would
    // pair the new name with the old id.
    EXPECT_EQ(engine_.Settings().deviceId, -1);
    EXPECT_EQ(host_.ui.boxes[0].text,
              "Device set for OTP (B7) differs from project target.\nDo you want to replace it with current target (A1) ?");
    EXPECT_EQ(host_.ui.boxes.size(), 2u);
    engine_.GetOtpDevice(out);  // same as the target, case aside: no question
    engine_.Settings().device.device = "a1";
    engine_.GetOtpDevice(out);
    EXPECT_EQ(host_.ui.boxes.size(), 2u);
}

}  // namespace
}  // namespace xfertest
