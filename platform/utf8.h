// UTF-8 encoding of one code point: the editor's shown text, the watch window's
// character values and the register masks' texts all write their characters this way.
#pragma once
#include <string>

namespace platform {

void AppendUtf8(std::string& out, char32_t c);

}  // namespace platform
