// The descriptor itself; the module layer fills it (module/descriptor.cpp).
#include "qasm/core/descriptor/descriptor.h"

#include <cstring>

ProcessorDescriptor g_descriptor;

void miClearDescriptor() { std::memset(&g_descriptor, 0, sizeof g_descriptor); }
