/*
 * Keeps the editor windows of an MDI area in a list and turns indexes, paths and command ids into
 * calls on their documents and views. Both New and Open build a document with MakeDoc and hand it
 * to AddFrame, which appends its window to frames_; the window's onClosed callback takes it out
 * again, so an index holds only until the next close. Commands for the active window go through
 * ActiveView, which is null when there is none. Open records where the keyboard focus was and
 * ShowLine reads that record, so a file is opened before its line is shown.
 */
#include "ide/shell/qt/source_documents.h"

#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>

#include "ide/res/commands.h"
#include "ide/shell/qt/edit_view.h"

namespace nwb::qt {
namespace {

constexpr const char* kUntitled = "Untitled";

}  // namespace

SourceDocuments::SourceDocuments(QMdiArea* area, EditorContext context) : area_(area), context_(std::move(context)) {}

SourceDocuments::~SourceDocuments() {
    // The windows share this list's context: they go with it, also the
    // closed ones still waiting for their deletion.
    for (CChildFrame* f : area_->findChildren<CChildFrame*>()) {
        // Cleared first, so that no close report raised by the deletion reaches frames_ while this
        // object is going away.
        f->onClosed = nullptr;
        delete f;
    }
}

// Windows made later get the pointer from context_, which AddFrame passes on; the views already
// open are told one by one.
void SourceDocuments::SetDebugAccess(EditorDebugAccess* debug) {
    context_.debug = debug;
    for (CChildFrame* f : frames_)
        for (CNrREditView* v : f->Views()) v->Logic().SetDebugAccess(debug);
}

std::unique_ptr<CNwbDoc> SourceDocuments::MakeDoc() {
    auto doc = std::make_unique<CNwbDoc>(context_.profile, context_.ui, context_.dialogs, context_.programFolder);
    doc->addToRecent = context_.addToRecent;
    doc->projectFileRole = context_.projectFileRole;
    return doc;
}

// Takes over a document that its caller has already filled, by OnNewDocument or by OnOpenDocument.
CChildFrame* SourceDocuments::AddFrame(std::unique_ptr<CNwbDoc> doc) {
    auto* frame = new CChildFrame(context_, std::move(doc));
    frame->onClosed = [this](CChildFrame* f) { frames_.erase(std::remove(frames_.begin(), frames_.end(), f), frames_.end()); };
    // Listed before it is added and activated: ActiveFrame answers null for a window that is not
    // in frames_, so code reacting to the activation would not find it.
    frames_.push_back(frame);
    area_->addSubWindow(frame);
    frame->showMaximized();
    frame->Load();
    area_->setActiveSubWindow(frame);
    frame->ActiveView()->setFocus();
    return frame;
}

void SourceDocuments::NewDocument() {
    auto doc = MakeDoc();
    doc->OnNewDocument();
    // The counter only goes up: after Untitled1 is closed, the next new document is Untitled2.
    doc->SetTitle(kUntitled + std::to_string(++untitled_));
    AddFrame(std::move(doc));
}

CChildFrame* SourceDocuments::ActiveFrame() const {
    auto* f = dynamic_cast<CChildFrame*>(area_->currentSubWindow());
    // The area's current window may be of another kind, which the cast turns into null, or one
    // that onClosed has already taken out of the list but that still waits for its deletion.
    // Neither counts as active.
    return f && std::find(frames_.begin(), frames_.end(), f) != frames_.end() ? f : nullptr;
}

CNrREditView* SourceDocuments::ActiveView() const {
    CChildFrame* f = ActiveFrame();
    return f ? f->ActiveView() : nullptr;
}

// FrameAt does not check its index, so this call and the other indexed ones need 0 to Count() - 1.
// The -1 that ActiveIndex gives for no active window must be handled before it gets here.
std::string SourceDocuments::PathAt(int index) const { return FrameAt(index)->Doc().GetPathName(); }

int SourceDocuments::ActiveIndex() const {
    CChildFrame* f = ActiveFrame();
    if (!f) return -1;
    return static_cast<int>(std::find(frames_.begin(), frames_.end(), f) - frames_.begin());
}

bool SourceDocuments::IsModified(int index) const { return FrameAt(index)->Doc().IsModified(); }

bool SourceDocuments::Save(int index) {
    CNwbDoc& doc = FrameAt(index)->Doc();
    doc.OnFileSave();
    // Success is read from the modified flag: a save that failed or was given up leaves it set,
    // and SaveFailure can then be asked for the text.
    return !doc.IsModified();
}

std::string SourceDocuments::SaveFailure(int index) const { return FrameAt(index)->Doc().SaveFailure(); }

bool SourceDocuments::SaveModifiedQuery(int index) { return FrameAt(index)->Doc().SaveModified(); }

void SourceDocuments::Close(int index) { FrameAt(index)->CloseQuietly(); }

bool SourceDocuments::IsChangedOnDisk(int index) { return FrameAt(index)->Doc().IsChangedOnDisk(); }

bool SourceDocuments::IsReadOnly(int index) const { return FrameAt(index)->Doc().GetEdit().IsReadOnly(); }

std::string SourceDocuments::ActiveSelection() const {
    CNrREditView* v = ActiveView();
    // A selection over lines comes with U+2029 between them.
    return v ? v->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n').toStdString() : std::string();
}

void SourceDocuments::ReloadSettings(int index) {
    CChildFrame* f = FrameAt(index);
    f->Doc().SelectLanguage(f->Doc().GetPathName());
    f->ReapplySettings();
}

bool SourceDocuments::KeysElsewhere() const {
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return true;
    QWidget* window = area_->window();
    if (!window->isActiveWindow()) return true;
    QWidget* focus = QApplication::focusWidget();
    // With the window active and no focus widget at all, the keys do not count as elsewhere.
    return focus && focus != area_ && !area_->isAncestorOf(focus);
}

bool SourceDocuments::Open(const std::string& path) {
    // Both are recorded before the search, because activating a found window or adding a new one
    // moves the focus. They are recorded even if the open then fails.
    keysBeforeOpen_ = QApplication::focusWidget();
    keysElsewhereAtOpen_ = KeysElsewhere();
    for (CChildFrame* f : frames_) {
        if (IsSameFile(f->Doc().GetPathName(), path)) {
            area_->setActiveSubWindow(f);
            return true;
        }
    }
    auto doc = MakeDoc();
    // On failure no window exists yet: the document goes with its unique_ptr and frames_ stays as
    // it was.
    if (!doc->OnOpenDocument(path)) return false;
    doc->SetPathName(path, false);
    AddFrame(std::move(doc));
    return true;
}

void SourceDocuments::ClearMarkers(bool positionToo) {
    for (CChildFrame* f : frames_) {
        for (CNrREditView* v : f->Views()) {
            v->Logic().ClearHighlightMarkers();
            if (positionToo) v->Logic().ClearPositionMarker();
        }
    }
}

// With any marker but kMarkCurrentStatement the view takes the focus. For that one it does so only
// if the keys were in the source windows when the last Open began. For example, a user typing in
// another pane keeps the focus there while the line is still shown. The record is not renewed
// here, so it is as old as that Open.
void SourceDocuments::ShowLine(int line0, int marker) {
    CNrREditView* v = ActiveView();
    if (!v) return;
    if (marker != kMarkCurrentStatement || !keysElsewhereAtOpen_) {
        v->setFocus();
    } else if (keysBeforeOpen_ && QApplication::focusWidget() != keysBeforeOpen_ && !QApplication::activePopupWidget()) {
        // A stop shows its line but never takes the keys from a menu, a dialog or the window
        // the user is typing in: what the open moved goes back.
        keysBeforeOpen_->setFocus(Qt::OtherFocusReason);
    }
    v->ShowLine(line0, marker);
}

// The first value of a state says whether the command is enabled. An id not listed here gives
// nullopt, which is different from a disabled command and leaves the answer to the frame.
std::optional<CommandState> SourceDocuments::QueryCommand(unsigned id) const {
    CNrREditView* v = ActiveView();
    const bool active = v != nullptr;
    switch (id) {
    case res::ID_FILE_NEW:
        return CommandState{true, false};
    case res::ID_FILE_SAVE:
    case res::ID_FILE_SAVE_AS:
    case res::ID_FILE_PRINT:
    case res::ID_FILE_PRINT_DIRECT:
    case res::ID_FILE_PRINT_PREVIEW:
    case res::ID_EDIT_GOTO:
    case res::ID_EDIT_FIND:
    case res::ID_EDIT_REPLACE:
        return CommandState{active, false};
    case res::ID_FILE_PRINT_SETUP:
        return CommandState{true, false};
    case res::ID_EDIT_COPY:
        return CommandState{active && v->textCursor().hasSelection(), false};
    case res::ID_EDIT_CUT:
        return CommandState{active && v->textCursor().hasSelection() && !v->Frame().Doc().GetEdit().IsReadOnly(), false};
    case res::ID_EDIT_PASTE:
        return CommandState{active && v->canPaste(), false};
    case res::ID_TOGGLE_BREAKPOINT:
        return CommandState{active && v->Logic().CanEditBreakpoints(), false};
    case res::ID_TRACE_INTO_MMU: {
        EditorDebugAccess* d = context_.debug;
        // The second value does not depend on a view: with no window active the command is
        // disabled but still shows whether the tracing is on.
        return CommandState{active && d && d->HasMmuManager(), d && d->IsTraceIntoMmuManager()};
    }
    default:
        return std::nullopt;
    }
}

QPrinter& SourceDocuments::Printer() {
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void SourceDocuments::PrintActive(QPrinter& printer) {
    if (CNrREditView* v = ActiveView()) v->Print(printer);
}

// True means that the command was taken, not that it succeeded: a cancelled dialog also answers
// true.
bool SourceDocuments::OnCommand(unsigned id) {
    if (id == res::ID_FILE_NEW) {
        NewDocument();
        return true;
    }
    if (id == res::ID_FILE_PRINT_SETUP) {
        QPageSetupDialog(&Printer(), area_).exec();
        return true;
    }
    CNrREditView* v = ActiveView();
    // New and Print Setup are handled above because they need no window. All other ids are refused
    // without an active view, also those QueryCommand knows.
    if (!v) return false;
    switch (id) {
    case res::ID_FILE_SAVE:
        v->Frame().Doc().OnFileSave();
        return true;
    case res::ID_FILE_SAVE_AS:
        v->Frame().Doc().OnFileSaveAs();
        // Save As can give the document another path, so the title is made again.
        v->Frame().UpdateTitle();
        return true;
    case res::ID_FILE_PRINT: {
        QPrintDialog dialog(&Printer(), v);
        if (dialog.exec() == QDialog::Accepted) v->Print(Printer());
        return true;
    }
    case res::ID_FILE_PRINT_DIRECT:
        v->Print(Printer());
        return true;
    case res::ID_FILE_PRINT_PREVIEW: {
        QPrintPreviewDialog preview(&Printer(), v);
        // The preview asks for its pages through this signal whenever it needs them. With the view
        // as the receiver, the connection ends if the view is deleted.
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, v, [v](QPrinter* p) { v->Print(*p); });
        preview.exec();
        return true;
    }
    case res::ID_EDIT_GOTO:
        v->OnGoTo();
        return true;
    case res::ID_EDIT_FIND:
        v->OnEditFind();
        return true;
    case res::ID_EDIT_REPLACE:
        v->OnEditReplace();
        return true;
    case res::ID_EDIT_COPY:
        v->copy();
        return true;
    case res::ID_EDIT_CUT:
        v->cut();
        return true;
    case res::ID_EDIT_PASTE:
        v->paste();
        return true;
    case res::ID_TOGGLE_BREAKPOINT:
        v->Logic().ToggleBreakpointAtCaret();
        return true;
    case res::ID_TRACE_INTO_MMU:
        if (context_.debug) context_.debug->ToggleTraceIntoMmuManager();
        return true;
    default:
        return false;
    }
}

std::optional<std::string> SourceDocuments::ActiveDocumentPath() const {
    CChildFrame* f = ActiveFrame();
    if (!f || f->Doc().GetPathName().empty()) return std::nullopt;
    return f->Doc().GetPathName();
}

int SourceDocuments::CaretLine() const {
    CNrREditView* v = ActiveView();
    return v ? v->Logic().GetCaretLine() : 0;
}

// Documents without a path are left out, so the result can be shorter than Count() and its
// positions are not indexes for FrameAt.
std::vector<std::string> SourceDocuments::OpenDocumentPaths() const {
    std::vector<std::string> paths;
    for (CChildFrame* f : frames_)
        if (!f->Doc().GetPathName().empty()) paths.push_back(f->Doc().GetPathName());
    return paths;
}

// Paths are compared as plain strings here and in the two methods below, not with IsSameFile as in
// Open. Pass them as the document holds them, for example from OpenDocumentPaths. The first view
// answers for the whole document.
std::vector<int> SourceDocuments::BreakpointMarks(const std::string& path) const {
    for (CChildFrame* f : frames_)
        if (f->Doc().GetPathName() == path) return f->Views().front()->Logic().BreakpointMarks();
    return {};
}

void SourceDocuments::SetBreakpointMark(const std::string& path, int line0, bool on) {
    for (CChildFrame* f : frames_)
        if (f->Doc().GetPathName() == path) f->Views().front()->Logic().SetBreakpointMark(line0, on);
}

void SourceDocuments::ClearBreakpointMarks(const std::string& path) {
    for (CChildFrame* f : frames_) {
        if (f->Doc().GetPathName() != path) continue;
        // Only the breakpoint bit is cleared; whatever else the line's state holds stays. The
        // states are changed directly in the document, so its views have to be repainted
        // afterwards.
        for (uint8_t& s : f->Doc().LineStates()) s &= static_cast<uint8_t>(~kLineBreakpoint);
        f->RepaintViews();
    }
}

void SourceDocuments::GoToLine(int line0) {
    if (CNrREditView* v = ActiveView()) v->GoToLine0(line0);
}

}  // namespace nwb::qt
