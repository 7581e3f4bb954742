// Transitional: processor modules begun before the module interface had one
// header include this name; new code includes the interface itself.
#pragma once
#include "qasm/core/interface/module_interface.h"
