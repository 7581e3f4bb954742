// The Intel hex loader of the simulators: data records into the memory space, extended linear
// address records for the upper address bits; its messages go to standard error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace sim {

// Writes one byte of the memory space; false when the address is refused.
using MemoryByteWriter = std::function<bool(uint32_t address, uint8_t byte)>;

enum class HexLoadResult {
  Loaded,  // the end record was reached
  Failed,  // a bad record; the records before it stay in memory
  Fatal,   // a byte was refused: the caller ends the program (exit code 0)
};

class IntelHexLoader {
 public:
  // Opens the file; nullptr (after "\nLoader: Unsupported file type\n") when it cannot be read.
  static std::unique_ptr<IntelHexLoader> Create(const std::string& path);
  ~IntelHexLoader();
  IntelHexLoader(const IntelHexLoader&) = delete;
  IntelHexLoader& operator=(const IntelHexLoader&) = delete;

  HexLoadResult Load(const MemoryByteWriter& write);

 private:
  explicit IntelHexLoader(std::FILE* file) : file_(file) {}
  uint8_t ReadByte();
  void SkipLineEnd();
  bool StartOfRecord();

  std::FILE* file_;
  uint8_t checksum_ = 0;
  bool extended_ = false;
  uint32_t linearAddress_ = 0;
};

}  // namespace sim
