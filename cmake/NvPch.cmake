# Helpers for the precompiled headers of the test programs.
#
# The plain libraries use none: on the virtual machines the build runs on,
# mapping a precompiled header of the standard headers costs each compile
# more system time (page faults) than the parsing it saves, measured file by
# file (16 library sources: 38.9 s of CPU with it, 34.0 s without). The Qt
# libraries keep theirs, where the parsing saved is far larger.

# The targets of a folder and of every folder below it.
function(nv_collect_targets dir out)
  get_property(_found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub ${_subdirs})
    nv_collect_targets(${_sub} _below)
    list(APPEND _found ${_below})
  endforeach()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# Standard headers most test sources use, parsed once with the test framework.
set(NV_STD_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <cstring> <filesystem> <fstream>
  <functional> <memory> <mutex> <optional> <string> <string_view> <thread> <unordered_map>
  <vector>)
