// The pass loop: reads statements and hands each one to its consumer.
#pragma once
#include <cstdint>

#include "qasm/core/state/passstate.h"

void passInitState();
// Sets up everything that starts a pass: options kept, sections, symbols, lexer.
void passStart(int pass);
void asmPass();
void asmStatement();
void asmSkipStatement();
void asmStructStatement();
