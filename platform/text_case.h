// Texts compared with ASCII letters' case ignored: the one compare that the
// settings readers here and the IDE's libraries share (keys, names, extensions).
#pragma once
#include <string_view>

namespace platform {

bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace platform
