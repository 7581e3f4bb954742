// The numbered messages in an assembler run's printed text, line by line:
// "...: line 0012: QASM-E0058 Error: ..." gives {12, "E58"}.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

struct AsmMessage {
    int line;          // source line the message names, 0 when none
    std::string code;  // "E58", "W16", "F3"
};

inline std::vector<AsmMessage> asmMessagesIn(const std::string& text) {
    std::vector<AsmMessage> out;
    std::size_t at = 0;
    while ((at = text.find("QASM-", at)) != std::string::npos) {
        at += 5;
        if (at + 5 > text.size() || std::string("EWF").find(text[at]) == std::string::npos) continue;
        const std::string code = text.substr(at, 5);
        const std::size_t start = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
        const std::size_t line = text.find("line ", start);
        AsmMessage m{0, code.substr(0, 1) + std::to_string(std::stoi(code.substr(1)))};
        if (line != std::string::npos && line < at) m.line = std::stoi(text.substr(line + 5, 4));
        out.push_back(m);
    }
    return out;
}

// The codes of all messages, space separated ("E58 W4").
inline std::string asmMessageCodes(const std::vector<AsmMessage>& messages) {
    std::string out;
    for (const AsmMessage& m : messages) out += (out.empty() ? "" : " ") + m.code;
    return out;
}

// The code of error `number` as the message lines print it ("E0058").
inline std::string asmErrorCode(int number) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "E%04d", number);
    return buf;
}
