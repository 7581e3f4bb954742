/*
 * Gives errors their text and code, and ends the process with a last message. An error made from a
 * string id keeps that id as its code, which IsDatabaseError compares; one made from plain text
 * gets code 1. FatalErrorTerminate uses the borrowed pointer that SetFatalErrorUi stored.
 */
#include "ide/project/error.h"

#include <cstdio>
#include <cstdlib>

#include "ide/project/ui_services.h"
#include "ide/res/strings.h"

namespace nwb {
namespace {

constexpr int32_t kTextCode = 1;
constexpr int kFatalExitStatus = -1;
UiServices* g_fatalUi = nullptr;

}  // namespace

NrErrorHandling::NrErrorHandling() : m_strText("Error detected in Application"), m_nCode(kTextCode) {}
// Null becomes an empty text, since building a std::string from null is undefined.
NrErrorHandling::NrErrorHandling(const char* text) : m_strText(text ? text : ""), m_nCode(kTextCode) {}
NrErrorHandling::NrErrorHandling(const std::string& text) : m_strText(text), m_nCode(kTextCode) {}
NrErrorHandling::NrErrorHandling(unsigned id) : m_strText(res::LoadString(id)), m_nCode(static_cast<int32_t>(id)) {}
NrErrorHandling::NrErrorHandling(unsigned id, const std::string& why) : NrErrorHandling(id) {
    if (!why.empty()) m_strText += "\n" + why;
}

bool NrErrorHandling::IsDatabaseError() const { return m_nCode == res::IDS_DATABASE_FATAL; }

void SetFatalErrorUi(UiServices* ui) { g_fatalUi = ui; }

void FatalErrorTerminate() {
    const std::string text = res::LoadString(res::IDS_FATAL_RUNTIME);
    if (g_fatalUi) {
        g_fatalUi->MessageBox(text, MsgIcon::None, MsgButtons::Ok);
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }
    // Unlike abort, exit still runs static destructors and atexit handlers.
    std::exit(kFatalExitStatus);
}

}  // namespace nwb
