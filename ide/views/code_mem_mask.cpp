#include "ide/views/code_mem_mask.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "ide/debug/commands/disassembly.h"
#include "ide/debug/family_rows.h"
#include "ide/res/strings.h"

namespace nwb {
namespace {

constexpr int kPixelsAboveBottom = 2;
constexpr char kOfflineDigit = '?';

bool SameDigits(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::toupper(x) == std::toupper(y); });
}

// One unit cell group of a listing: its line, its ordinal on the line, the units on the line.
struct UnitCell {
    int line;
    int index;
    int count;
};

std::vector<UnitCell> UnitCells(const std::vector<DisassemblyLine>& lines) {
    std::vector<UnitCell> cells;
    for (size_t l = 0; l < lines.size(); ++l) {
        const int shown = std::min(static_cast<int>(lines[l].length), NrCodeMemMask::kUnitsPerLine);
        for (int i = 0; i < shown; ++i) cells.push_back({static_cast<int>(l), i, shown});
    }
    return cells;
}

}  // namespace

NrCodeMemMask::NrCodeMemMask(MaskModel& model, CodeMemMaskHost& host, MemoryServices& memory,
                             DisassemblyServices& services)
    : NrMemMask(model, host, memory), m_codeHost(host), m_disServices(services) {
    m_displayWidth = kUnitDigits;
    m_unitsPerRow = kUnitsPerLine;
    m_lastRowStart = 0;
}

// ---- layout ----

int NrCodeMemMask::ShownUnits(int line) const {
    if (line < 0 || line >= LineCount()) return 0;
    return std::clamp(static_cast<int>(m_lines[static_cast<size_t>(line)].length), 1, kUnitsPerLine);
}

int NrCodeMemMask::LastDigitColumn(int line) const { return UnitColumn(ShownUnits(line)) - 2; }

std::string NrCodeMemMask::LineText(int line) const {
    const int length = LineLength();
    const std::u32string& text = m_model.Text();
    const size_t start = static_cast<size_t>(line) * static_cast<size_t>(length);
    if (line < 0 || start + static_cast<size_t>(length) > text.size()) return {};
    return U32ToUtf8(text.substr(start, static_cast<size_t>(length - 1)));
}

void NrCodeMemMask::ComputeRowsColumns() {
    const DumpMetrics m = m_host.Metrics();
    m_unitsPerRow = kUnitsPerLine;
    if (m.charWidth <= 0 || m.lineHeight <= 0) {
        m_visibleRows = 0;
        return;
    }
    m_charsPerRow = m.width / m.charWidth;
    m_visibleRows = std::max(m.height / m.lineHeight, 0);
}

// ---- reading and showing ----

void NrCodeMemMask::ReadValues() {
    ComputeRowsColumns();
    const int rows = m_visibleRows;
    if (rows == 0) return;
    uint32_t count = static_cast<uint32_t>(2 * rows * kUnitsPerLine);
    m_units.assign(count, 0);
    m_previousLines.swap(m_lines);
    m_lines.clear();
    if (m_windowStart >= m_rangeSize) m_windowStart = 0;
    const uint32_t start = m_rangeStart + m_windowStart;
    if (!m_offline) {
        count = std::min(count, m_rangeSize - m_windowStart);
        m_cache.Read(m_units.data(), start, count);
        if (FamilyRowOf(m_disServices.GetEmulatorType()).listingFromTarget) {
            m_disServices.DisassembleXtensa(m_lines, start, m_units.data(), count);
        } else if (m_binding) {
            m_binding->DisassembleBlock(m_lines, start, m_units.data(), count, count);
        }
        if (m_lines.size() > static_cast<size_t>(2 * rows)) m_lines.resize(static_cast<size_t>(2 * rows));
    }
    // The rest of the visible rows: one unit a line, at consecutive addresses.
    uint64_t next = m_lines.empty() ? m_windowStart
                                    : static_cast<uint64_t>(OffsetOf(LineCount() - 1)) + m_lines.back().length;
    while (LineCount() < rows && next < m_rangeSize) {
        DisassemblyLine line;
        line.address = m_rangeStart + static_cast<uint32_t>(next);
        line.length = 1;
        const uint64_t at = next - m_windowStart;
        line.code.assign(1, at < count ? m_units[static_cast<size_t>(at)] : 0);
        line.text = kUndecodedText;
        m_lines.push_back(std::move(line));
        ++next;
    }
    m_lastRowStart = m_lines.empty() ? m_windowStart : OffsetOf(LineCount() - 1);
    m_loadedRows = LineCount();
}

