/*
 * Turns hex text into runs of bytes at addresses and reworks such runs for a download.
 * ParseIntelHex collects its runs aside and hands them over only on success, in file order and
 * possibly overlapping. Normalize sorts and joins them, and Pad starts from that sorted form to
 * fill the gaps. Within and ByteCount inspect the runs as they stand, sorted or not.
 */
#include "ide/debug/connection/load_image.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace targetconn {

namespace {

constexpr uint8_t kRecordData = 0x00;
constexpr uint8_t kRecordEnd = 0x01;
constexpr uint8_t kRecordSegment = 0x02;
constexpr uint8_t kRecordStartSegment = 0x03;
constexpr uint8_t kRecordLinear = 0x04;
constexpr uint8_t kRecordStartLinear = 0x05;
// Count, address (2), type and check sum around the data.
constexpr size_t kRecordOverhead = 5;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The bytes of one record line (after ':'); false when a character is not a hex digit or the
// digits are odd in number.
bool RecordBytes(std::string_view line, std::vector<uint8_t>& bytes) {
    bytes.clear();
    // The caller has checked that the line starts with ':', so the size is at least 1 and the
    // subtraction cannot wrap.
    if ((line.size() - 1) % 2 != 0) return false;
    for (size_t i = 1; i + 1 < line.size(); i += 2) {
        const int high = HexDigit(line[i]), low = HexDigit(line[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return true;
}

}  // namespace

bool ParseIntelHex(const std::string& text, Image& image) {
    image.clear();
    Image out;
    uint32_t base = 0;
    std::vector<uint8_t> bytes;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.empty()) continue;
        if (line[0] != ':' || !RecordBytes(line, bytes) || bytes.size() < kRecordOverhead) return false;
        const size_t count = bytes[0];
        if (bytes.size() != count + kRecordOverhead) return false;
        uint8_t sum = 0;
        // The check sum byte makes a whole record add up to 0 modulo 256: 02 00 00 04 08 00 F2
        // gives 0x100, which is 0 in a byte.
        for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
        if (sum != 0) return false;
        const uint32_t offset = (static_cast<uint32_t>(bytes[1]) << 8) | bytes[2];
        const uint8_t* data = bytes.data() + 4;
        switch (bytes[3]) {
            case kRecordData:
                if (count == 0) break;
                // A record that goes on where the one before it ended extends its run: a program file
                // is one run, not one per record.
                if (!out.empty() &&
                    static_cast<uint64_t>(out.back().address) + out.back().bytes.size() == base + offset) {
                    out.back().bytes.insert(out.back().bytes.end(), data, data + count);
                } else {
                    out.push_back({base + offset, std::vector<uint8_t>(data, data + count)});
                }
                break;
            case kRecordEnd: image = std::move(out); return true;
            case kRecordSegment:
                if (count != 2) return false;
                // The base holds for the data records that follow until another base record
                // replaces it; 10 00 gives 0x10000 here, and 08 00 in a linear record gives
                // 0x08000000.
                base = ((static_cast<uint32_t>(data[0]) << 8) | data[1]) << 4;
                break;
            case kRecordLinear:
                if (count != 2) return false;
                base = ((static_cast<uint32_t>(data[0]) << 8) | data[1]) << 16;
                break;
            case kRecordStartSegment:
            case kRecordStartLinear: break;
            default: return false;
        }
    }
    // Text that stops without an end record is accepted with the runs read so far, and empty text
    // gives an empty image.
    image = std::move(out);
    return true;
}

Image Normalize(const Image& image) {
    // The usual file has runs that do not overlap: order and join them directly.
    std::vector<const Segment*> order;
    for (const Segment& s : image) {
        if (!s.bytes.empty()) order.push_back(&s);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Segment* a, const Segment* b) { return a->address < b->address; });
    bool overlap = false;
    for (size_t i = 1; i < order.size() && !overlap; ++i) {
        // In sorted order, comparing neighbours is enough to find whether any runs overlap. A run
        // of 16 bytes at 0x100 ends at 0x110: a next run at 0x10F overlaps, while one at 0x110
        // only touches and is joined below.
        overlap = static_cast<uint64_t>(order[i - 1]->address) + order[i - 1]->bytes.size() > order[i]->address;
    }
    Image out;
    if (!overlap) {
        for (const Segment* s : order) {
            if (!out.empty() && static_cast<uint64_t>(out.back().address) + out.back().bytes.size() == s->address) {
                out.back().bytes.insert(out.back().bytes.end(), s->bytes.begin(), s->bytes.end());
            } else {
                out.push_back(*s);
            }
        }
        return out;
    }
    // Overlapping runs: byte by byte, a later byte of the file winning.
    std::map<uint64_t, uint8_t> single;
    // Walking the image in file order, not address order, is what lets the later byte win. The
    // 64-bit keys sort bytes past 0xFFFFFFFF last, where the loop below drops them.
    for (const Segment& s : image) {
        for (size_t i = 0; i < s.bytes.size(); ++i) single[static_cast<uint64_t>(s.address) + i] = s.bytes[i];
    }
    for (const auto& [address, value] : single) {
        if (address > 0xFFFFFFFFull) break;
        if (!out.empty() && out.back().address + out.back().bytes.size() == address) {
            out.back().bytes.push_back(value);
        } else {
            out.push_back({static_cast<uint32_t>(address), {value}});
        }
    }
    return out;
}

Image Pad(const Image& image, uint32_t length, uint8_t value) {
    const Image sorted = Normalize(image);
    Image out;
    uint64_t next = 0;
    // Clips the range to length and adds nothing when it is then empty or reversed. Runs of the
    // image beyond length are therefore kept whole, with no padding between them.
    auto fill = [&](uint64_t from, uint64_t to) {
        if (to > length) to = length;
        if (from < to) out.push_back({static_cast<uint32_t>(from), std::vector<uint8_t>(to - from, value)});
    };
    for (const Segment& s : sorted) {
        fill(next, s.address);
        out.push_back(s);
        next = std::max<uint64_t>(next, static_cast<uint64_t>(s.address) + s.bytes.size());
    }
    // With length 16 and four bytes at address 4, the fills cover 0 to 4 and 8 to 16, and the join
    // below makes one run of 16 bytes.
    fill(next, length);
    // Pad runs touch file runs: join them.
    Image joined;
    for (Segment& s : out) {
        if (!joined.empty() && joined.back().address + joined.back().bytes.size() == s.address) {
            joined.back().bytes.insert(joined.back().bytes.end(), s.bytes.begin(), s.bytes.end());
        } else {
            joined.push_back(std::move(s));
        }
    }
    return joined;
}

bool Within(const Image& image, uint32_t start, uint32_t end) {
    for (const Segment& s : image) {
        if (s.bytes.empty()) continue;
        // The end is exclusive, so a run may finish exactly on it. The 64-bit sum keeps a run near
        // the top of the address space from wrapping round and passing.
        if (s.address < start || static_cast<uint64_t>(s.address) + s.bytes.size() > end) return false;
    }
    return true;
}

uint64_t ByteCount(const Image& image) {
    uint64_t n = 0;
    // Bytes of overlapping runs count once for each run, unless the image was normalised first.
    for (const Segment& s : image) n += s.bytes.size();
    return n;
}

}  // namespace targetconn
