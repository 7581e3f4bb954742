// The expression evaluator of command lines, define commands and the entry
// point. Each returns 0 or an error number; errors found inside are reported
// at once and seen by the caller as -1.
#pragma once
#include "qlink/link.h"

namespace qlink {

int lnkExpression(ExprValue& value);
int lnkAddressExpression(ExprValue& value);
int lnkAbsoluteExpression(ExprValue& value);
// An absolute integer taken as an address, a range end or a length: its
// exact value must lie in 0..FFFFFFFFh however it is written (a sum past the
// top, a difference below 0), else error 19, as a single constant gets.
int lnkAbsoluteAddress(std::uint32_t& address);
// A range of `owner` (a space, section or bank area); one that runs past the
// end of the 32-bit address space is reported here.
int lnkReadRange(RangeEntry& range, const char* owner);

}  // namespace qlink
