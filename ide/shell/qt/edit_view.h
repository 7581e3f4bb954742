// CNrREditView: one pane of a source window, a QPlainTextEdit over the
// document's shared QTextDocument, with the gutter of breakpoint and marker
// pictures, F9 and the gutter's double click, the context menu's breakpoint
// and MMU tracing entries, the caret pane, Go To, Find, Replace and printing.
// The marks and breakpoint rules are CNrREditViewLogic's.
#pragma once
#include <QPlainTextEdit>

#include "ide/shell/edit_view_logic.h"

class QPrinter;

namespace nwb::qt {

class CChildFrame;
struct FindRequest;

class CNrREditView : public QPlainTextEdit {
public:
    CNrREditView(CChildFrame& frame, QTextDocument* text, QWidget* parent);
    ~CNrREditView() override;

    CNrREditViewLogic& Logic() { return logic_; }
    CChildFrame& Frame() { return frame_; }
    // The document's tab size, font and colours.
    void ApplySettings();
    void ShowLine(int line0, int markMode);
    void GoToLine0(int line0);
    int GutterWidth() const;
    QWidget* Gutter() const { return gutter_; }
    // The picture of a state's marks (194 to 200), drawn at `side` pixels.
    static QPixmap GutterPicture(int bitmap, int side);

    void OnGoTo();
    void OnEditFind();
    void OnEditReplace();
    bool Find(const FindRequest& request);
    void Replace(const FindRequest& request);
    int ReplaceAll(const FindRequest& request);
    void Print(QPrinter& printer);
    QMenu* BuildContextMenu();
    // The gutter's double click at a y of the text area.
    void OnGutterDoubleClick(int y);
    void PaintGutter(QPaintEvent* event);
    void UpdateGutterText();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    // Tab inserts spaces to the next tab stop when the file kind keeps no tabs; a key with Alt
    // that nothing took types nothing.
    void keyPressEvent(QKeyEvent* e) override;
    // Marks each tab character when the file kind shows tabs.
    void paintEvent(QPaintEvent* e) override;

private:
    void UpdateCaretPane();
    void ForgetCaretPane();
    void UpdateGutterGeometry();
    void PaintTabMarks();

    CChildFrame& frame_;
    CNrREditViewLogic logic_;
    QWidget* gutter_ = nullptr;
};

}  // namespace nwb::qt
