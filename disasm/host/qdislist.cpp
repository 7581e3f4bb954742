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
#include <cstring>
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

// Appends `value` in upper-case hex, at least `digits` digits.
char* putHex(char* out, std::uint64_t value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    char reversed[16];
    int n = 0;
    do {
        reversed[n++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (n < digits) {
        reversed[n++] = '0';
    }
    while (n > 0) {
        *out++ = reversed[--n];
    }
    return out;
}

// "AAAAAA  UU UU ...        text": the address, the units left in a field
// of 16, the text.
void writeLine(const disasm::LineView& line, bool words) {
    constexpr int kUnitsField = 16;
    char buffer[64 + disasm::kMaxLength * 5 + disasm::kTextSize];
    char* out = putHex(buffer, line.address, 6);
    *out++ = ' ';
    *out++ = ' ';
    char* const units = out;
    for (std::size_t i = 0; i < line.count; ++i) {
        out = putHex(out, line.units[i], words ? 4 : 2);
        *out++ = ' ';
    }
    while (out - units < kUnitsField) {
        *out++ = ' ';
    }
    *out++ = ' ';
    const char* text = line.incomplete ? kIncompleteText : line.text;
    const std::size_t length = strnlen(text, disasm::kTextSize);
    std::memcpy(out, text, length);
    out += length;
    *out++ = '\n';
    std::fwrite(buffer, 1, static_cast<std::size_t>(out - buffer), stdout);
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
    // Lines go out through one large buffer as they are made.
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    std::vector<disasm::Unit> image;
    for (disasm::ByteRun& run : runs) {
        if (words) {
            image.resize((run.bytes.size() + 1) / 2);
            for (std::size_t i = 0; i < run.bytes.size(); i += 2) {
                const unsigned high = i + 1 < run.bytes.size() ? run.bytes[i + 1] : 0;
                image[i / 2] = static_cast<disasm::Unit>(run.bytes[i] | high << 8);
            }
        } else {
            image.assign(run.bytes.begin(), run.bytes.end());
        }
        std::vector<std::uint8_t>().swap(run.bytes);
        const std::uint32_t start = words ? run.address / 2 : run.address;
        const std::size_t listed =
            module->streamImage(flags, start, image.data(), image.size(), [&](const disasm::LineView& line) {
                writeLine(line, words);
            });
        if (listed < image.size()) {
            std::printf("%06zX  (%zu units that do not decode)\n", start + listed, image.size() - listed);
        }
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "qdislist: cannot write the listing\n");
        return 1;
    }
    return 0;
}
