// A program or file image to download: runs of bytes at addresses, read from an Intel hex text
// or a binary, checked whole before anything is written, put in ascending order, and padded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace targetconn {

struct Segment {
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
};
using Image = std::vector<Segment>;

// Intel hex records: 00 data, 01 end, 02 extended segment address, 04 extended linear address;
// 03 and 05 (start addresses) are ignored. A data record that begins where the run before it
// (in file order) ends extends that run. False, with nothing in the image, when any record is
// malformed, has a wrong check sum or an unknown type. Lines after the end record are not read.
bool ParseIntelHex(const std::string& text, Image& image);

// Sorted by address, overlapping and adjacent runs joined (a later byte of the file wins).
Image Normalize(const Image& image);

// The units of [0, length) that the image leaves get the pad value; the result is normalised.
Image Pad(const Image& image, uint32_t length, uint8_t value);

// True when every byte lies in [start, end).
bool Within(const Image& image, uint32_t start, uint32_t end);

uint64_t ByteCount(const Image& image);

}  // namespace targetconn
