// qdislist: lists the code of an Intel hex file through a disassembler
// module, as the IDE's disassembly view does.
//   qdislist [-adl] [-w] <module> <file.hex>
// <module> is a path, or a module name looked up beside this program
// (qdisorvon or qdisorvon.so). -adl lists in the long-address mode; -w takes
// the bytes as little-endian 16-bit words (the word-oriented processors).
#include "disasm/host/disasmhost.h"
#include "disasm/host/hexfile.h"
#include "platform/paths.h"

#include <cstdio>
#include <string>

namespace {

// Shown beside the units at the end of a run that hold no whole instruction.
constexpr const char* kIncompleteText = "(cut off by the end of the code)";

int usage() {
    std::fprintf(stderr, "usage: qdislist [-adl] [-w] <module> <file.hex>\n");
    return 2;
}

std::string modulePath(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return name;
    }
    std::string file = name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0 ? name : name + ".so";
    return platform::folderOfCode(reinterpret_cast<const void*>(&usage)) + file;
}

}  // namespace

int main(int argc, char** argv) {
    bool adl = false, words = false;
    int at = 1;
    for (; at < argc && argv[at][0] == '-'; ++at) {
        const std::string option = argv[at];
        if (option == "-adl") {
            adl = true;
        } else if (option == "-w") {
            words = true;
        } else {
            return usage();
        }
    }
    if (argc - at != 2) {
        return usage();
    }
    std::string error;
    auto module = disasm::DisasmModule::open(modulePath(argv[at]), &error);
    if (module == nullptr) {
        std::fprintf(stderr, "qdislist: %s\n", error.c_str());
        return 1;
    }
    std::vector<disasm::ByteRun> runs;
    if (!disasm::readIntelHex(argv[at + 1], &runs, &error)) {
        std::fprintf(stderr, "qdislist: %s\n", error.c_str());
        return 1;
    }
    const std::uint32_t flags = adl ? disasm::kLongAddressMode : 0;
    for (const disasm::ByteRun& run : runs) {
        std::vector<disasm::Unit> image;
        if (words) {
            for (std::size_t i = 0; i < run.bytes.size(); i += 2) {
                const unsigned high = i + 1 < run.bytes.size() ? run.bytes[i + 1] : 0;
                image.push_back(static_cast<disasm::Unit>(run.bytes[i] | high << 8));
            }
        } else {
            image.assign(run.bytes.begin(), run.bytes.end());
        }
        const std::uint32_t start = words ? run.address / 2 : run.address;
        std::size_t listed = 0;
        for (const disasm::ListedLine& line : module->listImage(flags, start, image)) {
            std::string units;
            for (disasm::Unit u : line.units) {
                char hex[8];
                std::snprintf(hex, sizeof hex, words ? "%04X " : "%02X ", u);
                units += hex;
            }
            std::printf("%06X  %-16s %s\n", line.address, units.c_str(),
                        line.incomplete ? kIncompleteText : line.text.c_str());
            listed += line.units.size();
        }
        if (listed < image.size()) {
            std::printf("%06zX  (%zu units that do not decode)\n", start + listed, image.size() - listed);
        }
    }
    return 0;
}
