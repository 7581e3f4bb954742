// The workspace reader over any text, with every answer to its questions; a
// workspace that opens is written back and read again.
#include "project_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static projectfuzz::World world;
    world.ui.answer = size ? data[0] : 0;
    world.frame.breakpointFiles.clear();
    const std::string path = world.Write("fz.nws", data, size);
    world.project.Clear();
    if (world.project.ReadWorkspace(path, size && (data[0] & 0x80)) == 1) {
        world.project.SetProjectFile(world.folder + "back.nws");
        world.project.WriteWorkspace();
        world.project.Clear();
        world.project.ReadWorkspace(world.folder + "back.nws", false);
    }
    return 0;
}
