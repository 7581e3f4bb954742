// Writes the linker's scale inputs into a folder: N object modules of R
// routines each, every routine a public label that calls two routines of the
// next module (the last module calls the first), and a command file giving
// the ROM range they need.
//   qlink_inputs <folder> <modules> <routines>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "coff/objectbuilder.h"

namespace {

constexpr std::uint8_t kCall = 0xCD;
constexpr std::uint8_t kReturn = 0xC9;
constexpr std::uint32_t kRoutineBytes = 7;  // two calls and a return
// Symbol indices: ".file" and its entry, the section symbol and its entry,
// then the publics, then the externals.
constexpr std::uint32_t kFirstPublic = 4;

std::string label(int module, int routine) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "routine_%d_%d", module, routine);
    return buffer;
}

coff::Bytes module(int m, int modules, int routines) {
    using namespace coff;
    const int next = (m + 1) % modules;
    Bytes code;
    std::vector<BuildReloc> relocs;
    std::vector<BuildSymbol> symbols;
    const auto externBase = kFirstPublic + static_cast<std::uint32_t>(routines);
    for (int r = 0; r < routines; ++r) {
        symbols.push_back({label(m, r), static_cast<std::uint32_t>(code.size()), 1});
        for (int c = 0; c < 2; ++c) {
            const auto target = static_cast<std::uint32_t>((r + c) % routines);
            relocs.push_back({static_cast<std::uint32_t>(code.size() + 1), externBase + target, 2, 16});
            code.insert(code.end(), {kCall, 0x00, 0x00});
        }
        code.push_back(kReturn);
    }
    for (int r = 0; r < routines; ++r) symbols.push_back({label(next, r)});
    char file[32];
    std::snprintf(file, sizeof file, "m%d.s", m);
    return buildObject(kProcOrvoB, {{".text", 0x800, code, relocs, 0}}, symbols, file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: qlink_inputs <folder> <modules> <routines>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int modules = std::atoi(argv[2]), routines = std::atoi(argv[3]);
    if (modules < 1 || routines < 1) {
        std::fprintf(stderr, "qlink_inputs: modules and routines must be at least 1\n");
        return 2;
    }
    std::filesystem::create_directories(folder);
    std::ofstream list(folder / "objects.lnk");
    for (int m = 0; m < modules; ++m) {
        const coff::Bytes bytes = module(m, modules, routines);
        std::string name = "m";  // built by appending: GCC 12 warns falsely on "m" + std::to_string(m)
        name += std::to_string(m) + ".o";
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        list << name << "\n";
    }
    // The code outgrows the 64K of the default ROM; -r lets the 16-bit call
    // fields wrap.
    const unsigned long bytes = static_cast<unsigned long>(modules) * routines * kRoutineBytes;
    std::ofstream(folder / "range.lnk") << "range ROM 0:0" << std::hex << std::uppercase << ((bytes | 0xFFFF) + 0x10000) << "h\n";
    return 0;
}
