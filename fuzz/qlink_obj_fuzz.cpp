// Linker object reader: any bytes that start like an object module go
// through loading, placement, relocation and every output.
#include "qlink_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qlinkfuzz::runLink(data, size, "in.o", {"-q", "-A", "-g", "-mout.map", "-oout", "in.o"});
    return 0;
}
