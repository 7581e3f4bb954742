/*
 * Feeds Intel HEX text to the loader through a real file and compares the result code, the bytes
 * delivered and the exact console output. The loader hands over one address and byte at a time
 * through a callback, so records ahead of a bad one have already taken effect when the load fails.
 * The expected messages are compared character by character, spelling and padding included.
 */
#include "sim/common/intel_hex.h"

#include <gtest/gtest.h>

#include <map>

#include "sim_runner.h"

namespace simtest {
namespace {

struct HexCase {
  const char* name;
  std::string file;
  sim::HexLoadResult result;
  // Keyed by full address, so a gap between records shows up as missing keys rather than as zeros.
  std::map<uint32_t, uint8_t> written;
  std::string err;
};

TEST(IntelHexLoader, RecordsChecksumsAndEnds) {
  ScratchFolder folder("orvonsim-hex");
  const std::string end = ":00000001FF\n";
  // A checksum makes the record's bytes sum to zero modulo 256: 01+00+30+00+05 is 36h, which needs
  // CAh, so the CBh in the bad record is one too high. A type 4 record supplies the upper 16
  // address bits: 0001h followed by offset 2000h gives 012000h.
  const std::vector<HexCase> cases = {
      {"only the end record", end, sim::HexLoadResult::Loaded, {}, ""},
      {"data records", HexRecord(0x0100, {0x11, 0x22}) + HexRecord(0xFFFF, {0x33}) + end, sim::HexLoadResult::Loaded,
       {{0x0100, 0x11}, {0x0101, 0x22}, {0xFFFF, 0x33}}, ""},
      {"extended linear address", HexRecord(0, {0x00, 0x01}, 4) + HexRecord(0x2000, {0xAB}) + end,
       sim::HexLoadResult::Loaded, {{0x012000, 0xAB}}, "linear address 0x   1\n"},
      {"start record with data is read and ignored", HexRecord(0, {1, 2, 3, 4}, 3) + end, sim::HexLoadResult::Loaded,
       {}, ""},
      {"start record as the tools write it", ":00010003FC\n" + HexRecord(0x10, {0x5A}) + end,
       sim::HexLoadResult::Loaded, {{0x10, 0x5A}}, ""},
      {"lower-case digits", ":02001000abcd76\n" + end, sim::HexLoadResult::Loaded, {{0x10, 0xAB}, {0x11, 0xCD}}, ""},
      {"CR LF line ends", ":02001000ABCD76\r\n:00000001FF\r\n", sim::HexLoadResult::Loaded, {{0x10, 0xAB}, {0x11, 0xCD}},
       ""},
      {"bad checksum keeps the records before it", HexRecord(0x20, {0x01}) + ":0100300005CB\n" + end,
       sim::HexLoadResult::Failed, {{0x20, 0x01}},
       "IntelHexLoader: Record checksum incorrect\nIntelHexLoader: Error reading record. Aborting\n"},
      {"unsupported record type", ":00000005FB\n" + end, sim::HexLoadResult::Failed, {},
       "IntelHexLoader: Unsupported recordtype 05\nIntelHexLoader: Error reading record. Aborting\n"},
      {"a record not starting with a colon", "00000001FF\n", sim::HexLoadResult::Failed, {},
       "IntelHexLoader: Unexpecte byte 0 at start of record\n"},
      {"a blank line before the end", HexRecord(0x40, {0x07}) + "\n" + end, sim::HexLoadResult::Failed, {{0x40, 0x07}},
       "IntelHexLoader: Unexpecte byte \n at start of record\n"},
      {"no end record", HexRecord(0x50, {0x08}), sim::HexLoadResult::Failed, {{0x50, 0x08}},
       std::string("IntelHexLoader: Unexpecte byte ") + static_cast<char>(EOF) + " at start of record\n"},
      {"an address beyond the memory space", HexRecord(0, {0x01, 0x00}, 4) + HexRecord(0x0000, {0x01}) + end,
       sim::HexLoadResult::Fatal, {}, "linear address 0x 100\n"},
  };
  for (const HexCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("case.hex", c.file);
    std::map<uint32_t, uint8_t> written;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    auto loader = sim::IntelHexLoader::Create("case.hex");
    ASSERT_TRUE(loader);
    const sim::HexLoadResult result = loader->Load([&](uint32_t a, uint8_t b) {
      // Refusing an address is what turns a load into Fatal. The last case sets the upper half to
      // 0100h, so its byte lands at 1000000h, one past the 24-bit space, and is never stored.
      if (a > 0xFFFFFF) return false;
      written[a] = b;
      return true;
    });
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(err, c.err);
    // Fatal is the one outcome that writes to stdout; ordinary record errors go to stderr.
    EXPECT_EQ(out, c.result == sim::HexLoadResult::Fatal ? "\n FATAL ERROR......\n Could not load the file" : "");
  }
  ::testing::internal::CaptureStderr();
  // A missing file gives an empty loader, not a failed Load, and the message speaks of the file
  // type.
  EXPECT_FALSE(sim::IntelHexLoader::Create("no-such-file.hex"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\nLoader: Unsupported file type\n");
}

}  // namespace
}  // namespace simtest
