/*
 * Turns instruction bytes into listing text by walking the opcode table, without changing any CPU
 * state. DecodeListingLine runs the steps in order, and they share one ListingDecodeState.
 * MatchListingOpcode resets that state and records the row, the suffix and where the operands
 * begin; ReadListingOperands depends on these and adds the values and the final length.
 * FormatListingOperand then makes the text of each operand from its column and value. Bytes are
 * fetched by offset through the ByteSource, and a fetch that fails ends the decode with false.
 */
#include "sim/orvon/listing_decoder.h"

#include <cstdio>
#include <cstring>

namespace orvon {

namespace {

bool IsDisplacementPage(uint8_t first, uint8_t second) {
  return (first == kPageDd || first == kPageFd) && second == kPageCb;
}

// The row whose opcode bytes begin with seq[0..count), searched from startRow on; kNoRow if none.
int FindPrefixRow(const uint8_t* seq, int count, int startRow) {
  // Looks only at the column of the newest byte; the loop below confirms the earlier ones.
  int row = FindRowByByte(seq[count - 1], startRow, count - 1);
  // The forward scan may leave the rows that share the bytes read so far; check them all.
  if (row == kNoRow) return kNoRow;
  for (int i = 0; i < count - 1; ++i) {
    if (kOpcodeTable[row].bytes[i] != seq[i]) return kNoRow;
  }
  return row;
}

// Longer text is cut to 29 characters and a terminator. Taking the array by reference makes the
// compiler reject a buffer of another size.
void CopyField(char (&field)[kListingFieldSize], const char* text) {
  std::snprintf(field, kListingFieldSize, "%s", text);
}

}  // namespace

bool MatchListingOpcode(ByteSource& bytes, ListingDecodeState& state) {
  state = ListingDecodeState{};
  // Holds the opcode bytes of one attempt. Suffixes restart it and a displacement is skipped, so
  // neither uses up its three places.
  uint8_t seq[3] = {0, 0, 0};
  int matched = 0;
  int startRow = 0;
  uint32_t offset = 0;
  uint32_t suffixCount = 0;
  bool haveDisplacement = false;
  uint32_t displacementOffset = 0;
  for (;;) {
    uint8_t b = 0;
    if (!bytes.ByteAt(offset, b)) return false;
    seq[matched++] = b;
    const int row = FindPrefixRow(seq, matched, startRow);
    if (row == kNoRow) return false;
    const OpcodeEntry& entry = kOpcodeTable[row];
    if (entry.length > matched) {
      if (matched == 2 && IsDisplacementPage(seq[0], seq[1])) {
        // For DD CB 05 46 the CB is at offset 1, so the displacement is at 2 and the next opcode
        // byte is read from 3.
        haveDisplacement = true;
        displacementOffset = offset + 1;
        offset += 2;
      } else {
        offset += 1;
      }
      // Rows sharing these bytes are looked for from this row onward, so the table must not place
      // a longer match before it.
      startRow = row;
      continue;
    }
    // A suffix is a complete one-byte row, so matching starts again behind it. When several follow
    // each other the last one decides, but all of them count towards the length.
    if (entry.length == 1 && IsSuffixByte(b)) {
      state.suffixRow = row;
      state.suffixExtra = SuffixExtraBytes(b);
      ++suffixCount;
      haveDisplacement = false;
      matched = 0;
      startRow = 0;
      offset += 1;
      continue;
    }
    state.row = row;
    state.length = suffixCount + static_cast<uint32_t>(matched);
    // Normally the operands follow the last opcode byte; on the displacement pages they lie before
    // it.
    state.operandOffset = haveDisplacement ? displacementOffset : offset + 1;
    if (state.suffixRow != kNoRow) {
      state.suffixByte = kOpcodeTable[state.suffixRow].bytes[0];
      state.suffixedControlTransfer = IsSuffixedControlTransfer(entry);
    }
    return true;
  }
}

bool ReadListingOperands(ByteSource& bytes, bool adlMode, ListingDecodeState& state) {
  if (state.row == kNoRow) return false;
  const OpcodeEntry& entry = kOpcodeTable[state.row];
  uint32_t count1 = entry.op1.byteCount;
  uint32_t count2 = entry.op2.byteCount;
  if (entry.modeWidth) {
    // A suffix overrides the current mode. A 2-byte address grows to 3 in ADL mode without a
    // suffix, but stays at 2 under a suffix that adds 0.
    const uint32_t extra = state.suffixRow != kNoRow ? static_cast<uint32_t>(state.suffixExtra) : (adlMode ? 1u : 0u);
    if (count1 != 0) {
      count1 += extra;
    } else if (count2 != 0) {
      count2 += extra;
    }
  }
  uint32_t offset = state.operandOffset;
  // Reads low byte first, so 34 12 gives 0x1234. The offset is shared by both calls, which makes
  // operand 2 start where operand 1 ended; the order of the calls below matters.
  auto readValue = [&](uint32_t count, uint32_t& value) {
    value = 0;
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t b = 0;
      if (!bytes.ByteAt(offset++, b)) return false;
      value |= static_cast<uint32_t>(b) << (8 * i);
    }
    return true;
  };
  if (!readValue(count1, state.operand1Value) || !readValue(count2, state.operand2Value)) return false;
  state.operand1Bytes = count1;
  state.operand2Bytes = count2;
  state.length += count1 + count2;
  return true;
}

std::string FormatListingOperand(const OperandColumn& column, uint32_t value) {
  char text[kListingFieldSize] = {0};
  switch (column.kind) {
    case OperandKind::Register:
      std::snprintf(text, sizeof text, "%s", column.text);
      break;
    case OperandKind::Immediate:
      std::snprintf(text, sizeof text, "%XH", value);
      break;
    case OperandKind::Indirect:
      std::snprintf(text, sizeof text, "(%s)", column.text);
      break;
    case OperandKind::Direct:
      std::snprintf(text, sizeof text, "(%XH)", value);
      break;
    case OperandKind::Indexed: {
      // The byte is shown as a signed decimal: 0xFE prints as -2, 0x80 as -128 and 0 as +0.
      const unsigned d = value & 0xFFu;
      const bool negative = (d & 0x80u) != 0;
      std::snprintf(text, sizeof text, "(%s%c%u)", column.text, negative ? '-' : '+', negative ? 256u - d : d);
      break;
    }
    // Other kinds leave the zeroed buffer alone and give an empty string.
    default:
      break;
  }
  return text;
}

bool DecodeListingLine(ByteSource& bytes, bool adlMode, ListingLine& line, ListingDecodeState& state) {
  std::memset(&line, 0, sizeof line);
  if (!MatchListingOpcode(bytes, state) || !ReadListingOperands(bytes, adlMode, state)) return false;
  const OpcodeEntry& entry = kOpcodeTable[state.row];
  if (state.suffixRow != kNoRow) CopyField(line.suffix, kOpcodeTable[state.suffixRow].mnemonic);
  CopyField(line.mnemonic, entry.mnemonic);
  CopyField(line.operand1, FormatListingOperand(entry.op1, state.operand1Value).c_str());
  CopyField(line.operand2, FormatListingOperand(entry.op2, state.operand2Value).c_str());
  line.length = state.length;
  return true;
}

}  // namespace orvon
