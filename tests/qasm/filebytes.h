// Expected output files put together field by field, and the files a run
// left behind read back.
#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

// Bytes of an expected file, little-endian fields appended in order.
struct Expect {
    // Grows only at the end, so the order of the chained calls is the file layout.
    std::vector<std::uint8_t> v;
    Expect& u8(std::uint32_t x) { v.push_back(static_cast<std::uint8_t>(x)); return *this; }
    // Each narrower call keeps only the low bits, so the low byte lands first: 0x1234 is appended
    // as 34 12.
    Expect& u16(std::uint32_t x) { return u8(x).u8(x >> 8); }
    Expect& u32(std::uint32_t x) { return u16(x).u16(x >> 16); }
    Expect& name(const std::string& n) {
        // Always eight bytes: a shorter name is padded with zeros, a longer one cut, and a name of
        // exactly eight gets no terminator.
        for (std::size_t i = 0; i < 8; ++i) u8(i < n.size() ? static_cast<unsigned char>(n[i]) : 0);
        return *this;
    }
    // Fills the same eight bytes as name(), with four zero bytes ahead of the offset.
    Expect& longName(std::uint32_t offset) { return u32(0).u32(offset); }
    Expect& text(const std::string& s) {
        for (char c : s) u8(static_cast<unsigned char>(c));
        return u8(0);
    }
    Expect& zeros(std::size_t n) { v.insert(v.end(), n, 0); return *this; }
    Expect& bytes(std::initializer_list<std::uint8_t> b) { v.insert(v.end(), b); return *this; }
    // Appends 40 bytes: the 8-byte name, six 32-bit fields, two 16-bit counts and the flags.
    Expect& section(const std::string& nm, std::uint32_t phys, std::uint32_t virt, std::uint32_t size, std::uint32_t data,
                    std::uint32_t rel, std::uint32_t lines, std::uint16_t nrel, std::uint16_t nlines, std::uint32_t flags) {
        name(nm);
        return u32(phys).u32(virt).u32(size).u32(data).u32(rel).u32(lines).u16(nrel).u16(nlines).u32(flags);
    }
    // Appends only the 10 bytes after the name, so name() or longName() must come first to make an
    // 18-byte entry. A negative section number keeps its two's complement bits: -1 becomes FF FF.
    Expect& symbol(std::uint32_t value, std::int16_t sect, std::uint16_t type, std::uint8_t cls, std::uint8_t aux) {
        return u32(value).u16(static_cast<std::uint16_t>(sect)).u16(type).u8(cls).u8(aux);
    }
    // The two closing zero fields pad the entry to 18 bytes, the size of a symbol with its name.
    Expect& sectionAux(std::uint32_t size, std::uint16_t rel, std::uint16_t lines, std::uint16_t frags, std::uint32_t first) {
        return u32(size).u16(rel).u16(lines).u16(frags).u32(first).u16(0).u16(0);
    }
    // The width is stored less one: 16 becomes 15.
    Expect& reloc(std::uint32_t address, std::uint32_t index, std::uint8_t op, std::uint8_t width) {
        return u32(address).u32(index).u8(op).u8(width - 1);
    }
};

// A file that cannot be opened reads as empty.
inline std::vector<std::uint8_t> readFile(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}
inline std::string readText(const std::string& name) {
    std::ifstream f(name);
    return std::string(std::istreambuf_iterator<char>(f), {});
}
// The names in the current folder, sorted.
inline std::vector<std::string> folderNames() {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename().string());
    // Directory iteration has no specified order, so sorting lets callers compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}
