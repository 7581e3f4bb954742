// The kernel configuration header "NrSysGen.h": written whole when created,
// read back into the wizard's values, and rewritten only between its four
// pairs of delimiter lines so that everything the user keeps outside them
// survives. The text forms are what the file forms read and write.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "kernelgen/kinds.h"
#include "kernelgen/text_lines.h"

namespace kernelgen {

inline constexpr const char* kHeaderName = "NrSysGen.h";

// The whole header.
std::string HeaderText(const SysGenValues& values, uint32_t driverCount);
// False when the text is no header of this form; `values` keeps what was
// read before the failure (the caller zeroes it first).
bool ParseHeaderText(std::string_view text, SysGenValues& values);
// The text with the four sections replaced; false (and `out` unspecified)
// when a section is missing, broken or out of order.
bool RewriteHeaderText(std::string_view text, const SysGenValues& values, uint32_t driverCount, std::string& out);

// The file forms. A header that cannot be read parses as a failure and
// rewrites as an empty file (which fails); a failed rewrite leaves the file
// and gives its cause in `reason` (as ReplaceTextFile).
bool WriteHeader(const std::string& path, const SysGenValues& values, uint32_t driverCount, std::string* reason = nullptr);
bool ParseHeader(const std::string& path, SysGenValues& values);
RewriteResult RewriteHeader(const std::string& path, const SysGenValues& values, uint32_t driverCount, std::string* reason = nullptr);

}  // namespace kernelgen
