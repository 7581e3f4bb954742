// The older project import over any text (parsing only: the converted
// workspace would be written wherever the input's folder line points).
#include <sstream>

#include "project_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static projectfuzz::World world;
    world.project.Clear();
    world.project.SetProjectFile(world.folder + "fz.pmf");
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    world.project.ReadPmf(in);
    return 0;
}
