#include "ide/shell/qt/child_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPlainTextDocumentLayout>
#include <QSplitter>
#include <QTextBlock>
#include <QTextDocument>

#include "ide/shell/editor_frame.h"
#include "ide/shell/qt/edit_view.h"
#include "ide/shell/qt/source_highlighter.h"

namespace nwb::qt {
namespace {

constexpr int kMinPane = 10;
constexpr int kGrid = 2;

// The end of the line before a block, where it differs from the window's
// default end. It rides on the block after it: joining two lines drops the
// end between them with the lower block, splitting one gives the new end
// between the parts to the new block.
class EndBefore : public QTextBlockUserData {
public:
    explicit EndBefore(std::string end) : end(std::move(end)) {}
    std::string end;
};

// Every unit as it is: the conversion that reads a byte order mark would drop
// a U+FEFF at the start of the text, and the file would lose its mark.
QString ToQString(const std::u16string& text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string_view Utf16Of(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

}  // namespace

CChildFrame::CChildFrame(EditorContext& context, std::unique_ptr<CNwbDoc> doc, QWidget* parent)
    : QMdiSubWindow(parent), context_(context), doc_(std::move(doc)), text_(new QTextDocument(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    text_->setDocumentLayout(new QPlainTextDocumentLayout(text_));
    ApplyFont();

    // Rows of columns; each column holds one pane. They take the text while
    // it is empty: a pane joining a long text lays out all of its lines again.
    rows_ = new QSplitter(Qt::Vertical, this);
    rows_->setObjectName("splitter");
    for (int r = 0; r < kGrid; ++r) {
        auto* columns = new QSplitter(Qt::Horizontal, rows_);
        for (int c = 0; c < kGrid; ++c) {
            auto* view = new CNrREditView(*this, text_, columns);
            view->setMinimumSize(kMinPane, kMinPane);
            view->installEventFilter(this);
            view->viewport()->installEventFilter(this);
            views_.push_back(view);
        }
        columns->setSizes({1, 0});
    }
    rows_->setSizes({1, 0});
    setWidget(rows_);
    active_ = views_.front();
    setFocusProxy(views_.front());
}

void CChildFrame::Load() {
    // Made before the text comes: a shown pane may be painted meanwhile (a
    // status pane's repaint paints the window).
    highlighter_ = new SourceHighlighter(text_, doc_->GetEdit());
    highlighter_->onStale = [this] { RepaintViews(); };
    LoadText();
    // The text came in before their carets: they start at its top.
    for (CNrREditView* v : views_) v->setTextCursor(QTextCursor(text_));
    doc_->beforeWrite = [this] { return StoreText(); };
    doc_->reloadFromDisk = [this] { return ReloadFromDisk(); };
    doc_->updateAllViews = [this] {
        highlighter_->rehighlight();
        RepaintViews();
    };
    connect(text_, &QTextDocument::modificationChanged, this, [this](bool modified) {
        doc_->SetModifiedFlag(modified);
        UpdateTitle();
    });
    doc_->modifiedChanged = [this](bool modified) {
        if (text_->isModified() != modified) text_->setModified(modified);
        UpdateTitle();
    };
    for (CNrREditView* v : views_) v->Logic().OnInitialUpdate();
    UpdateTitle();
}

CChildFrame::~CChildFrame() {
    // The panes go while this window is still whole: losing the focus they report to it.
    for (CNrREditView* v : views_) {
        v->removeEventFilter(this);
        v->viewport()->removeEventFilter(this);
    }
    active_ = nullptr;
    delete rows_;
    views_.clear();
    // The text goes with the frame; the colouring must not outlive the buffer.
    doc_->beforeWrite = nullptr;
    doc_->reloadFromDisk = nullptr;
    doc_->updateAllViews = nullptr;
    doc_->modifiedChanged = nullptr;
}

CNrREditView* CChildFrame::ActiveView() const { return active_ ? active_ : views_.front(); }

void CChildFrame::LoadText() {
    const NrISECEdit& edit = doc_->GetEdit();
    const ShownText& shown = edit.Shown();
    const auto& lines = edit.Lines();
    size_t bytes = lines.size();
    for (const SourceLine& l : lines) bytes += l.text.size();
    std::u16string all;
    all.reserve(bytes);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) all += u'\n';
        shown.AppendShown(lines[i].text, all);
    }
    text_->setPlainText(ToQString(all));
    defaultEnd_ = edit.DefaultLineEnd();
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].end != defaultEnd_)
            text_->findBlockByNumber(static_cast<int>(i + 1)).setUserData(new EndBefore(lines[i].end));
    text_->setModified(false);
}

