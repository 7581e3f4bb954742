// What the four assembler settings pages show and hand back. A three-state
// member is 0 off, 1 on, 2 chosen but not in effect (greyed) because the
// option it depends on is off.
#pragma once
#include <string>

namespace nwb {

struct AsmMessagesPage {
    int suppressBanner = 0;
    int warningsAsErrors = 0;  // three-state: greyed while warnings are suppressed
    int suppressWarnings = 0;
};

struct AsmListPage {
    int listingFile = 0;
    int listSymbols = 0;     // three-state: greyed without a listing file
    int crossReference = 0;  // three-state: greyed without a listing file
};

struct AsmObjectPage {
    int absoluteOutput = 0;  // filled by the driver, shown by no control
    int transformJumps = 0;
    int debugInfo = 0;
};

struct AsmPrePage {
    std::string includePath;
    std::string symbols;
    int compatibility = 0;
};

enum AsmCategory { kAsmMessages, kAsmListing, kAsmObject, kAsmPreprocessor };

struct AssemblerPages {
    AsmMessagesPage messages;
    AsmListPage listing;
    AsmObjectPage object;
    AsmPrePage preprocessor;
    int category = kAsmMessages;
};

}  // namespace nwb
