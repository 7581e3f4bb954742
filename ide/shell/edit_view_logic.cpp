#include "ide/shell/edit_view_logic.h"

#include <algorithm>
#include <cstdio>

#include "ide/project/ui_services.h"
#include "ide/res/strings.h"
#include "ide/shell/source_document.h"

namespace nwb {

int GutterBitmap(uint8_t state) {
    const int index = ((state & kLineBreakpoint) ? 1 : 0) + ((state & kLinePositionMarker) ? 2 : 0) +
                      ((state & kLineCurrentStatement) ? 4 : 0);
    return index == 0 ? 0 : kGutterBitmapBase + index;
}

std::string GutterMarkText(uint8_t state) {
    std::string text;
    auto add = [&](const char* t) { text += (text.empty() ? "" : ", ") + std::string(t); };
    if (state & kLineBreakpoint) add("breakpoint");
    if (state & kLinePositionMarker) add("position marker");
    if (state & kLineCurrentStatement) add("current statement");
    return text;
}

std::string LineColText(int line, int column0) {
    char text[64];
    std::snprintf(text, sizeof text, line < kShortCaretFormLine ? "Line %d Col %d" : "Ln %d Col %d", line,
                  column0 + 1);
    return text;
}

CNrREditViewLogic::CNrREditViewLogic(CNwbDoc& doc, UiServices& ui, EditorDebugAccess* debug)
    : m_doc(doc), m_ui(ui), m_debug(debug) {}

const std::string& CNrREditViewLogic::Path() const { return m_doc.GetPathName(); }

int CNrREditViewLogic::SyncLineStateCount() {
    const int count = lineCount ? lineCount() : m_doc.GetEdit().GetLineCount();
    return m_doc.SyncLineStateCount(count);
}

uint8_t* CNrREditViewLogic::GetLineState(int line0) {
    auto& states = m_doc.LineStates();
    if (line0 < 0 || static_cast<size_t>(line0) >= states.size()) return nullptr;
    return &states[static_cast<size_t>(line0)];
}

int CNrREditViewLogic::GetCaretLine() const { return (caretLine0 ? caretLine0() : 0) + 1; }

void CNrREditViewLogic::ShowLine(int line0) {
    const int count = SyncLineStateCount();
    if (line0 < 0 || line0 >= count) return;
    if (moveCaret) moveCaret(line0);
    ClearPositionMarker();
    if (m_markMode == kMarkCurrentStatement) {
        ClearHighlightMarkers();
        *GetLineState(line0) |= kLineCurrentStatement;
        m_highlightLine = line0;
        m_highlightFile = Path();
    } else {
        *GetLineState(line0) |= kLinePositionMarker;
        m_positionLine = line0;
        m_positionFile = Path();
    }
    if (repaintViews) repaintViews();
}

void CNrREditViewLogic::ClearPositionMarker() {
    // Paths compare exactly: a marker of a renamed document stays with it.
    if (m_positionLine < 0 || m_positionFile != Path()) return;
    if (uint8_t* s = GetLineState(m_positionLine)) *s &= static_cast<uint8_t>(~kLinePositionMarker);
    m_positionLine = -1;
    m_positionFile.clear();
    if (repaintViews) repaintViews();
}

void CNrREditViewLogic::ClearHighlightMarkers() {
    if (m_highlightLine >= 0 && m_highlightFile == Path()) {
        if (uint8_t* s = GetLineState(m_highlightLine)) *s &= static_cast<uint8_t>(~kLineCurrentStatement);
        m_highlightLine = -1;
        m_highlightFile.clear();
    }
    bool cleared = false;
    for (uint8_t& s : m_doc.LineStates()) {
        if (s & kLineCurrentStatement) cleared = true;
        s &= static_cast<uint8_t>(~kLineCurrentStatement);
    }
    if (cleared && repaintViews) repaintViews();
}

void CNrREditViewLogic::SyncBreakpoints() {
    if (!m_debug) return;
    const std::vector<int> listed = m_debug->BreakpointLines(Path());
    auto holds = [&](int line) { return std::find(listed.begin(), listed.end(), line) != listed.end(); };
    const auto& states = m_doc.LineStates();
    for (size_t i = 0; i < states.size(); ++i) {
        const int line = static_cast<int>(i) + 1;
        const bool marked = states[i] & kLineBreakpoint;
        if (marked && !holds(line))
            m_debug->AddBreakpoint(Path(), line, m_debug->AddressFromLine(Path(), line));
        else if (!marked && holds(line))
            m_debug->RemoveBreakpoint(Path(), line, m_debug->AddressFromLine(Path(), line));
    }
}

void CNrREditViewLogic::ToggleBreakpointAtCaret() {
    if (!m_debug) return;
    SyncLineStateCount();
    uint8_t* state = GetLineState(GetCaretLine() - 1);
    if (!state) return;
    const bool setting = !(*state & kLineBreakpoint);
    const int count = m_debug->GetBreakpointCount();
    if (setting && count >= m_debug->GetMaxBreakpoints()) {
        char text[256];
        std::snprintf(text, sizeof text, res::LoadString(res::IDS_BREAKPOINT_LIMIT).c_str(),
                      static_cast<unsigned long>(m_debug->GetMaxBreakpoints()));
        m_ui.MessageBox(text, MsgIcon::None, MsgButtons::Ok);
        return;
    }
    m_debug->SetBreakpointCount(setting ? count + 1 : count - 1);
    if (setting)
        *state |= kLineBreakpoint;
    else
        *state &= static_cast<uint8_t>(~kLineBreakpoint);
    if (repaintViews) repaintViews();
    SyncBreakpoints();
}

void CNrREditViewLogic::OnToggleKey() {
    if (CanEditBreakpoints()) ToggleBreakpointAtCaret();
}

void CNrREditViewLogic::SetBreakpointMark(int line0, bool on) {
    SyncLineStateCount();
    uint8_t* state = GetLineState(line0);
    if (!state) return;
    if (on)
        *state |= kLineBreakpoint;
    else
        *state &= static_cast<uint8_t>(~kLineBreakpoint);
    if (repaintViews) repaintViews();
}

void CNrREditViewLogic::RemoveAllBreakpoints() {
    const std::vector<int> listed = m_debug ? m_debug->BreakpointLines(Path()) : std::vector<int>{};
    auto& states = m_doc.LineStates();
    for (size_t i = 0; i < states.size(); ++i) {
        if (!(states[i] & kLineBreakpoint)) continue;
        const int line = static_cast<int>(i) + 1;
        if (m_debug && std::find(listed.begin(), listed.end(), line) != listed.end())
            m_debug->RemoveBreakpoint(Path(), line, m_debug->AddressFromLine(Path(), line));
        states[i] &= static_cast<uint8_t>(~kLineBreakpoint);
    }
    if (repaintViews) repaintViews();
    if (m_debug) m_debug->SetBreakpointCount(0);
}

void CNrREditViewLogic::MarkFrameBreakpoints() {
    if (!m_debug) return;
    SyncLineStateCount();
    for (int line : m_debug->BreakpointLines(Path()))
        if (uint8_t* s = GetLineState(line - 1)) *s |= kLineBreakpoint;
}

std::vector<int> CNrREditViewLogic::BreakpointMarks() {
    std::vector<int> lines;
    const auto& states = m_doc.LineStates();
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i] & kLineBreakpoint) lines.push_back(static_cast<int>(i) + 1);
    return lines;
}

void CNrREditViewLogic::OnInitialUpdate() {
    SyncLineStateCount();
    MarkFrameBreakpoints();
}

void CNrREditViewLogic::OnDestroy() { SyncBreakpoints(); }

}  // namespace nwb