int CChildFrame::StoreText() {
    NrISECEdit& edit = doc_->GetEdit();
    const ShownText& shown = edit.Shown();
    std::vector<SourceLine> lines;
    lines.reserve(static_cast<size_t>(text_->blockCount()));
    for (QTextBlock b = text_->begin(); b.isValid(); b = b.next()) {
        SourceLine line;
        if (shown.Bytes(Utf16Of(b.text()), line.text)) return b.blockNumber() + 1;
        if (!lines.empty()) {
            const auto* before = static_cast<EndBefore*>(b.userData());
            lines.back().end = before ? before->end : defaultEnd_;
        }
        lines.push_back(std::move(line));
    }
    // The last line has no end: the file ends with the end before it.
    edit.SetLines(std::move(lines));
    return 0;
}

bool CChildFrame::ReloadFromDisk() {
    // The breakpoints stay in the frame's list and come back on the lines they name.
    views_.front()->Logic().OnDestroy();
    std::vector<int> lines;
    for (CNrREditView* v : views_) lines.push_back(v->textCursor().blockNumber());
    if (!doc_->OnOpenDocument(doc_->GetPathName())) {
        // The buffer is refilled from the text at the next write.
        return false;
    }
    doc_->LineStates().clear();
    LoadText();
    for (size_t i = 0; i < views_.size(); ++i) {
        QTextBlock block = text_->findBlockByNumber(std::min(lines[i], text_->blockCount() - 1));
        views_[i]->setTextCursor(QTextCursor(block));
        views_[i]->Logic().OnInitialUpdate();
    }
    highlighter_->rehighlight();
    RepaintViews();
    UpdateTitle();
    return true;
}

void CChildFrame::ApplyFont() {
    const EditorSettings& s = doc_->GetEdit().Settings();
    QFont font(QString::fromStdString(s.fontName), s.fontSize);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(s.fontWeight / 10 * 10, 100, 900)));
    font.setItalic(s.fontItalic != 0);
    text_->setDefaultFont(font);
}

void CChildFrame::ReapplySettings() {
    ApplyFont();
    for (CNrREditView* v : views_) {
        const int position = v->textCursor().position();
        v->ApplySettings();
        QTextCursor c = v->textCursor();
        c.setPosition(std::min(position, text_->characterCount() - 1));
        v->setTextCursor(c);
    }
    highlighter_->rehighlight();
    RepaintViews();
}

void CChildFrame::RepaintViews() {
    for (CNrREditView* v : views_) {
        v->viewport()->update();
        v->Gutter()->update();
        v->UpdateGutterText();
    }
}

void CChildFrame::UpdateTitle() {
    QString title = QString::fromStdString(doc_->GetTitle());
    if (text_->isModified() && !title.isEmpty()) title += " *";
    setWindowTitle(title);
    for (CNrREditView* v : views_) v->setAccessibleName(QString::fromStdString(doc_->GetTitle()));
}

void CChildFrame::CloseQuietly() {
    quiet_ = true;
    close();
}

void CChildFrame::closeEvent(QCloseEvent* e) {
    if (!quiet_ && !doc_->SaveModified()) {
        e->ignore();
        return;
    }
    // Closing an editor keeps its breakpoints in the frame's list.
    views_.front()->Logic().OnDestroy();
    e->accept();
    if (onClosed) onClosed(this);
}

bool CChildFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        for (CNrREditView* v : views_)
            if (v == watched) active_ = v;
    } else if (event->type() == QEvent::MouseButtonPress) {
        // A click into the editor runs the document check once, here, and
        // the frame's focus check stays out of it.
        EditorFrame& frame = context_.frame;
        frame.SetFocusCheckSuppressed(true);
        frame.CheckDocumentsOnDisk();
        frame.SetFocusCheckSuppressed(false);
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

}  // namespace nwb::qt
