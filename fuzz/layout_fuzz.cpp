// The window layout reader over any bytes: as a whole file (frame and state),
// and as a state framed with its right checksum so that the state's own check
// is reached. What is accepted reads back as it was framed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ide/views/layout_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const nwb::LayoutNames names{{"dock0", "dock1", "dock2", "dock3", "dock4"}, {"bar0", "bar1"}};
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string file = (data[0] & 1) ? std::string(rest) : nwb::FrameLayoutState(rest);
    std::string state;
    const std::string why = nwb::UnframeLayout(file, names, state);
    if (why.empty() && nwb::FrameLayoutState(state) != file) std::abort();
    if (!why.empty() && !state.empty()) std::abort();
    return 0;
}
