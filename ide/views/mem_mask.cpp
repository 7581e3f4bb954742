#include "ide/views/mem_mask.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ide/res/strings.h"

namespace nwb {
namespace {

constexpr int kPixelsAboveBottom = 2;
constexpr int kWriteCodeMemory = 71;
constexpr char kOfflineDigit = '?';

std::string UpperHex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

int HexDigits(uint64_t n) {
    int digits = 1;
    while (n >>= 4) ++digits;
    return digits;
}

uint32_t ParseHex(const std::string& text) {
    uint32_t value = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            break;
        }
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}

}  // namespace

NrMemMask::NrMemMask(MaskModel& model, MemMaskHost& host, MemoryServices& services)
    : m_model(model), m_host(host), m_services(services), m_cache(services) {
    // Filled with "0" digits until the first read.
    SetValueString(std::string(2048, '0'));
}

// ---- configuration ----

void NrMemMask::SetRangeStart(uint32_t address) {
    m_rangeStart = address;
    m_fill.startText = UpperHex(address);
}

void NrMemMask::SetRangeSize(uint32_t size) {
    m_rangeSize = size;
    m_fill.endText = UpperHex(m_rangeStart + size - 1);
}

void NrMemMask::SetReadCode(int code) { m_cache.SetReadCode(code); }
void NrMemMask::SetWriteCode(int code) { m_cache.SetWriteCode(code); }

void NrMemMask::SetOffline(bool offline) {
    m_offline = offline;
    m_host.SetReadOnly(offline);
}

int NrMemMask::AddressWidth() const {
    // As wide as the highest address of the range needs, so that every row has the same layout.
    const uint64_t highest = static_cast<uint64_t>(m_rangeStart) + (m_rangeSize == 0 ? 0 : m_rangeSize - 1);
    const int digits = std::max({kMinAddressDigits, HexDigits(highest), m_addressWidthSet - 1});
    return digits + 1;
}

int NrMemMask::RowLength() const { return AddressWidth() + m_unitsPerRow * (m_displayWidth + 1) + 1; }

std::string NrMemMask::FormatAddress(uint32_t offset) const {
    char text[16];
    // Lower case: no address digit may read as a mask character.
    std::snprintf(text, sizeof text, "%.*x", AddressWidth() - 1, m_rangeStart + offset);
    return text;
}

// ---- display ----

void NrMemMask::ComputeRowsColumns() {
    const DumpMetrics m = m_host.Metrics();
    if (m.charWidth <= 0 || m.lineHeight <= 0) {
        m_unitsPerRow = 0;
        return;
    }
    m_charsPerRow = m.width / m.charWidth;
    m_visibleRows = std::max(m.height / m.lineHeight, 1);
    m_unitsPerRow = (m_charsPerRow - AddressWidth() - 1) / std::max(m_displayWidth + 1, 1);
    if (m_unitsPerRow <= 0) m_unitsPerRow = 1;
}

int NrMemMask::SetValueString(const std::string& text) {
    m_previousValues = m_currentValues;
    m_currentValues = text;
    m_valueCount = static_cast<int>(text.size() / 2);
    return m_valueCount;
}

void NrMemMask::ReadValues() {
    m_rowCorrection = 0;
    ComputeRowsColumns();
    if (m_unitsPerRow == 0) return;
    const uint64_t page = static_cast<uint64_t>(m_visibleRows) * static_cast<uint64_t>(m_unitsPerRow);
    uint64_t count;
    if (m_windowStart + page > m_rangeSize) {
        count = std::min<uint64_t>(m_rangeSize, 2 * page);
        m_windowStart = 0;
    } else {
        count = std::min<uint64_t>(2 * page, m_rangeSize);
    }
    if (m_windowStart + count > m_rangeSize && count < m_rangeSize) {
        // Moved back so that the loaded window ends at the range end; the row on top stays on top.
        const uint32_t old = m_windowStart;
        m_windowStart = static_cast<uint32_t>(m_rangeSize - 2 * page);
        m_rowCorrection = static_cast<int>((old - m_windowStart) / static_cast<uint32_t>(m_unitsPerRow));
        count = m_rangeSize - m_windowStart;
    }
    const int digits = std::max(m_displayWidth, 1);
    std::string values;
    values.reserve(static_cast<size_t>(count) * static_cast<size_t>(digits));
    if (m_offline) {
        values.assign(static_cast<size_t>(count) * static_cast<size_t>(digits), kOfflineDigit);
    } else {
        // Units the cache cannot supply read as 0.
        std::vector<uint16_t> units(static_cast<size_t>(count), 0);
        m_cache.Read(units.data(), m_rangeStart + m_windowStart, static_cast<uint32_t>(count));
        // A unit shows in exactly its cell's digits, so that every row keeps its layout.
        const uint32_t keep = digits >= 4 ? 0xFFFF : (1u << (4 * digits)) - 1;
        char text[8];
        for (const uint16_t unit : units) {
            std::snprintf(text, sizeof text, "%.*x", digits, unit & keep);
            values += text;
        }
    }
    SetValueString(values);
}

