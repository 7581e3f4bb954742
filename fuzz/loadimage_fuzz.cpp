// Fuzz target of the connection's file readers: the input as an Intel hex text (read whole,
// ordered, padded, tested against a window), as a binary placed in a window, and as a packed
// download request.
#include <cstdint>
#include <string>

#include "ide/debug/connection/comm.h"
#include "ide/debug/connection/load_image.h"

namespace {
// Padding beyond this would only cost time.
constexpr uint32_t kPadLength = 0x10000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  targetconn::Image image;
  if (targetconn::ParseIntelHex(text, image)) {
    const targetconn::Image sorted = targetconn::Normalize(image);
    const targetconn::Image padded = targetconn::Pad(sorted, kPadLength, 0xFF);
    if (targetconn::ByteCount(padded) < targetconn::ByteCount(sorted)) __builtin_trap();
    targetconn::Within(sorted, 0x100, 0x200);
  }
  const uint32_t at = size >= 2 ? (static_cast<uint32_t>(data[0]) << 8 | data[1]) : 0;
  const targetconn::Image binary = {{at, std::vector<uint8_t>(data, data + size)}};
  targetconn::Within(binary, 0x1000, 0x2000);
  targetconn::DownloadRequest request;
  targetconn::UnpackDownloadRequest(data, size, request);
  return 0;
}
