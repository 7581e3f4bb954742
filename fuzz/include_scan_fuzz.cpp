// The include scanner: the names a text holds, in both assembler modes, and
// their resolution against a small tree of existing files.
#include <sstream>

#include "project_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static projectfuzz::World world;
    static const bool tree = [] {
        std::filesystem::create_directories(world.folder + "inc");
        world.Write("a.inc", nullptr, 0);
        world.Write("inc/b.h", nullptr, 0);
        return true;
    }();
    (void)tree;
    const std::string text(reinterpret_cast<const char*>(data), size);
    nwb::ScanCache cache;
    const nwb::ScanContext context{world.folder, size && (data[0] & 1), &cache};
    nwb::NrSourceFileNode node;
    node.path = world.folder + "s.s";
    node.folder = world.folder;
    const std::vector<std::string> folders{"inc", world.folder + "inc/", ""};
    for (bool compatibility : {false, true}) {
        std::istringstream in(text);
        std::vector<std::string> names;
        nwb::FindIncludeNames(in, compatibility, names);
        for (const auto& name : names) node.AddInclude(name, folders, context);
    }
    return 0;
}