void NrMemMask::BuildMask() {
    ComputeRowsColumns();
    if (m_unitsPerRow == 0) return;
    const int rowLimit = 2 * m_visibleRows;
    const std::string cell = " " + std::string(static_cast<size_t>(std::max(m_displayWidth, 0)), 'H');
    std::string mask = FormatAddress(m_windowStart) + " ";
    uint64_t i = m_windowStart;
    uint64_t units = 0;
    int rows = 0;
    m_lastRowStart = m_windowStart;
    while (i < m_rangeSize && rows < rowLimit) {
        mask += cell;
        ++units;
        if (units % static_cast<uint64_t>(m_unitsPerRow) != 0) continue;
        mask += "R";
        ++rows;
        m_digitsPerRow = m_unitsPerRow * m_displayWidth;
        i = m_windowStart + units;
        if (i < m_rangeSize && rows < rowLimit) {
            mask += FormatAddress(static_cast<uint32_t>(i)) + " ";
            m_lastRowStart = static_cast<uint32_t>(i);
        }
    }
    m_loadedRows = rows;
    m_maskString = mask;
    // Keep the caret where it was: a rebuilt text must not scroll the control.
    const int anchor = m_model.Anchor();
    const int caret = m_model.Caret();
    m_model.SetMask(mask);
    m_model.Select(anchor, caret);
    m_textBuilt = true;
}

void NrMemMask::BuildText() {
    if (m_digitsPerRow <= 0) return;
    std::string text;
    text.reserve(m_currentValues.size() + m_currentValues.size() / static_cast<size_t>(m_digitsPerRow) + 1);
    for (size_t i = 0; i < m_currentValues.size(); ++i) {
        text += m_currentValues[i];
        if ((i + 1) % static_cast<size_t>(m_digitsPerRow) == 0) text += '\n';
    }
    m_model.PutString(text, 0, false);
}

void NrMemMask::MarkChanges() {
    if (m_unitsPerRow <= 0 || m_displayWidth <= 0) return;
    const size_t digits = static_cast<size_t>(m_displayWidth);
    const size_t n = std::min(m_previousValues.size(), m_currentValues.size()) / digits;
    const int addressWidth = AddressWidth();
    const int rowLength = RowLength();
    bool marked = false;
    for (size_t unit = 0; unit < n; ++unit) {
        if (m_previousValues.compare(unit * digits, digits, m_currentValues, unit * digits, digits) == 0) continue;
        const int row = static_cast<int>(unit) / m_unitsPerRow;
        const int cell = static_cast<int>(unit) % m_unitsPerRow;
        const int first = row * rowLength + addressWidth + 1 + cell * (m_displayWidth + 1);
        m_model.SetStyle(first, first + m_displayWidth, kChangedStyle);
        marked = true;
    }
    if (marked) m_host.Restyle();
}

void NrMemMask::ReloadView() {
    ReadValues();
    BuildMask();
    BuildText();
    m_model.SetModified(true);
    UpdateScrollPosition();
}

void NrMemMask::Redisplay(bool markChanges) {
    ReadValues();
    BuildMask();
    BuildText();
    if (markChanges) MarkChanges();
    m_model.SetModified(true);
    UpdateScrollPosition();
}

