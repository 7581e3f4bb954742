// The storage spaces of a simulated processor: memory of 2^MemoryBits bytes and 64 KB of I/O
// ports, both sparse in 256-byte pages made zero on first touch (a read included), and 256
// internal register bytes. The store also records which memory pages hold decoded instructions:
// a write to one of them moves the code generation on, which retires every cached decode.
// Range messages and what an out-of-range access does are the processor's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace sim {

inline constexpr uint32_t kStorePageSize = 256;
inline constexpr uint32_t kStorePageShift = 8;
inline constexpr uint32_t kStoreIoTop = 0xFFFF;
inline constexpr uint32_t kStoreInternalTop = 0xFF;

// The texts of out-of-range accesses, as both simulators print them.
inline constexpr const char* kByteReadOutOfRange = "\nByte Read at %X Address Out of Range\n";
inline constexpr const char* kByteWriteOutOfRange = "\nByte Write at %X Address Out of Range\n";
inline constexpr const char* kInternalOutOfRange = "\nInternal Memory Address out of Range\n";

// A zeroed page, or nullptr after the allocation message.
inline uint8_t* NewStorePage() {
  uint8_t* page = new (std::nothrow) uint8_t[kStorePageSize];
  if (page == nullptr) {
    std::printf("Cannot Allocate Memory for page");
    return nullptr;
  }
  std::memset(page, 0, kStorePageSize);
  return page;
}

template <unsigned MemoryBits>
class Store {
 public:
  static constexpr uint32_t kMemoryTop = (uint32_t{1} << MemoryBits) - 1;
  static constexpr uint32_t kMemoryPages = (kMemoryTop + 1) / kStorePageSize;
  static constexpr uint32_t kIoPages = (kStoreIoTop + 1) / kStorePageSize;

  Store() = default;
  ~Store() {
    for (uint8_t* page : pages_) delete[] page;
    for (uint8_t* page : ioPages_) delete[] page;
  }
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Page access without range messages; nullptr when the page cannot be made. Making a page
  // changes no content, so readers stay const.
  uint8_t* MemoryPage(uint32_t pageNumber) const {
    uint8_t* page = pages_[pageNumber];
    return page != nullptr ? page : MakePage(pages_[pageNumber], true);
  }
  uint8_t* IoPage(uint32_t pageNumber) const {
    uint8_t* page = ioPages_[pageNumber];
    return page != nullptr ? page : MakePage(ioPages_[pageNumber], false);
  }

  // Byte access for decoders and executors: the address already within the memory's width.
  bool Peek(uint32_t address, uint8_t& out) const {
    const uint8_t* page = pages_[address >> kStorePageShift];
    if (page == nullptr) return PeekNewPage(address, out);
    out = page[address & (kStorePageSize - 1)];
    return true;
  }
  bool Poke(uint32_t address, uint8_t value) {
    uint8_t* page = pages_[address >> kStorePageShift];
    if (page == nullptr) return PokeNewPage(address, value);
    NoteWrite(address);
    page[address & (kStorePageSize - 1)] = value;
    return true;
  }

  // Range-checked access: false beyond the top (nothing read or written) or without a page
  // (a read gives 0 then).
  bool ReadMemory(uint32_t address, uint8_t& out) const {
    if (address > kMemoryTop) return false;
    if (!Peek(address, out)) {
      out = 0;
      return false;
    }
    return true;
  }
  bool WriteMemory(uint32_t address, uint8_t value) { return address <= kMemoryTop && Poke(address, value); }
  bool ReadIo(uint32_t port, uint8_t& out) const {
    if (port > kStoreIoTop) return false;
    const uint8_t* page = IoPage(port >> kStorePageShift);
    if (page == nullptr) {
      out = 0;
      return false;
    }
    out = page[port & (kStorePageSize - 1)];
    return true;
  }
  bool WriteIo(uint32_t port, uint8_t value) {
    if (port > kStoreIoTop) return false;
    uint8_t* page = IoPage(port >> kStorePageShift);
    if (page == nullptr) return false;
    page[port & (kStorePageSize - 1)] = value;
    return true;
  }

  uint8_t& Internal(uint32_t number) { return internal_[number & kStoreInternalTop]; }
  uint8_t Internal(uint32_t number) const { return internal_[number & kStoreInternalTop]; }

  size_t MemoryPageCount() const { return memoryPageCount_; }

  // Decoded code: the pages decodes were taken from, and the generation that retires them.
  void MarkCodePage(uint32_t pageNumber) { codePages_[pageNumber & (kMemoryPages - 1)] = 1; }
  uint32_t CodeGeneration() const { return codeGeneration_; }
  // Moves the generation on (a translation change, say). True when it wrapped to 0: a decode
  // of a much older generation could then match again, so a cache that cannot tolerate that
  // clears itself.
  bool RetireDecodes() { return ++codeGeneration_ == 0; }
  // Told when a write to a code page wraps the generation.
  void SetGenerationWrapHandler(void (*handler)(void* context), void* context) {
    wrapHandler_ = handler;
    wrapContext_ = context;
  }

 private:
  // The first touch of a page, off the access paths so that they stay small enough to inline.
  [[gnu::noinline]] bool PeekNewPage(uint32_t address, uint8_t& out) const {
    const uint8_t* page = MemoryPage(address >> kStorePageShift);
    if (page == nullptr) return false;
    out = page[address & (kStorePageSize - 1)];
    return true;
  }
  [[gnu::noinline]] bool PokeNewPage(uint32_t address, uint8_t value) {
    uint8_t* page = MemoryPage(address >> kStorePageShift);
    if (page == nullptr) return false;
    NoteWrite(address);
    page[address & (kStorePageSize - 1)] = value;
    return true;
  }
  [[gnu::noinline]] uint8_t* MakePage(uint8_t*& slot, bool memory) const {
    slot = NewStorePage();
    if (slot != nullptr && memory) ++memoryPageCount_;
    return slot;
  }
  void NoteWrite(uint32_t address) {
    if (codePages_[(address & kMemoryTop) >> kStorePageShift] != 0) CodeWritten();
  }
  [[gnu::noinline]] void CodeWritten() {
    if (RetireDecodes() && wrapHandler_ != nullptr) wrapHandler_(wrapContext_);
  }

  uint32_t codeGeneration_ = 0;
  mutable std::array<uint8_t*, kMemoryPages> pages_{};
  mutable std::array<uint8_t*, kIoPages> ioPages_{};
  std::array<uint8_t, kStoreInternalTop + 1> internal_{};
  std::array<uint8_t, kMemoryPages> codePages_{};
  mutable size_t memoryPageCount_ = 0;
  void (*wrapHandler_)(void*) = nullptr;
  void* wrapContext_ = nullptr;
};

}  // namespace sim
