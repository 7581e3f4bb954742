// Parameter substitution: a stored body line becomes a statement line with
// the actual arguments of the innermost expansion in place of its formals.
#include <cstring>

#include "qasm/core/macros/macros.h"
#include "qasm/core/source/source.h"

namespace {

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '?' || c == '_'; }
bool isNamePart(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '$'; }

const MacroParam* formalNamed(const char* name, std::size_t length) {
    for (const MacroParam* p = macroInnermostParams(); p; p = p->next)
        if (std::strlen(p->name) == length && std::memcmp(p->name, name, length) == 0) return p;
    return nullptr;
}

// The statement line being built; it never holds more than kLineMax
// characters before its line feed.
struct Output {
    char* buffer;
    std::size_t length = 0;
    bool tooLong = false;
    void put(char c) {
        if (length < kLineMax)
            buffer[length++] = c;
        else
            tooLong = true;
    }
    void put(const char* text, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) put(text[i]);
    }
};

}  // namespace

bool macroSubstitute(char* out, const char* body, SubstitutedTexts* texts) {
    Output o{out};
    const char* p = body;
    while (*p && *p != '\n') {
        const char c = *p;
        if (c == ';' && p[1] == ';') break;  // a macro comment: not copied
        if ((c == '&' || c == ':' || c == '\\') && isNameStart(p[1])) {
            const char* name = p + 1;
            const char* end = name;
            while (isNamePart(*end)) ++end;
            const MacroParam* formal = formalNamed(name, static_cast<std::size_t>(end - name));
            if (!formal) {
                o.put(p, static_cast<std::size_t>(end - p));
                p = end;
                continue;
            }
            const char* text = macroParamText(formal);
            const std::size_t start = o.length;
            if (c == ':' && *end == '(') {
                // :name( ... ): the text as a string, the parenthesis as written.
                o.put('"');
                o.put(text, std::strlen(text));
                o.put('"');
                if (texts) texts->emplace_back(start, o.length);
                while (*end && *end != '\n' && *end != ')') o.put(*end++);
                if (*end == ')') o.put(*end++);
                p = end;
                continue;
            }
            o.put(text, std::strlen(text));
            if (texts) texts->emplace_back(start, o.length);
            if (*end == c) ++end;  // a closing introducer
            p = end;
            continue;
        }
        o.put(c);
        ++p;
    }
    out[o.length] = '\n';
    out[o.length + 1] = 0;
    return !o.tooLong;
}
