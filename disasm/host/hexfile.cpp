#include "disasm/host/hexfile.h"

#include <fstream>
#include <map>

namespace disasm {
namespace {

enum RecordType : unsigned {
    kData = 0x00,
    kEndOfFile = 0x01,
    kSegmentAddress = 0x02,
    kStartSegment = 0x03,
    kLinearAddress = 0x04,
    kStartLinear = 0x05,
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The record's bytes after the colon, checked for form and checksum.
bool recordBytes(const std::string& line, std::vector<std::uint8_t>* out) {
    std::string text = line;
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    if (text.size() < 11 || text[0] != ':' || (text.size() - 1) % 2 != 0) {
        return false;
    }
    out->clear();
    unsigned sum = 0;
    for (std::size_t i = 1; i < text.size(); i += 2) {
        const int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        out->push_back(static_cast<std::uint8_t>(hi << 4 | lo));
        sum += static_cast<unsigned>(hi << 4 | lo);
    }
    return (sum & 0xFF) == 0 && out->size() == static_cast<std::size_t>((*out)[0]) + 5;
}

}  // namespace

bool readIntelHex(const std::string& path, std::vector<ByteRun>* runs, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    std::map<std::uint32_t, std::uint8_t> memory;
    std::uint32_t base = 0;
    std::string line;
    std::vector<std::uint8_t> record;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line == "\r") {
            continue;
        }
        if (!recordBytes(line, &record)) {
            *error = path + ": line " + std::to_string(number) + ": not an Intel hex record";
            return false;
        }
        const unsigned count = record[0];
        const std::uint32_t offset = static_cast<std::uint32_t>(record[1]) << 8 | record[2];
        const std::uint8_t* data = record.data() + 4;
        switch (record[3]) {
        case kData:
            for (unsigned i = 0; i < count; ++i) {
                memory[base + offset + i] = data[i];
            }
            break;
        case kEndOfFile: break;
        case kSegmentAddress:
        case kLinearAddress:
            if (count != 2) {
                *error = path + ": line " + std::to_string(number) + ": bad address record";
                return false;
            }
            base = (static_cast<std::uint32_t>(data[0]) << 8 | data[1]) << (record[3] == kSegmentAddress ? 4 : 16);
            break;
        case kStartSegment:
        case kStartLinear: break;
        default:
            *error = path + ": line " + std::to_string(number) + ": unknown record type";
            return false;
        }
    }
    runs->clear();
    for (const auto& [address, byte] : memory) {
        if (runs->empty() || runs->back().address + runs->back().bytes.size() != address) {
            runs->push_back({address, {}});
        }
        runs->back().bytes.push_back(byte);
    }
    return true;
}

}  // namespace disasm