void NrCodeMemMask::BuildMask() {
    std::string mask;
    mask.reserve(m_lines.size() * static_cast<size_t>(LineLength()));
    const std::string text(kTextColumns, '&');
    for (int l = 0; l < LineCount(); ++l) {
        mask += FormatAddress(OffsetOf(l));
        mask += ' ';
        const int shown = ShownUnits(l);
        for (int j = 0; j < kUnitsPerLine; ++j) mask += j < shown ? "HHHH " : "     ";
        mask += text;
        mask += 'R';
    }
    m_maskString = mask;
    const int anchor = m_model.Anchor();
    const int caret = m_model.Caret();
    m_model.SetMask(mask);
    m_model.Select(anchor, caret);
    m_textBuilt = true;
}

void NrCodeMemMask::BuildText() {
    std::string values;
    values.reserve(m_lines.size() * static_cast<size_t>(kUnitsPerLine * kUnitDigits + kTextColumns + 1));
    char digits[8];
    for (int l = 0; l < LineCount(); ++l) {
        const DisassemblyLine& line = m_lines[static_cast<size_t>(l)];
        const int shown = ShownUnits(l);
        for (int j = 0; j < shown; ++j) {
            if (m_offline) {
                values.append(kUnitDigits, kOfflineDigit);
                continue;
            }
            const uint16_t unit = static_cast<size_t>(j) < line.code.size() ? line.code[static_cast<size_t>(j)] : 0;
            std::snprintf(digits, sizeof digits, "%.*x", kUnitDigits, unit);
            values += digits;
        }
        // Exactly one character per text cell: a tab becomes a blank, anything else unprintable "?".
        std::string text = line.text.substr(0, kTextColumns);
        for (char& c : text) {
            if (c == '\t') {
                c = ' ';
            } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
                c = '?';
            }
        }
        text.resize(kTextColumns, ' ');
        values += text;
        values += '\n';
    }
    SetValueString(values);
    m_model.PutString(values, 0, false);
}

void NrCodeMemMask::MarkChanges() {
    const std::vector<UnitCell> now = UnitCells(m_lines);
    const std::vector<UnitCell> before = UnitCells(m_previousLines);
    const size_t n = std::min(now.size(), before.size());
    const int length = LineLength();
    const auto unitDigits = [](const std::vector<DisassemblyLine>& lines, const UnitCell& cell) {
        const DisassemblyLine& line = lines[static_cast<size_t>(cell.line)];
        char digits[8];
        const size_t i = static_cast<size_t>(cell.index);
        std::snprintf(digits, sizeof digits, "%.*x", kUnitDigits, i < line.code.size() ? line.code[i] : 0);
        return std::string(digits);
    };
    const auto markText = [&](int line) {
        const int first = line * length + TextColumn();
        m_model.SetStyle(first, first + kTextColumns, kChangedStyle);
    };
    bool marked = false;
    for (size_t i = 0; i < n; ++i) {
        if (SameDigits(unitDigits(m_lines, now[i]), unitDigits(m_previousLines, before[i]))) continue;
        const int first = now[i].line * length + UnitColumn(now[i].index);
        m_model.SetStyle(first, first + kUnitDigits, kChangedStyle);
        markText(now[i].line);
        marked = true;
        // Units that moved onto other lines changed those lines' texts too.
        const int moreBefore = before[i].index - now[i].index;
        for (int k = 1; k <= moreBefore && i >= static_cast<size_t>(k); ++k) markText(now[i - static_cast<size_t>(k)].line);
        const int moreAfter = (before[i].count - before[i].index) - (now[i].count - now[i].index);
        for (int k = 1; k <= moreAfter && i + static_cast<size_t>(k) < now.size(); ++k)
            markText(now[i + static_cast<size_t>(k)].line);
    }
    if (marked) m_host.Restyle();
}

