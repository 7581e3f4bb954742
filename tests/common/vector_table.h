// Every processor that takes the VECTOR directive, with its vector names,
// their addresses and entry forms, and a reader of the Intel hex load files
// the assembler and the linker write: what the vector tests of both tools
// check an entry against.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vectortable {

enum class Form { Plain, Jump, Relative };

struct Vector {
    const char* name;
    std::uint32_t address;  // in the space's units
    Form form;
};

struct Processor {
    const char* name;
    const char* ranges;       // the linker commands a new project writes ("" where no chip has it)
    const char* codeSection;  // a section of the processor's code space
    unsigned unit;            // bytes per address of that space
    const char* loadFile;     // the file of a link that receives that space
    std::vector<Vector> vectors;
};

inline const std::vector<Vector> kVelkVectors = {{"irq0", 0, Form::Plain}, {"irq1", 2, Form::Plain},  {"irq2", 4, Form::Plain},
                                                 {"irq3", 6, Form::Plain}, {"irq4", 8, Form::Plain},  {"irq5", 10, Form::Plain},
                                                 {"reset", 12, Form::Jump}};
inline const std::vector<Vector> kVelkPlusVectors = {
    {"wrap", 0, Form::Relative}, {"irq0", 2, Form::Plain},  {"t0", 2, Form::Plain},    {"irq1", 4, Form::Plain},
    {"int0", 4, Form::Plain},    {"irq2", 6, Form::Plain},  {"t1", 6, Form::Plain},    {"irq3", 8, Form::Plain},
    {"int1", 8, Form::Plain},    {"irq4", 10, Form::Plain}, {"int2", 10, Form::Plain}, {"irq5", 12, Form::Plain},
    {"t2", 12, Form::Plain},     {"reset", 32, Form::Jump}};
inline std::vector<Vector> dalenBVectors(Form form) {
    return {{"reset", 0, form},  {"int0", 2, form},    {"int1", 4, form},  {"int2", 6, form},  {"tint0", 8, form},
            {"tint1", 0xA, form}, {"tsint", 0xC, form}, {"cdcint", 0xE, form}, {"hpint", 0x10, form}, {"bkint", 0x26, form}};
}

inline const std::vector<Processor> kProcessors = {
    {"Velk", "range ROM %0,%1000\n", "code", 1, "out.hex", kVelkVectors},
    {"VelkRa", "", "code", 1, "out.hex", kVelkVectors},
    {"VelkRe", "", "code", 1, "out.hex", kVelkVectors},
    {"DalenD", "", "code", 1, "out.ihx", kVelkVectors},
    {"Velk+", "range ROM %0,%10000\n", "code", 1, "out.hex", kVelkPlusVectors},
    {"VelkMini", "", "code", 1, "out.hex", kVelkPlusVectors},
    {"DalenA", "range ROM %0,%1000\n", ".text", 2, "out.ihx",
     {{"reset", 0xFFC, Form::Plain}, {"int2", 0xFFD, Form::Plain}, {"int1", 0xFFE, Form::Plain}, {"int0", 0xFFF, Form::Plain}}},
    {"DalenF", "", ".text", 2, "out.pgm",
     {{"reset", 0x3FC, Form::Plain}, {"int2", 0x3FD, Form::Plain}, {"int1", 0x3FE, Form::Plain}, {"int0", 0x3FF, Form::Plain},
      {"break", 0xFFFB, Form::Plain}}},
    {"DalenB", "", ".text", 2, "out.pgm", dalenBVectors(Form::Plain)},
    {"PavoJ", "", ".text", 2, "out.pgm", dalenBVectors(Form::Plain)},
    {"DalenC", "", ".text", 2, "out.pgm", dalenBVectors(Form::Jump)},
};

// The units of an Intel hex file by unit address (words read high byte
// first), and every address that a second record wrote again.
struct LoadImage {
    std::map<std::uint32_t, std::uint32_t> units;
    std::vector<std::uint32_t> writtenTwice;
};

inline LoadImage loadImage(const std::string& text, unsigned unit) {
    LoadImage image;
    std::uint32_t upper = 0;
    std::size_t at = 0;
    while ((at = text.find(':', at)) != std::string::npos) {
        auto byteAt = [&](std::size_t i) { return static_cast<std::uint32_t>(std::stoul(text.substr(at + 1 + 2 * i, 2), nullptr, 16)); };
        const std::uint32_t count = byteAt(0);
        const std::uint32_t address = byteAt(1) << 8 | byteAt(2);
        const std::uint32_t type = byteAt(3);
        if (type == 4) upper = byteAt(4) << 8 | byteAt(5);
        if (type == 0) {
            for (std::uint32_t i = 0; i < count / unit; ++i) {
                std::uint32_t value = 0;
                for (unsigned b = 0; b < unit; ++b) value = value << 8 | byteAt(4 + i * unit + b);
                const std::uint32_t where = (upper << 16) + address + i;
                if (!image.units.emplace(where, value).second) {
                    image.writtenTwice.push_back(where);
                    image.units[where] = value;
                }
            }
        }
        ++at;
    }
    return image;
}

// The entry the vector must hold, unit by unit, for a target address.
inline std::vector<std::uint32_t> entry(const Vector& v, unsigned unit, std::uint32_t target) {
    if (unit == 2) {
        if (v.form == Form::Jump) return {0xB180, target};
        return {target};
    }
    switch (v.form) {
    case Form::Jump: return {0x8D, target >> 8 & 0xFF, target & 0xFF};
    case Form::Relative: return {0x8B, (target - (v.address + 2)) & 0xFF};
    case Form::Plain: break;
    }
    return {target >> 8 & 0xFF, target & 0xFF};
}

// A symbol's value from a symbol file ("name X value"), or -1 when absent.
inline std::int64_t symbolValue(const std::string& symFile, const std::string& name) {
    std::size_t at = 0;
    while (at < symFile.size()) {
        std::size_t end = symFile.find('\n', at);
        if (end == std::string::npos) end = symFile.size();
        std::string line = symFile.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(name + " ", 0) == 0 && line.size() >= 8) return std::stoll(line.substr(line.size() - 8), nullptr, 16);
        at = end + 1;
    }
    return -1;
}

}  // namespace vectortable
