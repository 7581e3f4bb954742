// Decoding an instruction into its listing text without executing it. Shared by the
// simulator's list command and step over and by the OrvoN disassembler module, which
// supplies the bytes and the ADL mode itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/orvon/opcode_table.h"

namespace orvon {

// Where the decoder reads the instruction's bytes, by offset from its first byte.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // False when no byte can be had at that offset; the instruction is then undecodable.
  virtual bool ByteAt(uint32_t offset, uint8_t& out) = 0;
};

// A byte buffer as a byte source; nothing is read beyond its end.
class BufferByteSource : public ByteSource {
 public:
  BufferByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool ByteAt(uint32_t offset, uint8_t& out) override {
    if (offset >= size_) return false;
    out = data_[offset];
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

inline constexpr int kNoRow = -1;
inline constexpr int kNoSuffix = -1;

// The listing decoder's own decode state, rewritten by every decode.
struct ListingDecodeState {
  int row = kNoRow;
  int suffixRow = kNoRow;
  int suffixExtra = kNoSuffix;  // -1 no suffix, else the immediate bytes the suffix adds
  uint8_t suffixByte = 0;       // the last suffix byte, 0 without one
  bool suffixedControlTransfer = false;
  uint32_t length = 0;         // suffix, opcode and (after ReadListingOperands) operand bytes
  uint32_t operandOffset = 0;  // where the operand bytes begin
  uint32_t operand1Value = 0;
  uint32_t operand2Value = 0;
  uint32_t operand1Bytes = 0;
  uint32_t operand2Bytes = 0;
};

// Matches the bytes against the table, taking mode suffixes as prefixes. False when they match
// no row. A DD CB / FD CB row finds its displacement right after CB and its final opcode byte
// right after the displacement, with or without a suffix before it.
bool MatchListingOpcode(ByteSource& bytes, ListingDecodeState& state);

// Reads the immediate, address and displacement bytes of the matched row. A mode-width row's
// first operand with bytes gains the suffix's extra byte, or without a suffix one byte in ADL mode.
bool ReadListingOperands(ByteSource& bytes, bool adlMode, ListingDecodeState& state);

// The listing text of one operand: "%s", "%XH", "(%s)", "(%XH)" or "(%s%c%d)" by its kind.
std::string FormatListingOperand(const OperandColumn& column, uint32_t value);

inline constexpr size_t kListingFieldSize = 30;

struct ListingLine {
  char suffix[kListingFieldSize];
  char mnemonic[kListingFieldSize];
  char operand1[kListingFieldSize];
  char operand2[kListingFieldSize];
  uint32_t length;
};

// Matches, reads the operands and fills the line. False (and a cleared line) when nothing matches.
bool DecodeListingLine(ByteSource& bytes, bool adlMode, ListingLine& line, ListingDecodeState& state);

}  // namespace orvon
