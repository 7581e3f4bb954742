// The library's two exports: the compiler entry and the session creator.
#include <new>

#include "toolhost/xtensa_bridge.h"
#include "xtbridge/compiler_entry.h"
#include "xtbridge/sim_app.h"

// A null record is refused before anything runs; otherwise the caller's own record is updated in
// place.
extern "C" __attribute__((visibility("default"))) std::int32_t NrXtensadllentry(DllEntryArgs* args) {
    if (!args) return toolhost::kXtensaFatal;
    return xtbridge::RunCompilerEntry(*args, xtbridge::CompilerRunLimits{});
}

// A failed allocation returns null instead of throwing through the C interface. This function
// keeps no pointer to the session it hands out.
extern "C" __attribute__((visibility("default"))) toolhost::CSimApp* NrXtensaCreateSession() {
    return new (std::nothrow) xtbridge::XtensaSimApp;
}

static_assert(std::is_same_v<decltype(&NrXtensadllentry), DllEntry>, "the entry's type");
static_assert(std::is_same_v<decltype(&NrXtensaCreateSession), toolhost::XtensaSessionCreator>, "the creator's type");
