// A host for disassembler modules: loads a module by file name, binds its
// entry and calls it the way the IDE does (a listing with text, a call query
// without). The tests, the listing tool and anything else that drives a
// module go through here.
#pragma once

#include "disasm/common/disasm.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace disasm {

// Units handed to every call: enough for the longest instruction of any
// module, including the bounded prefix runs of the OrvoN and OrvoD decoders.
inline constexpr std::size_t kUnitsPerCall = kMaxLength;

struct Decoded {
    std::uint32_t result = 0;  // what the entry returned
    std::uint32_t flags = 0;   // the flags word after the call
    std::string text;          // the line; empty for a call without text
};

struct ListedLine {
    std::uint32_t address = 0;
    std::vector<Unit> units;  // the units the instruction covers
    std::string text;
};

class DisasmModule {
public:
    // Null on failure, with the reason in *error.
    static std::unique_ptr<DisasmModule> open(const std::string& path, std::string* error);
    ~DisasmModule();
    DisasmModule(const DisasmModule&) = delete;
    DisasmModule& operator=(const DisasmModule&) = delete;

    EntryFunction entry() const { return entry_; }

    // One listing call: `code` must hold kUnitsPerCall units.
    Decoded list(std::uint32_t flags, std::uint32_t address, const Unit* code) const;
    // The call query: the same call without a text buffer.
    Decoded query(std::uint32_t flags, std::uint32_t address, const Unit* code) const;

    // Lists an image from its first unit on, as the disassembly view does:
    // line after line until a call returns 0 or the image is used up. Units
    // past the image's end read as 0.
    std::vector<ListedLine> listImage(std::uint32_t flags, std::uint32_t address,
                                      const std::vector<Unit>& image) const;

private:
    DisasmModule(void* handle, EntryFunction entry) : handle_(handle), entry_(entry) {}
    void* handle_;
    EntryFunction entry_;
};

}  // namespace disasm
