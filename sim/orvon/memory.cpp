#include "sim/orvon/memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace orvon {

namespace {

void ExitQuietly(const char*) {
  std::fflush(stdout);
  std::exit(0);
}

FatalHandler g_fatalHandler = ExitQuietly;

uint8_t* NewZeroPage() {
  uint8_t* page = new (std::nothrow) uint8_t[kPageSize];
  if (page == nullptr) {
    std::printf("Cannot Allocate Memory for page");
    return nullptr;
  }
  std::memset(page, 0, kPageSize);
  return page;
}

void FatalAt(const char* format, uint32_t address) {
  char text[96];
  std::snprintf(text, sizeof text, format, address);
  Fatal(text);
}

}  // namespace

void SetFatalHandler(FatalHandler handler) { g_fatalHandler = handler != nullptr ? handler : ExitQuietly; }

void Fatal(const char* message) {
  std::fputs(message, stdout);
  g_fatalHandler(message);
  std::abort();  // a handler must not return
}

Memory::~Memory() {
  for (uint8_t* page : pages_) delete[] page;
  for (uint8_t* page : ioPages_) delete[] page;
}

uint8_t* Memory::AllocateMemoryPage(uint32_t pageNumber) {
  uint8_t* page = NewZeroPage();
  if (page != nullptr) {
    pages_[pageNumber] = page;
    ++memoryPageCount_;
  }
  return page;
}

uint8_t* Memory::IoPage(uint32_t pageNumber) {
  uint8_t*& slot = ioPages_[pageNumber];
  if (slot == nullptr) slot = NewZeroPage();
  return slot;
}

bool Memory::ReadByte(uint32_t address, uint8_t& out) {
  if (address > kMemoryTop) FatalAt("\nByte Read at %X Address Out of Range\n", address);
  if (!Peek(address, out)) {
    out = 0;
    return false;
  }
  return true;
}

bool Memory::WriteByte(uint32_t address, uint8_t value) {
  if (address > kMemoryTop) FatalAt("\nByte Write at %X Address Out of Range\n", address);
  uint8_t* page = MemoryPage(address >> 8);
  if (page == nullptr) return false;
  NoteWrite(address);
  page[address & 0xFF] = value;
  return true;
}

bool Memory::ReadMulti(uint32_t address, uint32_t* out, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) {
    uint8_t b = 0;
    if (!Peek((address + i) & kMemoryTop, b)) {
      std::printf("Internal error: could not read %x", address);
      b = 0;
    }
    value |= static_cast<uint32_t>(b) << (8 * i);
  }
  *out = value;
  return true;
}

bool Memory::WriteMulti(uint32_t address, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) {
    uint8_t* page = MemoryPage(((address + i) & kMemoryTop) >> 8);
    if (page == nullptr) {
      std::printf("Internal error: could not write at %x", address);
      continue;
    }
    NoteWrite(address + i);
    page[(address + i) & 0xFF] = static_cast<uint8_t>(value >> (8 * i));
  }
  return true;
}

bool Memory::ReadWord(uint32_t address, uint32_t* out) {
  if (address > kMemoryTop) FatalAt("\nWord Read at %X Address Out of Range\n", address);
  return out != nullptr && ReadMulti(address, out, 2);
}

bool Memory::ReadLong(uint32_t address, uint32_t* out) {
  if (address > kMemoryTop) FatalAt("\nLong Word Read at %X Address Out of Range\n", address);
  return out != nullptr && ReadMulti(address, out, 3);
}

bool Memory::WriteWord(uint32_t address, uint32_t value) {
  if (address > kMemoryTop) FatalAt("\nWord Write at %X Address Out of Range\n", address);
  return WriteMulti(address, value, 2);
}

bool Memory::WriteLong(uint32_t address, uint32_t value) {
  if (address > kMemoryTop) FatalAt("\nLong Word Write at %X Address Out of Range\n", address);
  return WriteMulti(address, value, 3);
}

bool Memory::ReadIoByte(uint32_t port, uint8_t& out) {
  if (port > kIoTop) Fatal("\nAddress Out of Range\n");
  uint8_t* page = IoPage(port >> 8);
  if (page == nullptr) {
    out = 0;
    return false;
  }
  out = page[port & 0xFF];
  return true;
}

bool Memory::WriteIoByte(uint32_t port, uint8_t value) {
  if (port > kIoTop) Fatal("\nAddress Out of Range\n");
  uint8_t* page = IoPage(port >> 8);
  if (page == nullptr) return false;
  page[port & 0xFF] = value;
  return true;
}

bool Memory::ReadInternalByte(uint32_t number, uint8_t& out) {
  if (number > kInternalTop) {
    std::printf("\nInternal Memory Address out of Range\n");
    return false;
  }
  out = internal_[number];
  return true;
}

bool Memory::WriteInternalByte(uint32_t number, uint8_t value) {
  if (number > kInternalTop) {
    std::printf("\nInternal Memory Address out of Range\n");
    return false;
  }
  internal_[number] = value;
  return true;
}

}  // namespace orvon
