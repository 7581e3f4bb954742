// The one export of a disassembler module. Each module compiles this file
// with its decoder's header and function named by the build.
#include NV_DISASM_HEADER

#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::uint32_t Disassemble(
    std::uint32_t* flags, std::uint32_t address, const disasm::Unit* code, char* text) {
    return NV_DISASM_FUNCTION(flags, address, code, text);
}