void NrMemMask::UpdateScrollRange() {
    if (m_unitsPerRow == 0 || m_visibleRows == 0) return;
    const uint64_t page = static_cast<uint64_t>(m_visibleRows) * static_cast<uint64_t>(m_unitsPerRow);
    m_host.SetScrollBar(m_rangeSize == 0 ? 0 : m_rangeSize - 1,
                        static_cast<uint32_t>(std::min<uint64_t>(page, UINT32_MAX)), m_scrollPosition);
}

void NrMemMask::UpdateScrollPosition() { UpdateScrollRange(); }

void NrMemMask::Refresh() {
    m_host.SetValuesValid(false);
    m_scrollPosition = 0;
    m_host.SetFirstVisibleLine(0);
    Redisplay(false);
    m_host.SetFirstVisibleLine(0);
    PlaceCaret();
    m_host.ShowAddressInBar(FirstVisibleOffset());
}

void NrMemMask::ReloadAndShow(bool valuesValid) {
    InvalidateCache();
    ReadValues();
    BuildMask();
    BuildText();
    if (valuesValid) MarkChanges();
    UpdateScrollPosition();
}

// ---- navigation ----

uint32_t NrMemMask::FirstVisibleOffset() {
    if (m_unitsPerRow <= 0 || m_rangeSize == 0) return 0;
    const uint64_t offset = m_windowStart + static_cast<uint64_t>(m_host.FirstVisibleLine()) * m_unitsPerRow;
    return static_cast<uint32_t>(std::min<uint64_t>(offset, m_rangeSize - 1));
}

bool NrMemMask::GoToAddress(uint32_t offset) {
    if (offset >= m_rangeSize) {
        m_services.ShowWarning(res::LoadString(res::IDS_ADDRESS_OUT_OF_RANGE));
        return false;
    }
    Scroll(ScrollCode::kThumb, offset);
    return true;
}

void NrMemMask::Scroll(ScrollCode code, uint32_t position) {
    // Red marks are not redone after a scroll.
    m_host.SetValuesValid(false);
    m_rowCorrection = 0;
    ComputeRowsColumns();
    if (m_unitsPerRow == 0) return;
    const uint64_t upr = static_cast<uint64_t>(m_unitsPerRow);
    const uint64_t page = static_cast<uint64_t>(m_visibleRows) * upr;
    const uint64_t lastPageStart = m_rangeSize > page ? m_rangeSize - page : 0;
    const int firstLine = m_host.FirstVisibleLine();
    const int lastFirstLine = std::max(m_loadedRows - m_visibleRows, 0);
    std::optional<int> line;  // the first visible line, when the code decided it
    // The window moves only when the new page is not loaded already.
    const auto moves = [&](uint64_t newStart) {
        return newStart != m_windowStart && (newStart < m_windowStart || m_lastRowStart < newStart + page);
    };
    const auto moveBack = [&](uint64_t step) {
        const uint64_t newStart = m_windowStart >= step ? m_windowStart - step : 0;
        if (newStart >= page) {
            m_windowStart = static_cast<uint32_t>(newStart - page);
            ReloadView();
            line = m_visibleRows;
        } else {
            m_windowStart = 0;
            ReloadView();
            line = static_cast<int>(newStart / upr);
        }
    };
    const auto moveForward = [&](uint64_t newStart) {
        newStart = std::min(newStart, lastPageStart);
        if (!moves(newStart)) return false;
        m_windowStart = static_cast<uint32_t>(newStart);
        ReloadView();
        return true;
    };
    switch (code) {
        case ScrollCode::kLineUp:
            if (firstLine > 0) {
                line = firstLine - 1;
            } else if (m_windowStart > 0) {
                moveBack(upr);
            } else {
                line = 0;
            }
            break;
        case ScrollCode::kPageUp:
            if (firstLine > 0) {
                line = std::max(firstLine - m_visibleRows, 0);
            } else if (m_windowStart > 0) {
                moveBack(page);
            } else {
                line = 0;
            }
            break;
        case ScrollCode::kLineDown:
            if (!moveForward(m_windowStart + upr * static_cast<uint64_t>(firstLine + 1)))
                line = std::min(firstLine + 1, lastFirstLine);
            break;
        case ScrollCode::kPageDown:
            if (!moveForward(m_windowStart + upr * static_cast<uint64_t>(firstLine + m_visibleRows)))
                line = std::min(firstLine + m_visibleRows, lastFirstLine);
            break;
        case ScrollCode::kThumb:
            if (position < m_windowStart || m_lastRowStart < static_cast<uint64_t>(position) + page - upr ||
                static_cast<uint64_t>(position) >= m_windowStart + upr * static_cast<uint64_t>(m_loadedRows)) {
                m_windowStart = static_cast<uint32_t>(std::min<uint64_t>(position, lastPageStart));
                ReloadView();
            } else {
                line = std::clamp(static_cast<int>((position - m_windowStart) / upr), 0, lastFirstLine);
            }
            break;
    }
    m_host.SetFirstVisibleLine(line ? *line : m_rowCorrection);
    m_scrollPosition = FirstVisibleOffset();
    UpdateScrollRange();
    m_host.ShowAddressInBar(m_scrollPosition);
    PlaceCaret();
    UpdateScrollRange();
}

