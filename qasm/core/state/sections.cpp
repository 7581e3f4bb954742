/*
 * Gives the current section and the statement accumulation their single storage.
 */
#include "qasm/core/state/sections.h"

SectionRecord* g_currentSection = nullptr;
OmfAccumulation g_omfAccum;
