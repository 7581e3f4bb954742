// Typos in the assembler's "Symbols to Define" that make it refuse its command
// line (exit code 2, no object), with the message it prints for each.
#pragma once

struct SymbolTypo {
    const char* symbols;
    const char* message;  // the assembler's
};

inline constexpr SymbolTypo kSymbolTypos[] = {
    {"DEBUG=", "Option 'd' syntax error."},
    {"MY-FLAG=1", "Option 'd': 'MY-FLAG' is not a valid symbol."},
    {"1ST=1", "Option 'd': '1ST' is not a valid symbol."},
};
