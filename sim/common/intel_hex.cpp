/*
 * Reads an Intel HEX file record by record and passes each data byte with its target address to
 * the caller's writer. Load drives the loop: StartOfRecord clears the running checksum, and
 * ReadByte adds every byte it decodes to it, so a record's fields must be read strictly in file
 * order. The upper address half set by one record stays in the object and applies to the data
 * records after it.
 */
#include "sim/common/intel_hex.h"

#include <cctype>
#include <vector>

namespace sim {

namespace {

constexpr uint8_t kDataRecord = 0x00;
constexpr uint8_t kEndRecord = 0x01;
constexpr uint8_t kStartRecord = 0x03;
constexpr uint8_t kExtendedLinearRecord = 0x04;

// A digit's value; letters count on past F, anything else is 0 (the checksum catches it).
uint32_t HexDigitValue(int c) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (std::isalpha(c)) return static_cast<uint32_t>(std::tolower(c) - 'a' + 10);
  return 0;
}

}  // namespace

std::unique_ptr<IntelHexLoader> IntelHexLoader::Create(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) {
    std::fprintf(stderr, "\nLoader: Unsupported file type\n");
    return nullptr;
  }
  return std::unique_ptr<IntelHexLoader>(new IntelHexLoader(file));
}

IntelHexLoader::~IntelHexLoader() { std::fclose(file_); }

uint8_t IntelHexLoader::ReadByte() {
  const uint32_t high = HexDigitValue(std::fgetc(file_));
  const uint32_t low = HexDigitValue(std::fgetc(file_));
  const uint8_t value = static_cast<uint8_t>(high * 16 + (low & 0x0F));
  checksum_ = static_cast<uint8_t>(checksum_ + value);
  return value;
}

// The line end after a record: LF, or CR LF as other systems write it.
void IntelHexLoader::SkipLineEnd() {
  const int c = std::fgetc(file_);
  if (c == '\r') {
    const int next = std::fgetc(file_);
    // Without a LF after the CR, the character belongs to the next record (its ':'), so it goes
    // back for StartOfRecord to find.
    if (next != '\n' && next != EOF) std::ungetc(next, file_);
  }
}

bool IntelHexLoader::StartOfRecord() {
  checksum_ = 0;
  const int c = std::fgetc(file_);
  if (c != ':') {
    std::fprintf(stderr, "IntelHexLoader: Unexpecte byte %c at start of record\n", c);
    return false;
  }
  return true;
}

HexLoadResult IntelHexLoader::Load(const MemoryByteWriter& write) {
  for (;;) {
    if (!StartOfRecord()) return HexLoadResult::Failed;
    const uint8_t count = ReadByte();
    const uint32_t high = ReadByte();
    // The high byte has its own statement above because the operands of | have no fixed evaluation
    // order, and both reads advance the file.
    const uint32_t address = (high << 8) | ReadByte();
    const uint8_t type = ReadByte();
    if (type == kEndRecord) return HexLoadResult::Loaded;
    // Data waits here until the checksum has passed, so a corrupt record writes nothing.
    std::vector<uint8_t> data;
    bool ok = true;
    switch (type) {
      case kDataRecord:
        for (uint32_t i = 0; i < count; ++i) data.push_back(ReadByte());
        break;
      case kExtendedLinearRecord:
        extended_ = true;
        linearAddress_ = 0;
        for (uint32_t i = 0; i < count; ++i) linearAddress_ = (linearAddress_ << 8) | ReadByte();
        std::fprintf(stderr, "linear address 0x%4x\n", linearAddress_);
        break;
      case kStartRecord:
        // Read only to keep the checksum and file position right; the values are dropped.
        for (uint32_t i = 0; i < count; ++i) ReadByte();
        break;
      default:
        std::fprintf(stderr, "IntelHexLoader: Unsupported recordtype %02d\n", type);
        ok = false;
        break;
    }
    if (ok) {
      ReadByte();
      // The checksum byte brings the sum to 0 modulo 256: 02 00 10 00 AA BB adds up to 0x177, and
      // 0x89 makes it 0x200.
      if (checksum_ != 0) {
        std::fprintf(stderr, "IntelHexLoader: Record checksum incorrect\n");
        ok = false;
      }
    }
    if (!ok) {
      std::fprintf(stderr, "IntelHexLoader: Error reading record. Aborting\n");
      return HexLoadResult::Failed;
    }
    SkipLineEnd();
    if (type == kDataRecord) {
      const uint32_t start = extended_ ? (address | (linearAddress_ << 16)) : address;
      for (uint32_t i = 0; i < data.size(); ++i) {
        if (!write(start + i, data[i])) {
          std::printf("\n FATAL ERROR......");
          std::printf("\n Could not load the file");
          return HexLoadResult::Fatal;
        }
      }
    }
  }
}

}  // namespace sim
