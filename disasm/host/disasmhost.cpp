#include "disasm/host/disasmhost.h"

#include "platform/dynlib.h"

#include <algorithm>

namespace disasm {
namespace {

// The second filling of a window that runs past the image (the first is 0).
constexpr Unit kOtherFill = 0xFFFF;
// The values each missing unit is tried with: every byte (the byte modules
// read no more), the low byte of the word modules' units.
constexpr unsigned kTriedValues = 256;

bool sameAnswer(const Decoded& a, const Decoded& b) {
    return a.result == b.result && a.flags == b.flags && a.text == b.text;
}

}  // namespace

std::unique_ptr<DisasmModule> DisasmModule::open(const std::string& path, std::string* error) {
    platform::LibraryHandle handle = platform::libraryOpen(path, error);
    if (handle == nullptr) return nullptr;
    void* symbol = platform::librarySymbol(handle, kEntryName, error);
    if (symbol == nullptr) {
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

bool DisasmModule::settledAtEnd(std::uint32_t flags, std::uint32_t address, const Unit* units,
                                std::size_t available, const Decoded& answer) const {
    if (answer.result > available) {
        return false;
    }
    Unit window[kUnitsPerCall];
    std::fill_n(window, kUnitsPerCall, kOtherFill);
    std::copy_n(units, available, window);
    if (!sameAnswer(list(flags, address, window), answer)) {
        return false;
    }
    // Each missing unit in turn through every value, the others 0: a prefix
    // left alone at the end is told from a unit that means the same whatever
    // follows.
    std::fill(window + available, window + kUnitsPerCall, Unit{0});
    for (std::size_t at = available; at < kUnitsPerCall; ++at) {
        for (unsigned value = 1; value < kTriedValues; ++value) {
            window[at] = static_cast<Unit>(value);
            if (!sameAnswer(list(flags, address, window), answer)) {
                return false;
            }
        }
        window[at] = 0;
    }
    return true;
}

std::size_t DisasmModule::streamImage(std::uint32_t flags, std::uint32_t address, const Unit* image,
                                      std::size_t size, const std::function<void(const LineView&)>& sink) const {
    std::size_t at = 0;
    while (at < size) {
        const std::size_t available = std::min(kUnitsPerCall, size - at);
        const std::uint32_t here = address + static_cast<std::uint32_t>(at);
        LineView view;
        view.address = here;
        view.units = image + at;
        if (available < kUnitsPerCall) {
            // Near the end: the answer must hold whatever the missing units are.
            Unit window[kUnitsPerCall] = {};
            std::copy_n(image + at, available, window);
            const Decoded line = list(flags, here, window);
            if (!settledAtEnd(flags, here, window, available, line)) {
                view.count = size - at;
                view.incomplete = true;
                sink(view);
                return size;
            }
            if (line.result == 0) {
                break;
            }
            view.count = line.result;
            view.text = line.text.c_str();
            sink(view);
            at += line.result;
            continue;
        }
        // A whole window lies in the image: the module reads it in place.
        std::uint32_t answer = flags;
        char text[kTextSize] = {};
        const std::uint32_t result = entry_(&answer, here, image + at, text);
        if (result == 0) {
            break;
        }
        view.count = result;
        view.text = text;
        sink(view);
        at += result;
    }
    return at;
}

std::vector<ListedLine> DisasmModule::listImage(std::uint32_t flags, std::uint32_t address,
                                                const std::vector<Unit>& image) const {
    std::vector<ListedLine> lines;
    streamImage(flags, address, image.data(), image.size(), [&](const LineView& view) {
        ListedLine listed;
        listed.address = view.address;
        listed.units.assign(view.units, view.units + view.count);
        listed.text = view.text;
        listed.incomplete = view.incomplete;
        lines.push_back(std::move(listed));
    });
    return lines;
}

}  // namespace disasm
