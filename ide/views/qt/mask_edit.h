// The mask-driven edit control: a plain-text edit whose every key, typed
// character, click and clipboard action goes to its MaskModel, which decides
// what the text becomes; the control only shows the model's text, cell
// styles (as character formats) and selection. Qt's own undo is off. Input
// that arrives while an earlier input of the control is still being handled
// (a write it made waits for the target, and that wait lets the user's
// input in) is kept and handled in order once that input has returned, so a
// value typed is never split by the wait. A change made to the text by any
// other way (a screen reader's edit through the accessibility interface) is
// refused: the control shows the model's text again, so it never shows a value
// that was not written.
#pragma once

#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "ide/views/mask_model.h"

namespace nwb::qt {

class MaskEdit : public QPlainTextEdit, private MaskHost {
public:
    explicit MaskEdit(QWidget* parent = nullptr);

    MaskModel& Model() { return model_; }
    const MaskModel& Model() const { return model_; }

    // The format of a cell style; style 0 is the control's plain text.
    void SetStyleFormat(uint8_t style, const QTextCharFormat& format);
    // Shows the model's text, styles and selection anew (after SetStyle, say).
    void Render();
    // Replaces the platform's warning sound (tests count beeps).
    void SetBeep(std::function<void()> beep) { beep_ = std::move(beep); }
    // Runs after a key, character or clipboard action that changed cells (the model's edited flag is set).
    void SetEditedHandler(std::function<void()> handler) { edited_ = std::move(handler); }

    // The Edit menu's Cut, Copy and Paste while the control has the keys: whether the command may
    // run now (none for any other command), and the command run as the context menu runs it.
    std::optional<bool> EditCommandEnabled(unsigned id) const;
    bool RunEditCommand(unsigned id);
    // The clipboard actions, as the context menu runs them.
    void MaskCopy();
    void MaskCut();
    void MaskPaste();
    void MaskClear();

    // "Courier" 10 pt when it is fixed-pitch, else the system's fixed font at 10 pt.
    static QFont CellFont();
    // The model's key for a Qt key; kOther for keys outside its table.
    static MaskKey KeyOf(int qtKey);

    // Model positions (one per character) and document positions (UTF-16).
    int ToDocument(int position) const;
    int ToModel(int position) const;
    // Pushes the control's selection into the model and the model's back (for owners that move the caret).
    void TakeSelection();
    void ShowSelection();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    QMimeData* createMimeDataFromSelection() const override;

    // MaskHost
    void Beep() override;
    void TextReplaced() override;
    void CharReplaced(int position) override;
    int RowsPerPage() override;
    bool SetClipboardText(const std::string& utf8) override;
    std::optional<std::string> ClipboardText() override;

    // Typed characters go to the model; the edited handler runs when a cell changed.
    void TypeText(const QString& text);

    // Every input handler opens one: while one is open, DeferInput keeps the input for later.
    class InputScope {
    public:
        explicit InputScope(MaskEdit& edit);
        ~InputScope();
        InputScope(const InputScope&) = delete;
        InputScope& operator=(const InputScope&) = delete;

    private:
        MaskEdit& edit_;
    };
    // True when an input handler is under way: the event (copied) is handled again once the
    // last scope has closed, and the caller does nothing with it now. True as well, the event
    // dropped, inside another command's wait for the target (the window's gate refuses).
    bool DeferInput(const QEvent* e);

private:
    // Whether a command may change the cells now (Cut, Paste, Delete).
    bool Edits() const;
    // Handles an event kept by DeferInput as it would have been handled.
    void Replay(QEvent* e);

    QTextCharFormat FormatOf(uint8_t style) const;
    void AfterInput();

    MaskModel model_;
    std::map<uint8_t, QTextCharFormat> formats_;
    std::function<void()> beep_;
    std::function<void()> edited_;
    bool wide_ = false;  // the text holds characters beyond 16 bits
    int inputDepth_ = 0;
    bool showing_ = false;  // the control itself is changing its text
    bool replaying_ = false;
    std::deque<std::unique_ptr<QEvent>> deferred_;
};

}  // namespace nwb::qt