void NrCodeMemMask::UpdateScrollRange() {
    ComputeRowsColumns();
    if (m_visibleRows == 0) return;
    const uint32_t steps = m_rangeSize / kUnitsPerLine;
    m_host.SetScrollBar(steps == 0 ? 0 : steps - 1, static_cast<uint32_t>(m_visibleRows),
                        m_scrollPosition / kUnitsPerLine);
}

void NrCodeMemMask::UpdateScrollPosition() { UpdateScrollRange(); }

void NrCodeMemMask::RefreshListing() {
    m_host.SetValuesValid(false);
    ClearPcMarker();
    m_host.SetFirstVisibleLine(0);
    Redisplay(false);
    m_host.SetFirstVisibleLine(0);
    m_scrollPosition = m_lines.empty() ? m_windowStart : OffsetOf(0);
    UpdateScrollPosition();
    PlaceCaret();
    m_host.ShowAddressInBar(m_scrollPosition);
}

// ---- navigation ----

bool NrCodeMemMask::VisibleRange(uint32_t& first, uint32_t& last) {
    if (m_lines.empty()) return false;
    const int f = std::clamp(m_host.FirstVisibleLine(), 0, LineCount() - 1);
    const int l = std::min(f + std::max(m_visibleRows, 1), LineCount()) - 1;
    first = OffsetOf(f);
    last = OffsetOf(l);
    return true;
}

void NrCodeMemMask::ReloadAt(uint32_t offset) {
    m_windowStart = offset;
    m_scrollPosition = offset;
    ReloadView();
    m_host.SetFirstVisibleLine(0);
}

bool NrCodeMemMask::GoToAddress(uint32_t offset) {
    if (offset >= m_rangeSize) {
        m_services.ShowWarning(res::LoadString(res::IDS_ADDRESS_OUT_OF_RANGE));
        return false;
    }
    // The listing from the address itself, not from its step of ten: decoding starts there.
    m_exactTarget = offset;
    Scroll(ScrollCode::kThumb, offset / kUnitsPerLine);
    m_exactTarget.reset();
    return true;
}

void NrCodeMemMask::Scroll(ScrollCode code, uint32_t position) {
    m_host.SetValuesValid(false);
    ClearPcMarker();
    ComputeRowsColumns();
    const int rows = m_visibleRows;
    if (rows == 0) return;
    const int f = m_host.FirstVisibleLine();
    const int count = LineCount();
    bool moved = false;
    const auto scrollTo = [&](int line) {
        m_host.SetFirstVisibleLine(line);
        moved = true;
    };
    switch (code) {
        case ScrollCode::kLineUp:
            // Never decoded backwards: earlier code comes by the bar, Home or an address.
            if (f != 0 && m_scrollPosition > m_windowStart) scrollTo(f - 1);
            break;
        case ScrollCode::kLineDown: {
            if (f < 0 || f >= count) break;
            const DisassemblyLine& line = m_lines[static_cast<size_t>(f)];
            const uint64_t next = m_scrollPosition < m_lastRowStart && f + 1 < count
                                      ? OffsetOf(f + 1)
                                      : static_cast<uint64_t>(OffsetOf(f)) + line.length;
            if (next >= m_rangeSize) break;
            const DisassemblyLine& last = m_lines.back();
            const bool atEnd = static_cast<uint64_t>(OffsetOf(count - 1)) + last.length >= m_rangeSize;
            if (atEnd || f < (count / rows) * rows - rows) {
                scrollTo(f + 1);
            } else {
                ReloadAt(static_cast<uint32_t>(next));
                moved = true;
            }
            break;
        }
        case ScrollCode::kPageUp:
            if (f >= rows - 1) scrollTo(f - (rows - 1));
            break;
        case ScrollCode::kPageDown: {
            if (count < f + rows) break;
            const uint32_t next = OffsetOf(f + rows - 1);
            if (f + 2 * rows - 1 < count) {
                scrollTo(f + rows - 1);
            } else {
                ReloadAt(next);
                moved = true;
            }
            break;
        }
        case ScrollCode::kThumb: {
            const uint32_t p = m_exactTarget ? *m_exactTarget
                                             : static_cast<uint32_t>(std::min<uint64_t>(
                                                   static_cast<uint64_t>(position) * kUnitsPerLine, m_rangeSize));
            m_scrollPosition = p;
            int found = -1;
            if (p >= m_windowStart && p <= m_lastRowStart)
                for (int i = 0; i < std::min(rows, count) && found < 0; ++i)
                    if (OffsetOf(i) == p) found = i;
            if (found >= 0) {
                scrollTo(found);
            } else {
                ReloadAt(p);
                moved = true;
            }
            break;
        }
    }
    if (moved && !m_lines.empty()) {
        const int first = std::clamp(m_host.FirstVisibleLine(), 0, LineCount() - 1);
        m_scrollPosition = std::min(OffsetOf(first), m_rangeSize == 0 ? 0 : m_rangeSize - 1);
    }
    uint32_t firstShown = m_scrollPosition, lastShown = 0;
    if (VisibleRange(firstShown, lastShown)) m_host.ShowAddressInBar(firstShown);
    PlaceCaret();
    UpdateScrollRange();
    if (m_offline || !VisibleRange(firstShown, lastShown)) return;
    const uint32_t pc = m_disServices.ReadPC();
    if (pc == DisassemblyServices::kNoPc) return;
    const uint32_t offset = pc - m_rangeStart;
    if (pc >= m_rangeStart && offset >= firstShown && offset <= lastShown) ShowPcMarker();
}

