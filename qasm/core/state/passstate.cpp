/*
 * Defines the shared pass state, zeroed at program start, and initially null hooks.
 */
#include "qasm/core/state/passstate.h"

PassState g_passState;
void (*g_directiveHandler)(std::int32_t, const char*, const void*) = nullptr;
void (*g_macroCallHandler)(std::int32_t, const char*, const void*) = nullptr;
void (*g_macroCaptureHandler)() = nullptr;
