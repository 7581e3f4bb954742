// A stand-in disassembler library for the listing tests: every code unit is
// one instruction, shown as "BYTE xx" with the address.
#include <cstdint>
#include <cstdio>

extern "C" __attribute__((visibility("default"))) uint32_t Disassemble(uint32_t* flags, uint32_t address,
                                                                        const uint16_t* code, char* text) {
    *flags = 0;
    if ((code[0] & 0xFF) == 0xEE) return 0;  // "cannot disassemble"
    if (text) std::snprintf(text, 56, "BYTE %02X AT %04X", code[0] & 0xFF, address);
    return 1;
}