void NrCodeMemMask::PlaceCaret() {
    const int length = LineLength();
    if (m_model.Size() == 0) return;
    const int caret = m_model.Caret();
    const int line = caret / length;
    const int first = m_host.FirstVisibleLine();
    // A caret at a line start, or out of sight after a scroll, goes to the first visible line's first unit.
    if (caret % length == 0 || line < first || line >= first + m_visibleRows)
        m_model.SetCaret(std::min(first * length + UnitColumn(0), m_model.Size()));
}

void NrCodeMemMask::MoveToNextLine(int line) {
    const int length = LineLength();
    const int first = m_host.FirstVisibleLine();
    if (line >= first + m_visibleRows - 1 || line + 1 >= LineCount()) {
        Scroll(ScrollCode::kLineDown);
        const int shownLast = std::min(m_host.FirstVisibleLine() + m_visibleRows, LineCount()) - 1;
        m_model.SetCaret(shownLast * length + UnitColumn(0));
    } else {
        m_model.SetCaret((line + 1) * length + UnitColumn(0));
    }
}

MaskKeyResult NrCodeMemMask::HandleKeyDown(MaskKey key, bool shift) {
    const int length = LineLength();
    const int caret = m_model.Caret();
    const int line = caret / length;
    const int column = caret % length;
    const int first = m_host.FirstVisibleLine();
    const auto afterMove = [this] {
        uint32_t firstShown = 0, lastShown = 0;
        if (VisibleRange(firstShown, lastShown)) m_scrollPosition = firstShown;
        m_host.ShowAddressInBar(m_scrollPosition);
        UpdateScrollRange();
        return MaskKeyResult::kHandled;
    };
    switch (key) {
        case MaskKey::kPageUp: Scroll(ScrollCode::kPageUp); return MaskKeyResult::kHandled;
        case MaskKey::kPageDown: Scroll(ScrollCode::kPageDown); return MaskKeyResult::kHandled;
        case MaskKey::kHome: Scroll(ScrollCode::kThumb, 0); return MaskKeyResult::kHandled;
        case MaskKey::kEnd:
            Scroll(ScrollCode::kThumb, m_rangeSize == 0 ? 0 : (m_rangeSize - 1) / kUnitsPerLine);
            return MaskKeyResult::kHandled;
        case MaskKey::kDelete: return MaskKeyResult::kHandled;
        case MaskKey::kLeft: {
            if (shift || m_model.HasSelection() || column != UnitColumn(0)) break;
            if (line <= first) Scroll(ScrollCode::kLineUp);
            const int target = line - 1;
            if (target >= m_host.FirstVisibleLine() && target >= 0) {
                m_model.SetCaret(target * length + LastDigitColumn(target));
            } else {
                m_model.SetCaret(m_host.FirstVisibleLine() * length + column);
            }
            return afterMove();
        }
        case MaskKey::kUp:
            if (shift) break;
            if (m_lines.empty() || (line == 0 && OffsetOf(0) == 0 && first == 0)) return MaskKeyResult::kHandled;
            if (line > first) {
                m_model.SetCaret(caret - length);
            } else {
                Scroll(ScrollCode::kLineUp);
                m_model.SetCaret(m_host.FirstVisibleLine() * length + column);
            }
            return afterMove();
        case MaskKey::kRight:
            if (shift || m_model.HasSelection() || column < LastDigitColumn(line)) break;
            MoveToNextLine(line);
            return afterMove();
        case MaskKey::kDown:
            if (shift) break;
            if (line + 1 < first + m_visibleRows && line + 1 < LineCount()) {
                m_model.SetCaret(caret + length);
            } else {
                Scroll(ScrollCode::kLineDown);
                const int shownLast = std::min(m_host.FirstVisibleLine() + m_visibleRows, LineCount()) - 1;
                m_model.SetCaret(shownLast * length + column);
            }
            return afterMove();
        default: break;
    }
    const MaskKeyResult result = m_model.KeyDown(key, shift);
    UpdateScrollRange();
    afterMove();
    return result;
}

