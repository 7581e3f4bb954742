// Loading: the assign pre-pass, every object module, the library search
// and the "$Pad" section that always exists afterwards.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "qlink/link.h"

namespace qlink {

void lnkLoadObjects();
// The name a report gives a module: its object file, or the library with the
// member as "library(member)".
std::string lnkInputName(const LinkInput* input);
void lnkReadObject(LinkInput* input);
// A symbol's name as the module spells it, up to its first zero byte and
// uncapped; nothing when a long name's offset lies outside the string table.
std::optional<std::string_view> lnkSymbolNameView(const LinkInput* module, const coff::CoffSymbol& s);
// The module's symbol name at an index ("" when the index is out of range).
std::string lnkModuleSymbolName(const LinkInput* module, std::uint32_t index);
// The same name interned, without a copy on the way.
const char* lnkInternModuleSymbolName(const LinkInput* module, std::uint32_t index);
// A checked view of a module's bytes: fatal 10 when the span runs past the end.
const std::uint8_t* lnkModuleBytes(const LinkInput* module, std::uint64_t offset, std::uint64_t count);
// Reads the symbol entry at an index of a module.
coff::CoffSymbol lnkModuleSymbol(const LinkInput* module, std::uint32_t index);
// Reads auxiliary entry k of the symbol at an index.
coff::CoffAuxEntry lnkModuleAux(const LinkInput* module, std::uint32_t index, unsigned k);
// The name at an offset of the module's string table, ending at its zero
// byte or the table's end; nothing when the offset lies outside the names.
std::optional<std::string_view> lnkModuleString(const LinkInput* module, std::uint32_t offset);
// The intermediate command file, read from its start: calls `line` for
// every line after the command line with its first token scanned.
void lnkReadCommandFile(void (*line)(), bool echoToMap);

}  // namespace qlink