void NrMemMask::PlaceCaret() {
    const int rowLength = RowLength();
    if (rowLength <= 0 || m_model.Size() == 0) return;
    const int caret = m_model.Caret();
    const int line = caret / rowLength;
    const int first = m_host.FirstVisibleLine();
    // A caret at a line start, or out of sight after a scroll, goes to the first visible row's first cell.
    if (caret % rowLength == 0 || line < first || line >= first + m_visibleRows)
        m_model.SetCaret(std::min(first * rowLength + AddressWidth() + 1, m_model.Size()));
}

MaskKeyResult NrMemMask::HandleKeyDown(MaskKey key, bool shift) {
    const int rowLength = RowLength();
    const int addressWidth = AddressWidth();
    const int caret = m_model.Caret();
    const int line = rowLength > 0 ? caret / rowLength : 0;
    const int column = rowLength > 0 ? caret % rowLength : 0;
    const int first = m_host.FirstVisibleLine();
    const int last = std::min(first + m_visibleRows, m_loadedRows) - 1;
    const int firstCellColumn = addressWidth + 1;
    const int lastCellEnd = addressWidth + m_unitsPerRow * (m_displayWidth + 1);  // the row end's column
    const auto afterBoundary = [this] {
        m_scrollPosition = FirstVisibleOffset();
        m_host.ShowAddressInBar(m_scrollPosition);
        UpdateScrollRange();
    };
    const auto rowsFollow = [&] {
        return static_cast<uint64_t>(m_windowStart) + static_cast<uint64_t>(last + 1) * m_unitsPerRow < m_rangeSize;
    };
    switch (key) {
        case MaskKey::kPageUp:
        case MaskKey::kPageDown:
            Scroll(key == MaskKey::kPageUp ? ScrollCode::kPageUp : ScrollCode::kPageDown);
            UpdateScrollRange();
            return MaskKeyResult::kHandled;
        case MaskKey::kEnd:
            Scroll(ScrollCode::kThumb, m_rangeSize == 0 ? 0 : m_rangeSize - 1);
            return MaskKeyResult::kHandled;
        case MaskKey::kHome:
            Scroll(ScrollCode::kThumb, 0);
            UpdateScrollRange();
            return MaskKeyResult::kHandled;
        case MaskKey::kDelete: return MaskKeyResult::kHandled;
        case MaskKey::kUp:
            if (shift) break;
            if (line <= first) {
                if (FirstVisibleOffset() == 0) return MaskKeyResult::kHandled;
                Scroll(ScrollCode::kLineUp);
                m_model.SetCaret(m_host.FirstVisibleLine() * rowLength + column);
            } else {
                m_model.SetCaret(caret - rowLength);
            }
            afterBoundary();
            return MaskKeyResult::kHandled;
        case MaskKey::kDown:
            if (shift) break;
            if (line >= last) {
                if (rowsFollow()) {
                    Scroll(ScrollCode::kLineDown);
                    const int shownLast = std::min(m_host.FirstVisibleLine() + m_visibleRows, m_loadedRows) - 1;
                    m_model.SetCaret(shownLast * rowLength + column);
                }
            } else {
                m_model.SetCaret(caret + rowLength);
            }
            afterBoundary();
            return MaskKeyResult::kHandled;
        case MaskKey::kLeft:
            if (shift || m_model.HasSelection() || line != first || column > firstCellColumn) break;
            if (FirstVisibleOffset() == 0) return MaskKeyResult::kHandled;
            Scroll(ScrollCode::kLineUp);
            // The adjacent cell: the last digit of the row above.
            m_model.SetCaret(m_host.FirstVisibleLine() * rowLength + lastCellEnd - 1);
            afterBoundary();
            return MaskKeyResult::kHandled;
        case MaskKey::kRight:
            if (shift || m_model.HasSelection() || line != last || column < lastCellEnd - 1 || !rowsFollow()) break;
            Scroll(ScrollCode::kLineDown);
            m_model.SetCaret((std::min(m_host.FirstVisibleLine() + m_visibleRows, m_loadedRows) - 1) * rowLength +
                             firstCellColumn);
            afterBoundary();
            return MaskKeyResult::kHandled;
        default: break;
    }
    const MaskKeyResult result = m_model.KeyDown(key, shift);
    UpdateScrollRange();
    m_scrollPosition = FirstVisibleOffset();
    m_host.ShowAddressInBar(m_scrollPosition);
    return result;
}

