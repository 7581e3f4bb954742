/*
 * Puts range checks around the byte, word and long accesses to memory, I/O and internal storage. A
 * memory address or port that is too high ends the program through Fatal, while a bad internal
 * number only prints a message and returns false. Words and 3-byte longs go through ReadMulti and
 * WriteMulti, which work byte by byte, lowest first.
 */
#include "sim/orvon/memory.h"

#include <cstdio>
#include <cstdlib>

namespace orvon {

namespace {

// The message is ignored because Fatal has already printed it. The exit status is 0 even though
// the run ended on an error.
void ExitQuietly(const char*) {
  std::fflush(stdout);
  std::exit(0);
}

// Never null, since SetFatalHandler puts ExitQuietly back when given a null pointer; Fatal
// therefore calls it without a test.
FatalHandler g_fatalHandler = ExitQuietly;

// The format must take exactly one unsigned value; text beyond 95 characters is cut.
void FatalAt(const char* format, uint32_t address) {
  char text[96];
  std::snprintf(text, sizeof text, format, address);
  Fatal(text);
}

}  // namespace

void SetFatalHandler(FatalHandler handler) { g_fatalHandler = handler != nullptr ? handler : ExitQuietly; }

// Callers go on to use the address right after their range check, so they depend on this function
// not returning.
void Fatal(const char* message) {
  std::fputs(message, stdout);
  g_fatalHandler(message);
  std::abort();  // a handler must not return
}

bool Memory::ReadByte(uint32_t address, uint8_t& out) {
  if (address > kMemoryTop) FatalAt(sim::kByteReadOutOfRange, address);
  return ReadMemory(address, out);
}

bool Memory::WriteByte(uint32_t address, uint8_t value) {
  if (address > kMemoryTop) FatalAt(sim::kByteWriteOutOfRange, address);
  return Poke(address, value);
}

bool Memory::ReadMulti(uint32_t address, uint32_t* out, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) {
    uint8_t b = 0;
    // The mask wraps an access that crosses the top: a long at kMemoryTop takes its second and
    // third bytes from addresses 0 and 1.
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
    // 0x123456 is stored as 56, 34, 12 at rising addresses. A byte that cannot be written is
    // reported and the remaining ones are still tried.
    if (!Poke((address + i) & kMemoryTop, static_cast<uint8_t>(value >> (8 * i)))) {
      std::printf("Internal error: could not write at %x", address);
    }
  }
  return true;
}

bool Memory::ReadWord(uint32_t address, uint32_t* out) {
  if (address > kMemoryTop) FatalAt("\nWord Read at %X Address Out of Range\n", address);
  // The address is checked before the pointer, so a bad address is fatal even when out is null; a
  // null out alone just gives false.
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
  return ReadIo(port, out);
}

bool Memory::WriteIoByte(uint32_t port, uint8_t value) {
  if (port > kIoTop) Fatal("\nAddress Out of Range\n");
  return WriteIo(port, value);
}

bool Memory::ReadInternalByte(uint32_t number, uint8_t& out) {
  if (number > kInternalTop) {
    std::printf("%s", sim::kInternalOutOfRange);
    return false;
  }
  out = Internal(number);
  return true;
}

bool Memory::WriteInternalByte(uint32_t number, uint8_t value) {
  if (number > kInternalTop) {
    std::printf("%s", sim::kInternalOutOfRange);
    return false;
  }
  // Internal gives a reference to the stored byte, so the number has to be checked before this
  // assignment.
  Internal(number) = value;
  return true;
}

}  // namespace orvon
