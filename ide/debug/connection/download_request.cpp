/*
 * Packs a download request into a flat block of fixed size and reads it back, both directions
 * sharing one set of offsets. Numbers go through Put and Get, low byte first; the path is a
 * zero-terminated string in a field of its own.
 */
#include <algorithm>
#include <cstring>

#include "ide/debug/connection/comm.h"

namespace targetconn {

namespace {
// Offsets of the packed request.
constexpr size_t kAtStart = 0;
constexpr size_t kAtEnd = 4;
constexpr size_t kAtLoadAddress = 8;
constexpr size_t kAtPath = 10;
constexpr size_t kAtUnitKind = 1050;
constexpr size_t kAtWriteCode = 1054;
constexpr size_t kAtMemoryClass = 1058;
constexpr size_t kAtAddressGiven = 1062;

// Writes the low n bytes of the value: 0x1234 with n = 2 becomes 34 12. The caller has to keep at
// + n within the block.
void Put(std::vector<uint8_t>& block, size_t at, uint32_t value, int n) {
    for (int i = 0; i < n; ++i) block[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
uint32_t Get(const uint8_t* block, size_t at, int n) {
    uint32_t value = 0;
    for (int i = n - 1; i >= 0; --i) value = (value << 8) | block[at + i];
    return value;
}
}  // namespace

std::vector<uint8_t> PackDownloadRequest(const DownloadRequest& request) {
    std::vector<uint8_t> block(kDownloadRequestSize, 0);
    Put(block, kAtStart, request.windowStart, 4);
    Put(block, kAtEnd, request.windowEnd, 4);
    Put(block, kAtLoadAddress, request.loadAddress, 2);
    // A longer path is cut to one less than its field, so a zero of the cleared block remains to
    // end it.
    const size_t n = std::min(request.path.size(), kDownloadPathSize - 1);
    std::memcpy(block.data() + kAtPath, request.path.data(), n);
    Put(block, kAtUnitKind, request.unitKind, 4);
    Put(block, kAtWriteCode, request.writeCode, 4);
    Put(block, kAtMemoryClass, request.memoryClass, 4);
    Put(block, kAtAddressGiven, request.addressGiven, 4);
    return block;
}

bool UnpackDownloadRequest(const uint8_t* block, size_t size, DownloadRequest& request) {
    if (block == nullptr || size < kDownloadRequestSize) return false;
    // A path field without a zero is refused before anything is assigned, so a false return leaves
    // the request as it was.
    const void* end = std::memchr(block + kAtPath, 0, kDownloadPathSize);
    if (end == nullptr) return false;
    request.windowStart = Get(block, kAtStart, 4);
    request.windowEnd = Get(block, kAtEnd, 4);
    request.loadAddress = static_cast<uint16_t>(Get(block, kAtLoadAddress, 2));
    request.path.assign(reinterpret_cast<const char*>(block + kAtPath),
                        static_cast<const uint8_t*>(end) - (block + kAtPath));
    request.unitKind = Get(block, kAtUnitKind, 4);
    request.writeCode = Get(block, kAtWriteCode, 4);
    request.memoryClass = Get(block, kAtMemoryClass, 4);
    request.addressGiven = Get(block, kAtAddressGiven, 4);
    return true;
}

}  // namespace targetconn