void NrMemMask::HandleChar(char32_t c) {
    if (m_offline || c == U'?') return;
    m_model.ClearEdited();
    m_model.Char(c);
    UpdateScrollRange();
    WriteEditedValue();
}

void NrMemMask::HandleLButtonDown(int x, int y) {
    const DumpMetrics m = m_host.Metrics();
    const int rowLength = RowLength();
    if (m.charWidth <= 0 || m.lineHeight <= 0 || rowLength <= 0 || m_loadedRows == 0) return;
    int column = std::max(x / m.charWidth, AddressWidth() + 1);
    int row = std::max(y / m.lineHeight, 0);
    while (row > 0 && (row + 1) * m.lineHeight > m.height - kPixelsAboveBottom) --row;
    const int line = std::min(m_host.FirstVisibleLine() + row, m_loadedRows - 1);
    column = std::min(column, rowLength - 1);
    m_model.SetCaret(line * rowLength + column);
}

uint32_t NrMemMask::GetUnitValue(uint32_t offset) const {
    if (m_unitsPerRow <= 0 || offset < m_windowStart) return 0;
    const uint32_t line = (offset - m_windowStart) / static_cast<uint32_t>(m_unitsPerRow);
    const uint32_t cell = (offset - m_windowStart) % static_cast<uint32_t>(m_unitsPerRow);
    const size_t at = static_cast<size_t>(line) * static_cast<size_t>(RowLength()) +
                      static_cast<size_t>(AddressWidth()) + 1 + static_cast<size_t>(m_displayWidth + 1) * cell;
    const std::u32string& text = m_model.Text();
    if (at + static_cast<size_t>(m_displayWidth) > text.size()) return 0;
    std::string digits;
    for (int i = 0; i < m_displayWidth; ++i) digits += static_cast<char>(text[at + static_cast<size_t>(i)]);
    return ParseHex(digits);
}

void NrMemMask::WriteEditedValue() {
    if (!m_model.Edited()) return;
    m_model.ClearEdited();
    const int rowLength = RowLength();
    if (rowLength <= 0 || m_unitsPerRow <= 0) return;
    const int caret = m_model.Caret();
    const int line = caret / rowLength;
    const int column = caret % rowLength;
    const int cell = std::max(column - AddressWidth() - 2, 0) / (m_displayWidth + 1);
    const uint64_t offset = static_cast<uint64_t>(line) * m_unitsPerRow + m_windowStart + static_cast<uint64_t>(cell);
    // The last row's cells past the range end are no memory of this space.
    if (offset >= m_rangeSize) return;
    const uint16_t unit = static_cast<uint16_t>(GetUnitValue(static_cast<uint32_t>(offset)));
    m_cache.Write(&unit, m_rangeStart + static_cast<uint32_t>(offset), 1);
}

