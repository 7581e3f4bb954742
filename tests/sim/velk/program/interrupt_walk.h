// An interrupt-driven program as a user writes it beside the chip's start-up template: its
// routines installed by the vector table, one per source that has a vector. The walk through it
// that the console tests and the window tests both take, stop by stop, and the console's input
// for it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace velkirq {

// The sources the vector table names (irq0 to irq5 on both chips).
inline constexpr int kVectoredSources = 6;
// The first source no chip has a vector for.
inline constexpr int kSourceWithoutVector = 6;

// The program's main (the start-up template calls it). It enables sources 0 to 5, raises each
// request in turn, then waits at idle for requests from outside; each routine counts its calls in
// a working register of its own. The marks in the comments name lines: "in:k" source k's routine,
// "raise:k" where main raises it, "idle" the wait.
inline constexpr const char* kMain = R"(        .global main
        .global isr0, isr1, isr2, isr3, isr4, isr5, idle
        .vector irq0 = isr0
        .vector irq1 = isr1
        .vector irq2 = isr2
        .vector irq3 = isr3
        .vector irq4 = isr4
        .vector irq5 = isr5
        .text
main:
        ld      0FBh,#0BFh          ; the global enable and sources 0 to 5
        ld      0FAh,#01h           ; raise:0
        ld      0FAh,#02h           ; raise:1
        ld      0FAh,#04h           ; raise:2
        ld      0FAh,#08h           ; raise:3
        ld      0FAh,#10h           ; raise:4
        ld      0FAh,#20h           ; raise:5
        nop                         ; source 5 stacked here, taken before idle
idle:
        nop                         ; idle
        jr      idle
isr0:
        inc     r0                  ; in:0
        iret
isr1:
        inc     r1                  ; in:1
        iret
isr2:
        inc     r2                  ; in:2
        iret
isr3:
        inc     r3                  ; in:3
        iret
isr4:
        inc     r4                  ; in:4
        iret
isr5:
        inc     r5                  ; in:5
        iret
)";

// The interrupt control registers' numbers as the program and the console name them.
inline constexpr unsigned kImr = 0xFB;
inline constexpr unsigned kIrq = 0xFA;

// Where a stop of the walk is: in source k's routine (k), or at idle.
inline constexpr int kIdle = -1;
struct Stop {
    int written;  // the source whose request the user writes into IRQ before the Go; -1 none
    int at;
};

// With a breakpoint in every routine and at idle, Go after Go: main's own requests first, each in
// its routine, then idle; then per source a request written while at idle, its routine, idle.
inline std::vector<Stop> Walk() {
    std::vector<Stop> walk;
    for (int k = 0; k < kVectoredSources; ++k) walk.push_back({-1, k});
    walk.push_back({-1, kIdle});
    for (int k = 0; k < kVectoredSources; ++k) {
        walk.push_back({k, k});
        walk.push_back({-1, kIdle});
    }
    return walk;
}

using Registers = std::map<std::string, uint32_t>;

// Every register display (R) of the console's output in order: the named values of its first
// lines (PC, RP, SP, IM1, IR1, IM2, IR2, FLAG, ...) and R0 to R15, the working registers of
// the group RP names.
inline std::vector<Registers> ConsoleRegisters(const std::string& out) {
    std::vector<Registers> displays;
    static const std::regex pair(R"(([A-Z][A-Z0-9]*) *= *([0-9A-Fa-f]+))");
    for (size_t at = out.find("\nPC = "); at != std::string::npos; at = out.find("\nPC = ", at + 1)) {
        const size_t rows = out.find("Registers", at);
        if (rows == std::string::npos) break;
        const std::string head = out.substr(at, rows - at);
        Registers r;
        for (auto it = std::sregex_iterator(head.begin(), head.end(), pair); it != std::sregex_iterator(); ++it)
            r[(*it)[1]] = static_cast<uint32_t>(std::stoul((*it)[2], nullptr, 16));
        char row[8];
        std::snprintf(row, sizeof row, "\n %02X :", r["RP"] & 0xF0u);
        const size_t group = out.find(row, rows);
        if (group == std::string::npos) break;
        std::istringstream cells(out.substr(group + std::strlen(row), 16 * 3 + 2));
        for (int i = 0; i < 16; ++i) {
            std::string cell;
            cells >> cell;
            r["R" + std::to_string(i)] = static_cast<uint32_t>(std::stoul(cell, nullptr, 16));
        }
        displays.push_back(r);
    }
    return displays;
}

// The linker's symbol file: "name X address" lines.
inline std::map<std::string, uint32_t> Symbols(const std::string& symbolFile) {
    std::map<std::string, uint32_t> symbols;
    std::istringstream in(symbolFile);
    std::string name, kind, address;
    while (in >> name >> kind >> address) symbols[name] = static_cast<uint32_t>(std::stoul(address, nullptr, 16));
    return symbols;
}

inline uint32_t AddressOf(const std::map<std::string, uint32_t>& symbols, int at) {
    const auto it = symbols.find(at == kIdle ? "idle" : "isr" + std::to_string(at));
    return it == symbols.end() ? 0 : it->second;
}

// What the console says of a request of a source its chip has no vector for.
inline std::string NoVectorWords(int source, uint32_t pc) {
    char text[96];
    std::snprintf(text, sizeof text, "Interrupt source %d has no vector on this chip: not taken at %04X", source, pc);
    return text;
}

// The console's input for the walk on the chip: its selection, the load of "demo.hex", a
// breakpoint in each routine and at idle, the first Go from the reset address and each later one
// from the stop before, the registers shown at every stop. Then, at idle, the request of the
// first source without a vector, enabled, and Go: the registers where that stopped.
inline std::string ConsoleScript(bool velk, const std::map<std::string, uint32_t>& symbols, uint32_t reset) {
    std::ostringstream s;
    s << std::hex << std::uppercase;
    s << "I\n" << (velk ? "A" : "B") << "\nL\ndemo\n";
    for (int k = 0; k < kVectoredSources; ++k) s << "B\n" << AddressOf(symbols, k) << "\n0\n";
    s << "B\n" << AddressOf(symbols, kIdle) << "\n0\n";
    uint32_t from = reset;
    for (const Stop& stop : Walk()) {
        if (stop.written >= 0) s << "A\n" << kIrq << "\n" << (1u << stop.written) << "\n";
        s << "G\n" << from << "\nR\n";
        from = AddressOf(symbols, stop.at);
    }
    const unsigned bit = 1u << kSourceWithoutVector;
    s << "A\n" << kImr << "\n" << (0x80u | bit) << "\nA\n" << kIrq << "\n" << bit << "\n";
    s << "G\n" << from << "\nR\nQ\n";
    return s.str();
}

}  // namespace velkirq
