// Load images: Intel hex records read whole or not at all, runs ordered and joined, padding,
// the window test, and the packed download request.
#include <gtest/gtest.h>

#include "common/sim_runner.h"
#include "ide/debug/connection/comm.h"
#include "ide/debug/connection/load_image.h"

namespace conntest {
namespace {

using targetconn::Image;
using targetconn::Segment;
using Bytes = std::vector<uint8_t>;
using simtest::HexRecord;

// The end-of-file record: no data, address 0, type 01, and check sum FFh, which brings the byte
// sum to 100h.
const std::string kEnd = ":00000001FF\n";

TEST(IntelHex, RecordsAndAddressRecords) {
  const std::string text = HexRecord(0x0100, {1, 2, 3}) +
                           HexRecord(0, {0x12, 0x34}, 0x02) +        // segment 1234h: base 12340h
                           HexRecord(0x0010, {4}) +                   // at 12350h
                           HexRecord(0, {0x00, 0x05}, 0x04) +         // linear 0005h: base 50000h
                           HexRecord(0, {0, 0, 0, 0}, 0x03) +         // start addresses: ignored
                           HexRecord(0, {0, 0, 0x12, 0x34}, 0x05) + HexRecord(0xFFFF, {5}) + kEnd +
                           HexRecord(0x0200, {9});                    // after the end: not read
  Image image;
  ASSERT_TRUE(targetconn::ParseIntelHex(text, image));
  // The start-address records and the record behind the end add no run; only the three data
  // records before the end count.
  ASSERT_EQ(image.size(), 3u);
  EXPECT_EQ(image[0].address, 0x0100u);
  EXPECT_EQ(image[0].bytes, (Bytes{1, 2, 3}));
  EXPECT_EQ(image[1].address, 0x12350u);
  // A linear base replaces the segment base before it: 50000h + FFFFh = 5FFFFh, with nothing left
  // of 12340h.
  EXPECT_EQ(image[2].address, 0x5FFFFu);
}

// Records that go on where the one before ended are one run; a later record over it still wins.
TEST(IntelHex, RecordsThatGoOnAreOneRunAndLaterBytesStillWin) {
  // The record at 0x0102 goes on from the first run. The one at 0x0101 steps back, so it opens a
  // second run, which the last record, again at 0x0102, extends.
  const std::string text = HexRecord(0x0100, {1, 2}) + HexRecord(0x0102, {3}) + HexRecord(0x0101, {9}) +
                           HexRecord(0x0102, {4}) + kEnd;
  Image image;
  ASSERT_TRUE(targetconn::ParseIntelHex(text, image));
  ASSERT_EQ(image.size(), 2u);
  EXPECT_EQ(image[0].bytes, (Bytes{1, 2, 3}));
  EXPECT_EQ(image[1].address, 0x0101u);
  EXPECT_EQ(image[1].bytes, (Bytes{9, 4}));
  // Laying the second run over the first keeps the 1 at 0x0100 and replaces 2 and 3 with 9 and 4.
  const Image normal = targetconn::Normalize(image);
  ASSERT_EQ(normal.size(), 1u);
  EXPECT_EQ(normal[0].address, 0x0100u);
  EXPECT_EQ(normal[0].bytes, (Bytes{1, 9, 4}));
}

TEST(IntelHex, ABadRecordGivesNothing) {
  const std::string good = HexRecord(0x0100, {1, 2, 3});
  std::string badSum = HexRecord(0x0200, {1});
  // Index size - 2 is the last check sum digit, just before the line end. Swapping in '1' for '0',
  // and '0' for anything else, changes it whatever it was.
  badSum[badSum.size() - 2] = badSum[badSum.size() - 2] == '0' ? '1' : '0';
  struct Case {
    const char* what;
    std::string record;
  };
  // The handwritten count case has a matching check sum (03h + 01h + FCh = 100h), as does the one
  // without a colon, so only the named fault can refuse them.
  const std::vector<Case> cases = {
      {"wrong check sum", badSum},
      {"no colon", "0100000001FE\n"},
      {"not a hex digit", ":0100000G01FE\n"},
      {"odd number of digits", ":010000000101F\n"},
      {"count larger than the data", ":0300000001FC\n"},
      {"too short for a record", ":0000\n"},
      {"unknown type", HexRecord(0, {1}, 0x06)},
      {"address record of three bytes", HexRecord(0, {0, 1, 2}, 0x04)},
  };
  for (const Case& k : cases) {
    // The image starts with a byte in it and a good record comes before the bad one: it ends empty
    // only if both are dropped.
    Image image = {{1, {1}}};
    EXPECT_FALSE(targetconn::ParseIntelHex(good + k.record + kEnd, image)) << k.what;
    EXPECT_TRUE(image.empty()) << k.what;
  }
  // Blank lines and carriage returns are no records.
  Image image;
  EXPECT_TRUE(targetconn::ParseIntelHex("\r\n" + good + "\n  \n" + kEnd, image));
  EXPECT_EQ(image.size(), 1u);
}

TEST(LoadImage, NormalizeSortsJoinsAndLetsLaterBytesWin) {
  // 0x12 joins on where the run at 0x10 ends, and the later 7 at 0x11 replaces the 2. The run at
  // 0x00 ends at 0x02, so the gap keeps it apart.
  const Image in = {{0x10, {1, 2}}, {0x00, {9, 9}}, {0x12, {3}}, {0x11, {7}}};
  const Image out = targetconn::Normalize(in);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].address, 0x00u);
  EXPECT_EQ(out[1].address, 0x10u);
  EXPECT_EQ(out[1].bytes, (Bytes{1, 7, 3}));
  EXPECT_EQ(targetconn::ByteCount(out), 5u);
}

