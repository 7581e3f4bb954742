// Pastes line breaks (and a NUL) into a one-line edit as the user does,
// through the clipboard, and tells which of them the edit took. A plain paste
// must still be taken, so an edit that takes nothing at all is told too.
#pragma once
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QString>
#include <string>
#include <vector>

namespace pastetest {

struct Paste {
    const char* name;
    QString text;
};

inline const std::vector<Paste>& LineBreaks() {
    static const std::vector<Paste> breaks = {
        {"CR", "first.o\rsecond.o"},
        {"LF", "first.o\nsecond.o"},
        {"CR LF", "first.o\r\nsecond.o\r\nthird.o"},
        {"NUL", QString("first.o") + QChar(0) + "second.o"},
    };
    return breaks;
}

// "<where>: <paste> taken" for each line break the edit kept, and a plain paste it refused.
inline std::vector<std::string> TakenLineBreaks(QLineEdit* edit, const std::string& where) {
    std::vector<std::string> wrong;
    const QString before = edit->text();
    const bool enabled = edit->isEnabled();
    edit->setEnabled(true);
    const auto paste = [edit](const QString& text) {
        edit->setText("k");
        edit->end(false);
        QGuiApplication::clipboard()->setText(text);
        edit->paste();
        return edit->text();
    };
    // A field's length limit may cut a paste short before its break: only what stays counts.
    const auto holdsBreak = [](const QString& text) {
        return text.contains('\r') || text.contains('\n') || text.contains(QChar(0));
    };
    for (const Paste& p : LineBreaks())
        if (holdsBreak(paste(p.text))) wrong.push_back(where + ": " + p.name + " taken");
    // A digit where a letter is not taken (a number field).
    if (paste("x") != "kx" && paste("1") != "k1") wrong.push_back(where + ": a plain paste refused");
    edit->setText(before);
    edit->setEnabled(enabled);
    return wrong;
}

}  // namespace pastetest