void NrCodeMemMask::HandleChar(char32_t c) {
    if (m_offline || c == U'?' || m_lines.empty()) return;
    // Only the unit cells take typing: the address and the text are not memory.
    const int at = m_model.IsInput(m_model.Caret()) ? m_model.Caret() : m_model.NextInputCell(m_model.Caret());
    if (at < 0 || m_model.Mask()[static_cast<size_t>(at)].kind != MaskKind::kHex) return;
    const int length = LineLength();
    const int line = at / length;
    m_model.SetCaret(at);
    m_model.ClearEdited();
    m_model.Char(c);
    UpdateScrollRange();
    if (!m_model.Edited()) return;
    m_model.SetCaret(at);
    WriteEditedValue();
    if (at % length == LastDigitColumn(line)) {
        MoveToNextLine(line);
    } else {
        m_model.SetCaret(m_model.NextInputCell(at));
    }
    m_host.SetValuesValid(true);
}

uint32_t NrCodeMemMask::GetUnitValue(uint32_t offset) const {
    const int length = LineLength();
    const std::u32string& text = m_model.Text();
    for (int l = 0; l < LineCount(); ++l) {
        const uint32_t start = OffsetOf(l);
        if (offset < start || offset >= start + static_cast<uint32_t>(ShownUnits(l))) continue;
        const size_t at = static_cast<size_t>(l) * static_cast<size_t>(length) +
                          static_cast<size_t>(UnitColumn(static_cast<int>(offset - start)));
        if (at + kUnitDigits > text.size()) return 0;
        uint32_t value = 0;
        for (int i = 0; i < kUnitDigits; ++i) {
            const char32_t d = text[at + static_cast<size_t>(i)];
            const int digit = d >= U'0' && d <= U'9' ? static_cast<int>(d - U'0')
                              : d >= U'A' && d <= U'F' ? static_cast<int>(d - U'A' + 10)
                              : d >= U'a' && d <= U'f' ? static_cast<int>(d - U'a' + 10)
                                                       : 0;
            value = value * 16 + static_cast<uint32_t>(digit);
        }
        return value;
    }
    return 0;
}

void NrCodeMemMask::WriteEditedValue() {
    if (!m_model.Edited()) return;
    m_model.ClearEdited();
    const int length = LineLength();
    const int caret = m_model.Caret();
    const int line = caret / length;
    if (line >= LineCount()) return;
    const int unit = (caret % length - UnitColumn(0)) / (kUnitDigits + 1);
    if (unit < 0 || unit >= ShownUnits(line)) return;
    const uint32_t offset = OffsetOf(line) + static_cast<uint32_t>(unit);
    if (offset >= m_rangeSize) return;
    const uint16_t value = static_cast<uint16_t>(GetUnitValue(offset));
    m_cache.Write(&value, m_rangeStart + offset, 1);
}

void NrCodeMemMask::HandleLButtonDown(int x, int y) {
    const DumpMetrics m = m_host.Metrics();
    if (m.charWidth <= 0 || m.lineHeight <= 0 || m_lines.empty()) return;
    int row = std::max(y / m.lineHeight, 0);
    while (row > 0 && (row + 1) * m.lineHeight > m.height - kPixelsAboveBottom) --row;
    const int line = std::min(m_host.FirstVisibleLine() + row, LineCount() - 1);
    // Never in the address or the text: a unit's digit.
    const int column = std::min(std::max(x / m.charWidth, UnitColumn(0)), LastDigitColumn(line));
    m_model.SetCaret(line * LineLength() + column);
}