// ---- commands ----

bool NrMemMask::IsCommandEnabled(unsigned id) const {
    switch (id) {
        case memcmd::kFillMemory:
        case memcmd::kDownloadFile:
        case memcmd::kUploadFile: return !m_offline && m_dialogs != nullptr;
        case memcmd::kDisplayWord:
        case memcmd::kDisplayByte:
        case memcmd::kDisplayNibble: return true;
        default: return false;
    }
}

bool NrMemMask::OnCommand(unsigned id) {
    if (!IsCommandEnabled(id)) return false;
    switch (id) {
        case memcmd::kFillMemory: OnFillMemory(); break;
        case memcmd::kDownloadFile: OnDownloadFile(); break;
        case memcmd::kUploadFile: OnUploadFile(); break;
        case memcmd::kDisplayWord: m_displayWidth = 4; break;
        case memcmd::kDisplayByte: m_displayWidth = 2; break;
        case memcmd::kDisplayNibble: m_displayWidth = 1; break;
        default: return false;
    }
    return true;
}

void NrMemMask::OnFillMemory() {
    if (!m_dialogs) return;
    if (m_fill.valueChoice == kFillValueFF && m_displayWidth == 4) m_fill.valueText = "FFFF";
    const auto answer = m_dialogs->RunFillDialog(m_fill, m_rangeStart, m_rangeStart + m_rangeSize - 1, m_displayWidth);
    if (!answer) return;
    m_fill = *answer;
    const auto value = static_cast<uint16_t>(ParseHex(m_fill.valueText));
    if (m_services.FillTargetMemory(value, ParseHex(m_fill.startText), ParseHex(m_fill.endText), WriteCode())) {
        m_host.SetValuesValid(true);
        m_services.RefreshDebugWindows();
    }
}

void NrMemMask::OnDownloadFile() {
    if (!m_dialogs) return;
    if (m_download.padChoice == kPadNone && m_displayWidth == 4) m_download.padValueText = "FFFF";
    if (m_download.fileName.empty()) m_download.fileName = m_services.ProjectFolder();
    const auto answer = m_dialogs->RunDownloadDialog(m_download, m_displayWidth, WriteCode() == kWriteCodeMemory);
    if (!answer) return;
    m_download = *answer;
    if (!m_services.FileExists(m_download.fileName)) {
        m_services.ShowWarning(res::LoadString(res::IDS_THE_FILE) + " '" + m_download.fileName + "' " +
                               res::LoadString(res::IDS_FOLDER_MISSING));
        return;
    }
    MemoryDownloadRequest request;
    request.path = m_download.fileName;
    request.form = m_download.fileFormat;
    request.windowStart = m_rangeStart;
    request.windowLength = m_rangeSize;
    request.unitKind = static_cast<uint32_t>(m_displayWidth);
    request.writeCode = WriteCode();
    request.padMode = m_download.padChoice;
    request.padValue = static_cast<uint16_t>(ParseHex(m_download.padValueText));
    m_services.DownloadFileToMemory(request);
    m_services.RefreshDebugWindows();
}

void NrMemMask::OnUploadFile() {
    if (!m_dialogs) return;
    const std::string extension = m_services.UploadExtension();
    if (m_upload.fileName.empty()) {
        m_upload.fileName = m_services.ProjectFolder() + "output" + extension;
        m_upload.wholeRange = true;
        m_upload.hexFormat = true;
    }
    const auto answer = m_dialogs->RunUploadDialog(m_upload, m_rangeStart, m_rangeStart + m_rangeSize, extension);
    if (!answer) return;
    m_upload = *answer;
    if (m_upload.wholeRange) {
        m_upload.start = m_rangeStart;
        m_upload.end = m_rangeStart + m_rangeSize - 1;
    }
    UploadRequest request;
    request.path = m_upload.fileName;
    request.start = m_upload.start;
    request.end = m_upload.end;
    request.readCode = ReadCode();
    if (m_upload.hexFormat) {
        m_services.UploadToHexFile(request);
    } else {
        m_services.UploadToBinaryFile(request);
    }
}

}  // namespace nwb
