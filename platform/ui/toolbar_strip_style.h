// A main window's tool bar panel drawn as the window's style draws it, once
// in a strip one pixel wide, repeated across the bar. The panel of a bar
// that lies across the window (a vertical shade, lines from end to end) is
// the same in every column; drawn whole, each of its lines goes pixel by
// pixel through the paint engine, which hands runs of them to other threads
// and waits for them: that wait made most of a bar's first paint.
// Everything else, and any bar the strip cannot stand for exactly (standing
// upright, a scaled screen, a style whose panel changes along the bar: only
// the one Qt draws by default is known not to), is the window style's own.
#pragma once
#include <QProxyStyle>

namespace platform::ui {

class ToolBarStripStyle : public QProxyStyle {
public:
    // Over a new instance of the application's style (the bars' children keep that style).
    ToolBarStripStyle();
    // Whether a bar's panel is drawn as a strip (else as the style draws it).
    bool DrawsStrips() const { return strips_; }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

private:
    bool strips_;
};

}  // namespace platform::ui
