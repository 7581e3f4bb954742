// The mnemonics (the letter after '&') of what a user sees at once: a
// menu's items, or the controls of a dialog's shown page, with the letters
// used twice and the items that have none.
#pragma once
#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QTabBar>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

namespace mnemonictest {

// The letter `text` marks (lower case), or a null character; "&&" is a plain '&'.
inline QChar MnemonicOf(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return QChar();
}

struct Letters {
    std::vector<std::string> clashes;  // "x: text1 | text2"
    std::vector<std::string> missing;  // texts without a letter

    void Add(const QString& text, std::map<QChar, QString>& taken, bool needsOne = true) {
        const QChar letter = MnemonicOf(text);
        if (letter.isNull()) {
            if (needsOne) missing.push_back(text.toStdString());
            return;
        }
        auto [it, fresh] = taken.emplace(letter, text);
        if (!fresh)
            clashes.push_back(QString(letter).toStdString() + ": " + it->second.toStdString() + " | " + text.toStdString());
    }
};

// A menu's shown items (a popup's title counts as its item).
inline Letters OfMenu(const QList<QAction*>& actions) {
    Letters out;
    std::map<QChar, QString> taken;
    for (QAction* a : actions)
        if (a->isVisible() && !a->isSeparator()) out.Add(a->text(), taken);
    return out;
}

// The controls of `root` a user sees now that a mnemonic can reach: buttons,
// labels with a buddy, group boxes that can be checked, a shown tab strip's
// tabs (a page behind another tab is not shown, and its letters are not live;
// a tab needs no letter of its own: Ctrl+Tab reaches it).
inline Letters OfWindow(QWidget* root) {
    Letters out;
    std::map<QChar, QString> taken;
    auto shown = [root](QWidget* w) { return w->isVisibleTo(root) && root->isVisible(); };
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!shown(w) || w->window() != root) continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (!b->text().isEmpty()) out.Add(b->text(), taken);
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->buddy()) out.Add(l->text(), taken);
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (g->isCheckable()) out.Add(g->title(), taken);
        } else if (auto* t = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabVisible(i)) out.Add(t->tabText(i), taken, false);
        }
    }
    return out;
}

}  // namespace mnemonictest
