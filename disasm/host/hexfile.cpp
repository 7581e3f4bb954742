#include "disasm/host/hexfile.h"

#include <algorithm>
#include <cstring>
#include <fstream>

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

// The bytes a record holds besides its data: count, two address bytes, type, checksum.
constexpr std::size_t kRecordFrame = 5;
// The shortest record text: the colon and the frame's bytes in hex.
constexpr std::size_t kShortestRecord = 1 + 2 * kRecordFrame;

constexpr std::uint64_t kAddressSpace = 1ull << 32;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The record's bytes after the colon, checked for form and checksum.
bool recordBytes(const std::string& line, std::vector<std::uint8_t>* out) {
    std::size_t size = line.size();
    while (size > 0 && (line[size - 1] == '\r' || line[size - 1] == ' ')) {
        --size;
    }
    if (size < kShortestRecord || line[0] != ':' || (size - 1) % 2 != 0) {
        return false;
    }
    out->resize((size - 1) / 2);
    unsigned sum = 0;
    for (std::size_t i = 1, n = 0; i < size; i += 2, ++n) {
        const int hi = hexDigit(line[i]), lo = hexDigit(line[i + 1]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        (*out)[n] = static_cast<std::uint8_t>(hi << 4 | lo);
        sum += static_cast<unsigned>(hi << 4 | lo);
    }
    return (sum & 0xFF) == 0 && out->size() == static_cast<std::size_t>((*out)[0]) + kRecordFrame;
}

// The data records in file order, a record that continues the one before
// joined to it: a file written in address order comes in one piece per range.
struct Piece {
    std::uint64_t address = 0;
    std::vector<std::uint8_t> bytes;
    std::uint64_t end() const { return address + bytes.size(); }
};

// The pieces laid out in address order, adjacent and overlapping ones joined;
// where pieces overlap the later one in the file wins, as it would written
// byte by byte.
void layOut(std::vector<Piece>* pieces, std::vector<ByteRun>* runs) {
    runs->clear();
    std::vector<std::size_t> order(pieces->size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return (*pieces)[a].address < (*pieces)[b].address; });
    // The ranges: each with its first address, its end and the pieces in it.
    struct Range {
        std::uint64_t address, end;
        std::size_t first, count;  // into `order`
    };
    std::vector<Range> ranges;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Piece& piece = (*pieces)[order[i]];
        if (!ranges.empty() && piece.address <= ranges.back().end) {
            ranges.back().end = std::max(ranges.back().end, piece.end());
            ++ranges.back().count;
        } else {
            ranges.push_back({piece.address, piece.end(), i, 1});
        }
    }
    runs->reserve(ranges.size());
    for (const Range& range : ranges) {
        ByteRun run;
        run.address = static_cast<std::uint32_t>(range.address);
        if (range.count == 1) {
            run.bytes = std::move((*pieces)[order[range.first]].bytes);
        } else {
            run.bytes.resize(range.end - range.address);
            // In file order, so that a later piece overwrites an earlier one.
            std::vector<std::size_t> inFile(order.begin() + static_cast<std::ptrdiff_t>(range.first),
                                            order.begin() + static_cast<std::ptrdiff_t>(range.first + range.count));
            std::sort(inFile.begin(), inFile.end());
            for (std::size_t index : inFile) {
                const Piece& piece = (*pieces)[index];
                std::memcpy(run.bytes.data() + (piece.address - range.address), piece.bytes.data(), piece.bytes.size());
            }
        }
        runs->push_back(std::move(run));
    }
    pieces->clear();
}

}  // namespace

bool readIntelHex(const std::string& path, std::vector<ByteRun>* runs, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    std::vector<Piece> pieces;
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
        case kData: {
            if (count == 0) {
                break;
            }
            // Addresses wrap at 32 bits, as the base plus offset does: a
            // record that runs past the top goes on at 0.
            const std::uint32_t at = base + offset;
            const std::uint32_t first = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(count, kAddressSpace - at));
            if (!pieces.empty() && pieces.back().end() == at) {
                pieces.back().bytes.insert(pieces.back().bytes.end(), data, data + first);
            } else {
                pieces.push_back({at, std::vector<std::uint8_t>(data, data + first)});
            }
            if (first < count) {
                pieces.push_back({0, std::vector<std::uint8_t>(data + first, data + count)});
            }
            break;
        }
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
    layOut(&pieces, runs);
    return true;
}

}  // namespace disasm
