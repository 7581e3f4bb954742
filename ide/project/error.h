// The IDE's one exception type: device database and debug-link failures are
// thrown by value as NrErrorHandling and shown by whoever catches them.
#pragma once
#include <cstdint>
#include <string>

namespace nwb {

class UiServices;

class NrErrorHandling {
public:
    NrErrorHandling();                          // "Error detected in Application", code 1
    explicit NrErrorHandling(const char* text);  // code 1
    explicit NrErrorHandling(const std::string& text);
    explicit NrErrorHandling(unsigned id);  // the string table's text (empty when none), code = id
    // The string table's text with what says why on a line of its own (none when empty), code = id.
    NrErrorHandling(unsigned id, const std::string& why);
    NrErrorHandling(const NrErrorHandling&) = default;
    NrErrorHandling& operator=(const NrErrorHandling&) = default;
    virtual ~NrErrorHandling() = default;

    const std::string& GetErrorText() const { return m_strText; }
    int32_t GetCode() const { return m_nCode; }
    bool IsDatabaseError() const;

private:
    std::string m_strText;
    int32_t m_nCode;
};

// Where FatalErrorTerminate shows its box; without one the text goes to
// standard error. The services must outlive the process's last exception.
void SetFatalErrorUi(UiServices* ui);

// Terminate handler: shows string 31 (OK, no icon) and ends the process with
// exit(-1). Never returns.
[[noreturn]] void FatalErrorTerminate();

}  // namespace nwb
