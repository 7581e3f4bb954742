// The debugger's answers are outside input: every reader must stay inside the caller's record for
// any text. The first byte picks the reader and the size of the caller's record; the rest is the
// answer as the channel would hold it (cut to 4094 bytes).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "xtbridge/answer_parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int pick = data[0] % 6;
    const int records = data[0] / 6;  // 0 to 42: the caller's record count
    xtbridge::AnswerBuffer answer;
    answer.Set(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (pick) {
        case 0: {
            auto regs = std::make_unique<toolhost::XT_REGISTERS>();
            xtbridge::ReadRegisterFile(answer, *regs);
            if (regs->count < 0 || regs->count > toolhost::kXtMaxRegisters) std::abort();
            for (int i = 0; i < regs->count; ++i)
                if (strnlen(regs->entries[i].name, toolhost::kXtRegisterNameSize) == toolhost::kXtRegisterNameSize)
                    std::abort();
            break;
        }
        case 1: {
            std::vector<std::uint32_t> words(static_cast<std::size_t>(records));
            toolhost::XT_MEMORY mem{0x1000, static_cast<std::uint32_t>(records), words.data()};
            xtbridge::ReadMemoryFile(answer, mem);
            break;
        }
        case 2: {
            std::vector<toolhost::XT_DISASM> rows(static_cast<std::size_t>(records));
            std::uint16_t count = static_cast<std::uint16_t>(records);
            xtbridge::ReadDissAssembleFile(answer, rows.data(), count);
            if (count > records) std::abort();
            break;
        }
        case 3: {
            std::vector<std::uint32_t> addresses(static_cast<std::size_t>(records));
            int count = -1;
            xtbridge::ReadBreakListFile(answer, addresses.data(), records, count);
            if (count < 0 || count > records) std::abort();
            break;
        }
        case 4: {
            std::string file;
            int line = 0;
            xtbridge::ReadLineInfo(answer, file, line);
            if (file.size() > static_cast<std::size_t>(answer.Length())) std::abort();
            break;
        }
        default: {
            std::uint32_t address = 0;
            xtbridge::ReadAddressInfo(answer, address);
            std::vector<std::string> stack;
            xtbridge::ReadStackFile(answer, stack);
            std::string value;
            xtbridge::ReadVarValueFile(answer, value);
            break;
        }
    }
    return 0;
}
