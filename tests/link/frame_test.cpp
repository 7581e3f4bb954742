#include "link/frame.h"

#include <gtest/gtest.h>

#include "link/protocol.h"

namespace simlink {
namespace {

TEST(LinkFrame, EncodesBodyWithChecksumSoTheSumIsZero) {
  EXPECT_EQ(EncodeFrame(Bytes{0x00, 0x00}), (Bytes{0x02, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03}));
  const Bytes frame = EncodeFrame(Bytes{0x07, 0x21, 0x12, 0xFF});
  EXPECT_EQ(frame.size(), 4 + kFrameOverhead);
  uint8_t sum = 0;
  for (size_t i = 3; i < frame.size() - 1; ++i) sum = static_cast<uint8_t>(sum + frame[i]);
  EXPECT_EQ(sum, 0);
  const Bytes big(300, 0xAB);
  const Bytes bigFrame = EncodeFrame(big);
  EXPECT_EQ(bigFrame[1], 0x01);
  EXPECT_EQ(bigFrame[2], 0x2C);
}

TEST(LinkFrame, DecodeTellsSoundFromBadFromRefusedFromCut) {
  struct Case {
    const char* name;
    Bytes frame;
    FrameRead result;
    Bytes body;
  };
  const Bytes sound = EncodeFrame(Bytes{9, 0, 1});
  Bytes badSum = sound;
  badSum[badSum.size() - 2] ^= 0xFF;
  Bytes noEtx = sound;
  noEtx.back() = 0x04;
  Bytes tooLong = EncodeFrame(Bytes(kMaxBodyLength + 1, 0));
  const Case cases[] = {
      {"sound", sound, FrameRead::Valid, {9, 0, 1}},
      {"wrong checksum", badSum, FrameRead::BadSum, {9, 0, 1}},
      {"no end byte", noEtx, FrameRead::BadSum, {9, 0, 1}},
      {"length zero", {0x02, 0x00, 0x00, 0x00, 0x03}, FrameRead::Refused, {}},
      {"no start byte", {0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03}, FrameRead::Refused, {}},
      {"longer than the limit", tooLong, FrameRead::Refused, {}},
      {"ends early", Bytes(sound.begin(), sound.end() - 1), FrameRead::Cut, {}},
  };
  for (const Case& c : cases) {
    Bytes body;
    EXPECT_EQ(DecodeFrame(c.frame.data(), c.frame.size(), kMaxBodyLength, body), c.result) << c.name;
    EXPECT_EQ(body, c.body) << c.name;
  }
}

TEST(LinkFrame, BigEndianNumbersOfOneToFourBytes) {
  uint8_t buffer[4] = {};
  PutBigEndian(buffer, 0x12345678, 4);
  EXPECT_EQ(GetBigEndian(buffer, 4), 0x12345678u);
  EXPECT_EQ(buffer[0], 0x12);
  PutBigEndian(buffer, 0xABCDEF, 3);
  EXPECT_EQ(GetBigEndian(buffer, 3), 0xABCDEFu);
  EXPECT_EQ(GetBigEndian(buffer, 1), 0xABu);
}

}  // namespace
}  // namespace simlink
