// Linker command files: the scanner, numbers, expressions and every command,
// with a small object so that sections and spaces exist.
#include "qlink_fuzz.h"

#include "bench/qlink_objects.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qlinkfuzz::enterFolder();
    static const bool object = [] {
        const coff::Bytes o = qlinkbench::makeModule("f.s", {"start", "table_of_things"}, {"outside"});
        std::FILE* f = std::fopen("f.o", "wb");
        if (!f) return false;
        std::fwrite(o.data(), 1, o.size(), f);
        std::fclose(f);
        return true;
    }();
    (void)object;
    qlinkfuzz::runLink(data, size, "in.lnk", {"-q", "-A", "-g", "-mout.map", "-oout", "f.o", "in.lnk"});
    return 0;
}