TEST(LoadImage, PaddingFillsWhatTheFileLeavesBelowTheLength) {
  const Image in = {{0x04, {1, 2}}, {0x0A, {3}}, {0x20, {4}}};
  // Fill goes to 0-3, 6-9 and 0Bh-0Fh, around the bytes at 4, 5 and 0Ah, which makes one run of
  // 16.
  const Image out = targetconn::Pad(in, 0x10, 0xFF);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].address, 0u);
  EXPECT_EQ(out[0].bytes, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  // Bytes past the length stay as they are.
  EXPECT_EQ(out[1].address, 0x20u);
  // With no runs at all, the whole length is fill.
  EXPECT_EQ(targetconn::ByteCount(targetconn::Pad({}, 4, 0)), 4u);
}

TEST(LoadImage, WithinTheWindow) {
  // Parentheses matter: Bytes(0x10) is sixteen zero bytes, at 0x100 to 0x10F, while braces would
  // make a single byte.
  const Image image = {{0x100, Bytes(0x10)}};
  EXPECT_TRUE(targetconn::Within(image, 0x100, 0x110));
  EXPECT_FALSE(targetconn::Within(image, 0x101, 0x200));
  // The window's end is exclusive: an end of 0x10F leaves out the image's last byte, while 0x110
  // above takes it in.
  EXPECT_FALSE(targetconn::Within(image, 0x000, 0x10F));
}

TEST(DownloadRequest, PackedAsTheWindowsFillIt) {
  targetconn::DownloadRequest r;
  r.windowStart = 0x12345678;
  r.windowEnd = 0x9ABCDEF0;
  r.loadAddress = 0xBEEF;
  r.path = "/tmp/x.bin";
  r.unitKind = 1;
  r.writeCode = 71;
  r.memoryClass = 33;
  r.addressGiven = 1;
  const Bytes block = targetconn::PackDownloadRequest(r);
  ASSERT_EQ(block.size(), targetconn::kDownloadRequestSize);
  // Numbers are packed low byte first and without gaps: the window's start at 0, its end at 4, the
  // load address at 8. The path follows at 10.
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 10), (Bytes{0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A, 0xEF, 0xBE}));
  EXPECT_EQ(block[10], '/');
  EXPECT_EQ(block[1054], 71);
  EXPECT_EQ(block[1058], 33);
  EXPECT_EQ(block[1062], 1);
  targetconn::DownloadRequest back;
  ASSERT_TRUE(targetconn::UnpackDownloadRequest(block.data(), block.size(), back));
  EXPECT_EQ(back.path, r.path);
  EXPECT_EQ(back.loadAddress, 0xBEEF);
  EXPECT_EQ(back.windowEnd, 0x9ABCDEF0u);
  // A block even one byte short is refused.
  EXPECT_FALSE(targetconn::UnpackDownloadRequest(block.data(), block.size() - 1, back));
  Bytes noEnd = block;
  // Filling the path's field, offsets 10 to 1049, to its last byte leaves no zero to end the
  // string, so unpacking must refuse it although the size is right.
  std::fill(noEnd.begin() + 10, noEnd.begin() + 1050, 'a');
  EXPECT_FALSE(targetconn::UnpackDownloadRequest(noEnd.data(), noEnd.size(), back));
}

}  // namespace
}  // namespace conntest