// ---- the PC ----

bool NrCodeMemMask::ScrollDownTo(uint32_t offset) {
    const int rows = std::max(m_visibleRows, 1);
    const auto indexOf = [&](int from) {
        for (int i = std::max(from, 0); i < LineCount(); ++i)
            if (OffsetOf(i) == offset) return i;
        return -1;
    };
    if (indexOf(m_host.FirstVisibleLine() + rows) < 0) return false;
    // A reload on the way renumbers the lines: the line is looked for anew after every step.
    for (int guard = 2 * LineCount() + 2; guard > 0; --guard) {
        const int first = m_host.FirstVisibleLine();
        const int index = indexOf(first);
        if (index < 0 || index <= first + rows - 1) return true;
        const uint32_t windowStart = m_windowStart;
        Scroll(ScrollCode::kLineDown);
        if (m_host.FirstVisibleLine() == first && m_windowStart == windowStart) return true;
    }
    return true;
}

void NrCodeMemMask::ShowOffset(uint32_t offset) {
    ComputeRowsColumns();
    uint32_t first = 0, last = 0;
    if (VisibleRange(first, last)) {
        const int f = m_host.FirstVisibleLine();
        for (int i = f; i < std::min(f + m_visibleRows, LineCount()); ++i)
            if (OffsetOf(i) == offset) return;
    }
    if (ScrollDownTo(offset)) return;
    if (!GoToAddress(offset)) return;
    ScrollDownTo(offset);
}

int NrCodeMemMask::FindVisibleLine(uint32_t offset) {
    if (m_lines.empty()) return 0;
    const int first = std::clamp(m_host.FirstVisibleLine(), 0, LineCount() - 1);
    const int last = std::min(first + m_visibleRows - 1, LineCount() - 1);
    for (int i = first; i <= last; ++i)
        if (OffsetOf(i) == offset) return i - first;
    return last - first + 1;
}

void NrCodeMemMask::SelectLine(int n) {
    const int length = LineLength();
    const int line = m_host.FirstVisibleLine() + n;
    // The caret at the line's start keeps the control at its left edge.
    m_model.Select(line * length + length - 1, line * length);
}

void NrCodeMemMask::ClearPcMarker() {
    m_markerRow = -1;
    m_codeHost.SetMarkerText({});
}

void NrCodeMemMask::ShowPcMarker() {
    if (m_disServices.IsDebugging() && m_offline) return;
    const uint32_t pc = m_disServices.ReadPC();
    if (pc == DisassemblyServices::kNoPc || pc < m_rangeStart || pc - m_rangeStart > m_rangeSize) return;
    ComputeRowsColumns();
    const uint32_t offset = pc - m_rangeStart;
    const int n = FindVisibleLine(offset);
    m_host.ShowAddressInBar(offset);
    SelectLine(n);
    std::string text;
    for (int i = 0; i < n; ++i) text += " \n";
    text += '>';
    m_markerRow = n;
    m_codeHost.SetMarkerText(text);
}

void NrCodeMemMask::ShowCodeAddress(uint32_t address, bool onlyIfVisible) {
    if (address < m_rangeStart || address - m_rangeStart > m_rangeSize) return;
    const uint32_t offset = address - m_rangeStart;
    if (onlyIfVisible) {
        uint32_t first = 0, last = 0;
        if (!VisibleRange(first, last) || offset < first || offset > last) return;
    }
    ShowOffset(offset);
    ShowPcMarker();
}

void NrCodeMemMask::OnShowCurrentPcAddress() {
    const uint32_t pc = m_disServices.ReadPC();
    if (pc == DisassemblyServices::kNoPc || pc < m_rangeStart) return;
    ShowOffset(pc - m_rangeStart);
    ShowPcMarker();
}

bool NrCodeMemMask::OnListingCommand(unsigned id) {
    if (id != discmd::kShowCurrentPcAddress) return OnCommand(id);
    OnShowCurrentPcAddress();
    return true;
}

}  // namespace nwb
