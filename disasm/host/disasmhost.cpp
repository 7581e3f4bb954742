#include "disasm/host/disasmhost.h"

#include "platform/dynlib.h"

#include <algorithm>

namespace disasm {

std::unique_ptr<DisasmModule> DisasmModule::open(const std::string& path, std::string* error) {
    platform::LibraryHandle handle = platform::libraryOpen(path);
    if (handle == nullptr) {
        *error = platform::libraryError();
        return nullptr;
    }
    void* symbol = platform::librarySymbol(handle, kEntryName);
    if (symbol == nullptr) {
        *error = platform::libraryError();
        platform::libraryClose(handle);
        return nullptr;
    }
    return std::unique_ptr<DisasmModule>(
        new DisasmModule(handle, reinterpret_cast<EntryFunction>(symbol)));
}

DisasmModule::~DisasmModule() {
    platform::libraryClose(handle_);
}

Decoded DisasmModule::list(std::uint32_t flags, std::uint32_t address, const Unit* code) const {
    char text[kTextSize] = {};
    Decoded out;
    out.flags = flags;
    out.result = entry_(&out.flags, address, code, text);
    out.text = text;
    return out;
}

Decoded DisasmModule::query(std::uint32_t flags, std::uint32_t address, const Unit* code) const {
    Decoded out;
    out.flags = flags;
    out.result = entry_(&out.flags, address, code, nullptr);
    return out;
}

std::vector<ListedLine> DisasmModule::listImage(std::uint32_t flags, std::uint32_t address,
                                                const std::vector<Unit>& image) const {
    std::vector<ListedLine> lines;
    std::size_t at = 0;
    while (at < image.size()) {
        Unit window[kUnitsPerCall] = {};
        std::size_t available = std::min(kUnitsPerCall, image.size() - at);
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(at), available, window);
        Decoded line = list(flags, address + static_cast<std::uint32_t>(at), window);
        if (line.result == 0) {
            break;
        }
        std::size_t covered = std::min<std::size_t>(line.result, image.size() - at);
        ListedLine listed;
        listed.address = address + static_cast<std::uint32_t>(at);
        listed.units.assign(image.begin() + static_cast<std::ptrdiff_t>(at),
                            image.begin() + static_cast<std::ptrdiff_t>(at + covered));
        listed.text = std::move(line.text);
        lines.push_back(std::move(listed));
        at += line.result;
    }
    return lines;
}

}  // namespace disasm
