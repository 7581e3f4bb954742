// The main frame's long-running workers; each keeps its thread while it runs.
#pragma once
#include <cstddef>

namespace nwb {

enum class Worker { CompileProject, Link, CompileOne, Library, Find, Watch, Otp };
inline constexpr size_t kWorkerCount = 7;

}  // namespace nwb
