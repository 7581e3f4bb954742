// A host for disassembler modules: loads a module by file name, binds its
// entry and calls it the way the IDE does (a listing with text, a call query
// without). The tests, the listing tool and anything else that drives a
// module go through here.
#pragma once

#include "disasm/common/disasm.h"

#include <cstdint>
#include <functional>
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
    // The units left at the end of an image that hold no whole instruction:
    // shown as they are, with no text.
    bool incomplete = false;
};

// A line as streamImage hands it on, valid during the call only.
struct LineView {
    std::uint32_t address = 0;
    const Unit* units = nullptr;
    std::size_t count = 0;
    const char* text = "";  // empty for an incomplete line
    bool incomplete = false;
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
    // line after line until a call returns 0 or the image is used up. An
    // instruction the image's end cuts off is never shown with operands made
    // up of units that are not there: when an instruction near the end needs
    // more units than are left, or decodes differently depending on what
    // would follow, the rest of the image is one incomplete line.
    std::vector<ListedLine> listImage(std::uint32_t flags, std::uint32_t address,
                                      const std::vector<Unit>& image) const;
    // The same lines, each handed to `sink` as soon as it is decoded, with
    // nothing kept: a long image costs no memory beyond itself. Returns the
    // number of units the lines cover.
    std::size_t streamImage(std::uint32_t flags, std::uint32_t address, const Unit* image, std::size_t size,
                            const std::function<void(const LineView&)>& sink) const;

private:
    // Whether the answer for the units left at the end of an image (the
    // first `available` of `units`) fits them and stays the same whatever
    // the missing units would be.
    bool settledAtEnd(std::uint32_t flags, std::uint32_t address, const Unit* units, std::size_t available,
                      const Decoded& answer) const;

    DisasmModule(void* handle, EntryFunction entry) : handle_(handle), entry_(entry) {}
    void* handle_;
    EntryFunction entry_;
};

}  // namespace disasm
