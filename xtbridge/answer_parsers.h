// Readers of the debugger's answers into the exchanged records. Each reads the last answer line by
// line and stays inside the caller's record whatever the debugger wrote.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolhost/xtensa_bridge.h"
#include "xtbridge/answer.h"

namespace xtbridge {

// "info all-registers": one entry per line ("%s%8x"), at most 150; names cut at 99 characters.
bool ReadRegisterFile(const AnswerBuffer& answer, toolhost::XT_REGISTERS& regs);
// "x/Nxw": "%8x%s%8x%8x%8x%8x" per non-empty line; line k must carry address + 16k.
bool ReadMemoryFile(const AnswerBuffer& answer, toolhost::XT_MEMORY& mem);
// "disassemble": `count` records at most; count becomes the records filled minus 2, never below 0.
bool ReadDissAssembleFile(const AnswerBuffer& answer, toolhost::XT_DISASM* out, std::uint16_t& count);
// "info breakpoints": the addresses of the lines that start with a digit, at most `max`.
bool ReadBreakListFile(const AnswerBuffer& answer, std::uint32_t* addresses, int max, int& count);
// "info line *ADDR": the line number and the quoted file name; false without "starts".
bool ReadLineInfo(const AnswerBuffer& answer, std::string& file, int& line);
// "info line FILE:LINE": the number from the first "0x"; false without "starts" or without "0x".
bool ReadAddressInfo(const AnswerBuffer& answer, std::uint32_t& address);
// "info stack": every non-empty line appended.
void ReadStackFile(const AnswerBuffer& answer, std::vector<std::string>& lines);
// "print": the last non-empty line; kept when there is none.
void ReadVarValueFile(const AnswerBuffer& answer, std::string& value);
// "output $REG": the decimal number at the start of the first line; false when that line is
// empty or absent (the value is then kept).
bool ReadRegisterValue(const AnswerBuffer& answer, std::uint32_t& value);

}  // namespace xtbridge
