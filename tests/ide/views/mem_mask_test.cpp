// The hex dump over fake memories of 0x10000 and 0x1000100 units: layout,
// the loaded window moved at its edges, a range that is not a multiple of a
// row, red marks after a change but not after a scroll, byte and word cells,
// typed digits written at once, offline cells, and the transfer commands
// through fake dialogs.
#include "ide/views/mem_mask.h"
#include "ide/views/memory_dialog_checks.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace {

using nwb::MaskKey;
using nwb::NrMemMask;
using nwb::ScrollCode;

// The target memory and the frame's transfers.
class DumpServices final : public nwb::MemoryServices {
public:
    explicit DumpServices(uint32_t size) : units(size) {
        for (uint32_t i = 0; i < size; ++i) units[i] = static_cast<uint16_t>(i);
    }
    bool ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int code) override {
        if (refuseReads) return false;
        ++reads;
        lastReadCode = code;
        if (static_cast<uint64_t>(address) + count > units.size()) return false;
        std::copy_n(units.begin() + address, count, out);
        return true;
    }
    bool WriteTargetMemory(const uint16_t* in, uint32_t address, uint32_t count, int code) override {
        if (duringWrite) {
            const std::function<void()> during = std::move(duringWrite);
            duringWrite = nullptr;
            during();
        }
        if (refuseWrites) return false;
        writes.push_back({address, in[0], code});
        // A ROM unit keeps what it holds.
        if (!rom.count(address)) std::copy_n(in, count, units.begin() + address);
        return true;
    }
    bool FillTargetMemory(uint16_t value, uint32_t start, uint32_t end, int code) override {
        fills.push_back({start, value, code});
        fillEnd = end;
        for (uint64_t a = start; a <= end && a < units.size(); ++a) units[a] = value;
        return true;
    }
    void DownloadFileToMemory(const nwb::MemoryDownloadRequest& request) override { downloads.push_back(request); }
    void UploadToHexFile(const nwb::UploadRequest& request) override { hexUploads.push_back(request); }
    void UploadToBinaryFile(const nwb::UploadRequest& request) override { binaryUploads.push_back(request); }
    void RefreshDebugWindows() override {
        ++refreshes;
        if (onRefresh) onRefresh();
    }
    std::string ProjectFolder() override { return "/p/"; }
    std::string UploadExtension() override { return ".hex"; }
    bool FileExists(const std::string& path) override { return path == "/p/a.hex"; }
    void ShowWarning(const std::string& text) override { warnings.push_back(text); }

    struct Write {
        uint32_t address;
        uint16_t value;
        int code;
        bool operator==(const Write&) const = default;
    };
    std::vector<uint16_t> units;
    int reads = 0;
    int lastReadCode = 0;
    std::vector<Write> writes, fills;
    uint32_t fillEnd = 0;
    std::vector<nwb::MemoryDownloadRequest> downloads;
    std::vector<nwb::UploadRequest> hexUploads, binaryUploads;
    int refreshes = 0;
    std::function<void()> onRefresh;  // what the frame's refresh does to the window
    bool refuseWrites = false;          // the target refuses every write (a command of its own waits)
    bool refuseReads = false;           // and every read
    std::set<uint32_t> rom;             // units that keep their value whatever is written
    std::function<void()> duringWrite;  // runs once, inside the next write's wait
    std::vector<std::string> warnings;
};

// The control and window: 10-pixel cells, the first visible line clamped as a text control does.
class DumpHost final : public nwb::MaskHost, public nwb::MemMaskHost {
public:
    // MaskHost
    void Beep() override { ++beeps; }
    void TextReplaced() override {}
    void CharReplaced(int) override {}
    int RowsPerPage() override { return rows; }
    bool SetClipboardText(const std::string&) override { return true; }
    std::optional<std::string> ClipboardText() override { return std::nullopt; }
    // MemMaskHost
    nwb::DumpMetrics Metrics() override { return {columns * 10, rows * 10, 10, 10}; }
    int FirstVisibleLine() override { return first; }
    void SetFirstVisibleLine(int line) override { first = std::clamp(line, 0, std::max(mask->LoadedRows() - rows, 0)); }
    void SetScrollBar(uint32_t m, uint32_t p, uint32_t pos) override {
        barMax = m;
        barPage = p;
        barPosition = pos;
    }
    void ShowAddressInBar(uint32_t offset) override { barAddress = mask->GetRangeStart() + offset; }
    void SetValuesValid(bool v) override { valid = v; }
    void SetReadOnly(bool r) override { readOnly = r; }
    void Restyle() override { ++restyles; }
    void TargetWritten() override { ++writesTold; }

    NrMemMask* mask = nullptr;
    int columns = 88;  // 16 word cells after a 7-character address column
    int rows = 8;
    int first = 0;
    int beeps = 0;
    uint32_t barMax = 0, barPage = 0, barPosition = 0, barAddress = 0;
    bool valid = false, readOnly = false;
    int restyles = 0;
    int writesTold = 0;  // units the dump wrote and told of
};

class FakeMemoryDialogs final : public nwb::MemoryDialogs {
public:
    std::optional<nwb::FillRecord> RunFillDialog(const nwb::FillRecord& r, uint32_t lo, uint32_t hi,
                                                 int digits) override {
        fillIn = r;
        bounds = {lo, hi};
        valueDigits = digits;
        return fill;
    }
    std::optional<nwb::DownloadRecord> RunDownloadDialog(const nwb::DownloadRecord& r, int digits, bool code) override {
        downloadIn = r;
        padDigits = digits;
        codeMemory = code;
        return download;
    }
    std::optional<nwb::UploadRecord> RunUploadDialog(const nwb::UploadRecord& r, uint32_t lo, uint32_t end,
                                                     const std::string& extension) override {
        uploadIn = r;
        bounds = {lo, end};
        uploadExtension = extension;
        return upload;
    }
    std::optional<nwb::FillRecord> fill;
    std::optional<nwb::DownloadRecord> download;
    std::optional<nwb::UploadRecord> upload;
    nwb::FillRecord fillIn;
    nwb::DownloadRecord downloadIn;
    nwb::UploadRecord uploadIn;
    std::pair<uint32_t, uint32_t> bounds;
    int valueDigits = 0, padDigits = 0;
    bool codeMemory = false;
    std::string uploadExtension;
};

class Dump : public testing::Test {
protected:
    void Make(uint32_t size, uint32_t start = 0) {
        // Memory goes on past the range, as a target's does: the cache reads whole lines.
        services_ = std::make_unique<DumpServices>(start + size + 64);
        model_ = std::make_unique<nwb::MaskModel>(host_);
        mask_ = std::make_unique<NrMemMask>(*model_, host_, *services_);
        host_.mask = mask_.get();
        mask_->SetRangeStart(start);
        mask_->SetRangeSize(size);
        mask_->SetReadCode(65);
        mask_->SetWriteCode(71);
        mask_->SetDialogs(&dialogs_);
        mask_->SetOffline(false);
        mask_->Refresh();
    }
    // The text of a loaded line, without its line feed.
    std::string Line(int line) const {
        const std::string text = model_->TextUtf8();
        const size_t length = static_cast<size_t>(mask_->RowLength());
        return text.substr(static_cast<size_t>(line) * length, length - 1);
    }
    std::string FirstShown() const { return Line(host_.first); }
    static std::string Lower(std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    DumpHost host_;
    FakeMemoryDialogs dialogs_;
    std::unique_ptr<DumpServices> services_;
    std::unique_ptr<nwb::MaskModel> model_;
    std::unique_ptr<NrMemMask> mask_;
};

TEST_F(Dump, LaysOutTwoPagesOfRowsOverASixteenBitSpace) {
    Make(0x10000);
    EXPECT_EQ(mask_->AddressWidth(), 7);
    EXPECT_EQ(mask_->UnitsPerRow(), 16);
    EXPECT_EQ(mask_->LoadedRows(), 16);
    EXPECT_EQ(Line(0), "000000  0000 0001 0002 0003 0004 0005 0006 0007 0008 0009 000A 000B 000C 000D 000E 000F");
    EXPECT_EQ(Line(15).substr(0, 13), "0000F0  00F0 ");
    EXPECT_EQ(host_.barMax, 0xFFFFu);
    EXPECT_EQ(host_.barPage, 128u);
    EXPECT_EQ(host_.barAddress, 0u);
    EXPECT_EQ(services_->lastReadCode, 65);
    // The caret starts on the first cell of the first visible row.
    EXPECT_EQ(model_->Caret(), 8);
}

TEST_F(Dump, ScrollCodesMoveTheLoadedWindowAtItsEdges) {
    Make(0x10000);
    mask_->Scroll(ScrollCode::kLineDown);
    EXPECT_EQ(mask_->WindowStart(), 0u);  // inside the loaded window
    EXPECT_EQ(host_.first, 1);
    EXPECT_EQ(mask_->ScrollPosition(), 0x10u);
    mask_->Scroll(ScrollCode::kPageDown);  // the page after it is not loaded whole: the window moves
    EXPECT_EQ(mask_->WindowStart(), 0x90u);
    EXPECT_EQ(host_.first, 0);
    EXPECT_EQ(FirstShown().substr(0, 6), "000090");
    EXPECT_EQ(host_.barAddress, 0x90u);
    EXPECT_EQ(host_.barPosition, 0x90u);
    mask_->Scroll(ScrollCode::kLineUp);  // first line is 0: the window starts a page before
    EXPECT_EQ(mask_->WindowStart(), 0u);
    EXPECT_EQ(host_.first, 8);
    EXPECT_EQ(FirstShown().substr(0, 6), "000080");
    mask_->Scroll(ScrollCode::kPageUp);
    EXPECT_EQ(host_.first, 0);
    mask_->Scroll(ScrollCode::kLineUp);  // at offset 0 nothing moves
    EXPECT_EQ(host_.first, 0);
    EXPECT_EQ(mask_->WindowStart(), 0u);
    // The thumb inside the loaded page scrolls; beyond it reloads.
    mask_->Scroll(ScrollCode::kThumb, 0x40);
    EXPECT_EQ(host_.first, 4);
    EXPECT_EQ(mask_->WindowStart(), 0u);
    mask_->Scroll(ScrollCode::kThumb, 0x8000);
    EXPECT_EQ(mask_->WindowStart(), 0x8000u);
    EXPECT_EQ(FirstShown().substr(0, 13), "008000  8000 ");
    // The end: the last page shown, the window ending at the range end.
    mask_->HandleKeyDown(MaskKey::kEnd, false);
    EXPECT_EQ(mask_->WindowStart(), 0x10000u - 256);
    EXPECT_EQ(FirstShown().substr(0, 6), "00FF80");
    EXPECT_EQ(Line(mask_->LoadedRows() - 1).substr(0, 13), "00FFF0  FFF0 ");
    mask_->HandleKeyDown(MaskKey::kHome, false);
    EXPECT_EQ(FirstShown().substr(0, 6), "000000");
    // Up on the first visible line at offset 0 does nothing; Down on the last visible line scrolls.
    const int caret = model_->Caret();
    mask_->HandleKeyDown(MaskKey::kUp, false);
    EXPECT_EQ(model_->Caret(), caret);
    for (int i = 0; i < 7; ++i) mask_->HandleKeyDown(MaskKey::kDown, false);
    EXPECT_EQ(host_.first, 0);
    mask_->HandleKeyDown(MaskKey::kDown, false);
    EXPECT_EQ(host_.first, 1);
    EXPECT_EQ(model_->Caret() / mask_->RowLength(), 8);
    EXPECT_EQ(host_.barAddress, 0x10u);
}

TEST_F(Dump, AWideRangeWidensTheAddressColumn) {
    Make(0x1000100);
    EXPECT_EQ(mask_->AddressWidth(), 8);
    EXPECT_EQ(mask_->UnitsPerRow(), 15);  // (88 - 8 - 1) / 5
    EXPECT_EQ(Line(0).substr(0, 14), "0000000  0000 ");
    mask_->HandleKeyDown(MaskKey::kEnd, false);
    const std::string last = Line(mask_->LoadedRows() - 1);
    // Every row keeps the same columns past 0xFFFFFF.
    EXPECT_EQ(last.size(), Line(0).size());
    EXPECT_EQ(last.substr(0, 14), "10000F1  00F1 ");
    // An address in the last page shows that page; another shows its row on top.
    EXPECT_TRUE(mask_->ShowAddress(0x10000F0));
    EXPECT_EQ(FirstShown().substr(0, 14), "1000088  0088 ");
    EXPECT_TRUE(mask_->ShowAddress(0x1000000));
    EXPECT_EQ(FirstShown().substr(0, 14), "1000000  0000 ");
    EXPECT_FALSE(mask_->GoToAddress(0x1000100));
    EXPECT_EQ(services_->warnings, (std::vector<std::string>{"Address Out of Range."}));
    // A digit typed past 0xFFFFFF writes the unit under the caret.
    model_->SetCaret(mask_->AddressWidth() + 1 + host_.first * mask_->RowLength());
    mask_->HandleChar(U'a');
    ASSERT_EQ(services_->writes.size(), 1u);
    EXPECT_EQ(services_->writes[0], (DumpServices::Write{0x1000000, 0xA000, 71}));
}

TEST_F(Dump, ARangeNotAMultipleOfARowEndsInAPartRow) {
    Make(1000);
    mask_->Scroll(ScrollCode::kThumb, 999);
    EXPECT_EQ(mask_->WindowStart(), 1000u - 256);
    // The row correction keeps the asked page on top.
    EXPECT_EQ(FirstShown().substr(0, 6), "000368");
    const std::string last = Line(mask_->LoadedRows() - 1);
    EXPECT_EQ(last.substr(0, 18), "0003D8  03D8 03D9 ");
    EXPECT_EQ(last.substr(last.size() - 4), "03E7");
    // A range smaller than two pages loads whole and never moves; it ends inside its last row,
    // whose cells beyond hold blanks.
    Make(40);
    EXPECT_EQ(mask_->LoadedRows(), 3);
    mask_->Scroll(ScrollCode::kPageDown);
    EXPECT_EQ(mask_->WindowStart(), 0u);
    const std::string part = Line(2);
    EXPECT_EQ(part.substr(0, 13), "000020  0020 ");
    EXPECT_EQ(part.substr(part.size() - 10), "          ");
    // A digit typed into a cell past the range end writes nothing.
    model_->SetCaret(2 * mask_->RowLength() + mask_->RowLength() - 5);
    mask_->HandleChar(U'1');
    EXPECT_TRUE(services_->writes.empty());
    // A range of more than a page but at most two loads whole from its start also when an address
    // of its last page is asked for: nothing is read past its end, the last page on top.
    Make(0xC0);
    mask_->GoToAddress(0xBE);
    EXPECT_EQ(mask_->WindowStart(), 0u);
    EXPECT_EQ(mask_->LoadedRows(), 12);
    EXPECT_EQ(FirstShown().substr(0, 6), "000040");
    EXPECT_EQ(Line(11).substr(0, 6), "0000B0");
}

TEST_F(Dump, ChangesAreRedAfterAStopButNotAfterAScroll) {
    Make(0x10000);
    services_->units[0x12] = 0x7777;
    mask_->ReloadAndShow(true);
    const int cell = mask_->RowLength() + mask_->AddressWidth() + 1 + 2 * 5;
    EXPECT_EQ(model_->Styles()[static_cast<size_t>(cell)], nwb::kChangedStyle);
    EXPECT_EQ(model_->Styles()[static_cast<size_t>(cell + 3)], nwb::kChangedStyle);
    EXPECT_EQ(model_->Styles()[static_cast<size_t>(cell - 2)], 0);
    EXPECT_EQ(Line(1).substr(18, 4), "7777");
    host_.valid = true;
    mask_->Scroll(ScrollCode::kLineDown);
    EXPECT_FALSE(host_.valid);
    services_->units[0x13] = 0x1111;
    mask_->ReloadAndShow(host_.valid);
    for (const uint8_t style : model_->Styles()) EXPECT_EQ(style, 0);
}

// A step puts the window offline (its cells shown unknown) and the stop reads it again: only
// the units the step changed are red, in a word and in a byte space.
TEST_F(Dump, AStopAfterCellsShownUnknownMarksOnlyTheUnitsThatChanged) {
    for (const int width : {4, 2}) {
        Make(0x100);
        mask_->SetDisplayWidth(width);
        mask_->SetUnitWidth(width / 2);
        mask_->ReloadAndShow(false);
        for (int step = 0; step < 2; ++step) {
            mask_->SetOffline(true);
            ASSERT_EQ(Line(0).substr(8, static_cast<size_t>(width)), std::string(static_cast<size_t>(width), '?'));
            services_->units[0x12 + step] = static_cast<uint16_t>(0x77 + step);
            mask_->SetOffline(false);
            mask_->ReloadAndShow(true);
            const size_t cells = model_->Styles().size();
            int red = 0;
            for (size_t i = 0; i < cells; ++i) red += model_->Styles()[i] == nwb::kChangedStyle;
            const int row = (0x12 + step) / mask_->UnitsPerRow(), cell = (0x12 + step) % mask_->UnitsPerRow();
            const size_t first =
                static_cast<size_t>(row * mask_->RowLength() + mask_->AddressWidth() + 1 + cell * (width + 1));
            EXPECT_EQ(red, width) << width << " step " << step;
            EXPECT_EQ(model_->Styles()[first], nwb::kChangedStyle) << width << " step " << step;
        }
    }
}

TEST_F(Dump, AFillShowsItsUnitsRedAtTheRefreshItAsksFor) {
    Make(0x100);
    // The frame refreshes a shown memory window, then marks its values valid.
    services_->onRefresh = [this] {
        mask_->ReloadAndShow(host_.valid);
        host_.valid = true;
    };
    services_->RefreshDebugWindows();
    // A scroll before the fill: the marks are the fill's, not the scroll's.
    mask_->Scroll(ScrollCode::kLineDown);
    mask_->Scroll(ScrollCode::kLineUp);
    ASSERT_EQ(host_.first, 0);
    dialogs_.fill = nwb::FillRecord{"5A5A", "4", "7", false, nwb::kFillValueOther};
    ASSERT_TRUE(mask_->OnCommand(nwb::memcmd::kFillMemory));
    EXPECT_EQ(services_->refreshes, 2);
    EXPECT_EQ(Line(0).substr(0, 58), "000000  0000 0001 0002 0003 5A5A 5A5A 5A5A 5A5A 0008 0009 ");
    const auto red = [&](int unit) {
        const size_t cell = static_cast<size_t>(mask_->AddressWidth() + 1 + unit * 5);
        return model_->Styles()[cell] == nwb::kChangedStyle && model_->Styles()[cell + 3] == nwb::kChangedStyle;
    };
    for (int unit = 0; unit < 16; ++unit) EXPECT_EQ(red(unit), unit >= 4 && unit <= 7) << unit;
}

TEST_F(Dump, ByteCellsShowTwoDigits) {
    Make(0x100);
    mask_->SetDisplayWidth(2);
    mask_->SetUnitWidth(1);
    services_->units[1] = 0x3F;
    services_->units[2] = 0x1234;  // a byte space shows its low byte
    mask_->InvalidateCache();
    mask_->Refresh();
    EXPECT_EQ(mask_->UnitsPerRow(), 26);  // (88 - 7 - 1) / 3
    EXPECT_EQ(Line(0).substr(0, 17), "000000  00 3F 34 ");
    model_->SetCaret(mask_->AddressWidth() + 1 + 3);
    mask_->HandleChar(U'c');
    mask_->HandleChar(U'd');
    EXPECT_EQ(services_->writes,
              (std::vector<DumpServices::Write>{{1, 0xCF, 71}, {1, 0xCD, 71}}));  // each digit writes its unit
}

TEST_F(Dump, OfflineCellsShowQuestionMarksAndRefuseTyping) {
    Make(0x100);
    mask_->SetOffline(true);
    EXPECT_TRUE(host_.readOnly);
    const int reads = services_->reads;
    mask_->Refresh();
    EXPECT_EQ(services_->reads, reads);
    EXPECT_EQ(Line(0).substr(0, 18), "000000  ???? ???? ");
    mask_->HandleChar(U'1');
    EXPECT_EQ(Line(0).substr(0, 18), "000000  ???? ???? ");
    mask_->SetOffline(false);
    mask_->Refresh();
    mask_->HandleChar(U'?');                        // never typed
    mask_->HandleKeyDown(MaskKey::kDelete, false);  // ignored
    EXPECT_EQ(Line(0).substr(0, 13), "000000  0000 ");
    EXPECT_TRUE(services_->writes.empty());
    EXPECT_TRUE(mask_->IsCommandEnabled(nwb::memcmd::kFillMemory));
    mask_->SetOffline(true);
    EXPECT_FALSE(mask_->OnCommand(nwb::memcmd::kFillMemory));
}

TEST_F(Dump, TransfersRunThroughTheDialogsWithTheRecords) {
    Make(0x1000, 0x2000);
    EXPECT_EQ(mask_->Fill().startText, "2000");
    EXPECT_EQ(mask_->Fill().endText, "2FFF");
    // Fill: Word cells preset FFFF; the answer parsed as hex and run.
    dialogs_.fill = nwb::FillRecord{"ab", "2010", "201F", false, nwb::kFillValueOther};
    ASSERT_TRUE(mask_->OnCommand(nwb::memcmd::kFillMemory));
    EXPECT_EQ(dialogs_.fillIn.valueText, "FFFF");
    EXPECT_EQ(dialogs_.bounds, (std::pair<uint32_t, uint32_t>{0x2000, 0x2FFF}));
    EXPECT_EQ(dialogs_.valueDigits, 4);
    EXPECT_EQ(services_->fills, (std::vector<DumpServices::Write>{{0x2010, 0xAB, 71}}));
    EXPECT_EQ(services_->fillEnd, 0x201Fu);
    EXPECT_TRUE(host_.valid);
    EXPECT_EQ(services_->refreshes, 1);
    EXPECT_EQ(mask_->Fill().valueText, "ab");  // kept for the next run
    // Cancel runs nothing.
    dialogs_.fill.reset();
    mask_->OnCommand(nwb::memcmd::kFillMemory);
    EXPECT_EQ(services_->fills.size(), 1u);

    // Download: a missing file says so; an existing one goes with the window's range and codes.
    dialogs_.download = nwb::DownloadRecord{"", "/p/none.hex", nwb::kFileFormHex, nwb::kPadNone};
    mask_->OnCommand(nwb::memcmd::kDownloadFile);
    EXPECT_EQ(dialogs_.downloadIn.fileName, "/p/");
    EXPECT_TRUE(dialogs_.codeMemory);
    EXPECT_EQ(services_->warnings, (std::vector<std::string>{"The file '/p/none.hex' does not exist. "}));
    EXPECT_TRUE(services_->downloads.empty());
    dialogs_.download = nwb::DownloadRecord{"7F", "/p/a.hex", nwb::kFileFormHex, nwb::kPad7F};
    mask_->OnCommand(nwb::memcmd::kDownloadFile);
    ASSERT_EQ(services_->downloads.size(), 1u);
    EXPECT_EQ(services_->downloads[0].path, "/p/a.hex");
    EXPECT_EQ(services_->downloads[0].windowStart, 0x2000u);
    EXPECT_EQ(services_->downloads[0].windowLength, 0x1000u);
    EXPECT_EQ(services_->downloads[0].writeCode, 71);
    EXPECT_EQ(services_->downloads[0].padValue, 0x7F);

    // Upload: a first run names output.hex in the project folder, whole range, hex.
    dialogs_.upload = nwb::UploadRecord{"/p/out.bin", false, false, 0x2100, 0x21FF};
    mask_->OnCommand(nwb::memcmd::kUploadFile);
    EXPECT_EQ(dialogs_.uploadIn.fileName, "/p/output.hex");
    EXPECT_TRUE(dialogs_.uploadIn.wholeRange && dialogs_.uploadIn.hexFormat);
    EXPECT_EQ(dialogs_.bounds, (std::pair<uint32_t, uint32_t>{0x2000, 0x3000}));
    ASSERT_EQ(services_->binaryUploads.size(), 1u);
    EXPECT_EQ(services_->binaryUploads[0].start, 0x2100u);
    EXPECT_EQ(services_->binaryUploads[0].end, 0x21FFu);
    EXPECT_EQ(services_->binaryUploads[0].readCode, 65);
    dialogs_.upload = nwb::UploadRecord{"/p/all.hex", true, true, 0, 0};
    mask_->OnCommand(nwb::memcmd::kUploadFile);
    ASSERT_EQ(services_->hexUploads.size(), 1u);
    EXPECT_EQ(services_->hexUploads[0].start, 0x2000u);
    EXPECT_EQ(services_->hexUploads[0].end, 0x2FFFu);
}

// A range the window cannot fill or upload (the end below the start, outside the window) is said in a
// box with the reason, and nothing is written or read; a good fill writes exactly its units.
TEST_F(Dump, ARefusedRangeIsSaidAndNothingIsWritten) {
    Make(0x1000, 0x2000);
    const std::vector<uint16_t> before = services_->units;
    struct Case {
        const char* start;
        const char* end;
        std::string box;
    };
    const Case cases[] = {
        {"2120", "2100", "Address range selected not valid. The end 2100 lies below the start 2120."},
        {"1FF0", "2010", "Address range selected not valid. The range 1FF0-2010 lies outside the window's 2000-2FFF."},
        {"2FF0", "3010", "Address range selected not valid. The range 2FF0-3010 lies outside the window's 2000-2FFF."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        services_->warnings.clear();
        dialogs_.fill = nwb::FillRecord{"AA", c.start, c.end, false, nwb::kFillValueOther};
        ASSERT_TRUE(mask_->OnCommand(nwb::memcmd::kFillMemory));
        EXPECT_EQ(services_->warnings, std::vector<std::string>{c.box});
        dialogs_.upload = nwb::UploadRecord{"/p/out.hex", false, true, nwb::HexValue(c.start), nwb::HexValue(c.end)};
        mask_->OnCommand(nwb::memcmd::kUploadFile);
        EXPECT_EQ(services_->warnings, (std::vector<std::string>{c.box, c.box}));
    }
    EXPECT_TRUE(services_->fills.empty());
    EXPECT_TRUE(services_->hexUploads.empty());
    EXPECT_EQ(services_->units, before);
    EXPECT_EQ(services_->refreshes, 0);

    services_->warnings.clear();
    dialogs_.fill = nwb::FillRecord{"AA", "2100", "2120", false, nwb::kFillValueOther};
    ASSERT_TRUE(mask_->OnCommand(nwb::memcmd::kFillMemory));
    EXPECT_TRUE(services_->warnings.empty());
    for (uint32_t a = 0x20F0; a < 0x2130; ++a)
        EXPECT_EQ(services_->units[a], a >= 0x2100 && a <= 0x2120 ? 0xAA : before[a]) << std::hex << a;
}

// A typed unit is written whole or not at all, and its cell then shows what the target holds: the
// unit read back after a write the target took (a ROM unit keeps its own), the unit as before after
// one it refused (a command of its own waits), from the cache or, the cache dropped, as the window
// read it. A digit typed inside the write's own wait is not taken: nothing is written in between.
TEST_F(Dump, ATypedUnitShowsWhatTheTargetHoldsAfterItsWrite) {
    const struct Row {
        const char* name;
        bool refuse, rom, dropped;
        const char* shown;
        uint16_t held;
    } rows[] = {
        {"taken", false, false, false, "cd", 0xCD},
        {"refused", true, false, false, "3f", 0x3F},
        {"refused, the cache dropped", true, false, true, "3f", 0x3F},
        {"kept by a ROM unit", false, true, false, "3f", 0x3F},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Make(0x100);
        mask_->SetDisplayWidth(2);
        mask_->SetUnitWidth(1);
        services_->units[1] = 0x3F;
        services_->refuseWrites = row.refuse;
        if (row.rom) services_->rom.insert(1);
        mask_->InvalidateCache();
        mask_->Refresh();
        if (row.dropped) {
            mask_->InvalidateCache();
            services_->refuseReads = true;
        }
        const int toldBefore = host_.writesTold;
        model_->SetCaret(mask_->AddressWidth() + 1 + 3);
        mask_->HandleChar(U'c');
        mask_->HandleChar(U'd');
        // A typed digit shows in its case until the text is next shown whole.
        EXPECT_EQ(Lower(Line(0).substr(8, 6)), std::string("00 ") + row.shown + " ");
        EXPECT_EQ(services_->units[1], row.held);
        // Each digit the target took is told, for the other windows; a refused one is not.
        EXPECT_EQ(host_.writesTold - toldBefore, row.refuse ? 0 : 2);
        if (row.dropped) continue;
        // The cache keeps what the target holds: a redisplay from it shows the same.
        mask_->ReloadView();
        EXPECT_EQ(Lower(Line(0).substr(8, 6)), std::string("00 ") + row.shown + " ");
    }

    Make(0x100);
    mask_->SetDisplayWidth(2);
    mask_->SetUnitWidth(1);
    mask_->Refresh();
    model_->SetCaret(mask_->AddressWidth() + 1 + 3);
    services_->duringWrite = [&] {
        EXPECT_TRUE(mask_->Busy());
        mask_->HandleChar(U'9');
    };
    mask_->HandleChar(U'c');
    EXPECT_EQ(services_->writes, (std::vector<DumpServices::Write>{{1, 0xC1, 71}}));
    EXPECT_EQ(Lower(Line(0).substr(8, 6)), "00 c1 ");
    EXPECT_FALSE(mask_->Busy());
}

// Backspace clears no digit the target does not hold: the caret moves back, nothing is written.
TEST_F(Dump, BackspaceMovesBackAndWritesNothing) {
    Make(0x100);
    const int second = mask_->AddressWidth() + 1 + 5 + 1;  // the second digit of unit 1
    model_->SetCaret(second);
    EXPECT_EQ(mask_->HandleKeyDown(MaskKey::kBackspace, false), nwb::MaskKeyResult::kHandled);
    EXPECT_EQ(model_->Caret(), second - 1);
    EXPECT_EQ(Line(0).substr(0, 18), "000000  0000 0001 ");
    mask_->HandleChar(U'7');
    EXPECT_EQ(services_->writes, (std::vector<DumpServices::Write>{{1, 0x7001, 71}}));
}

}  // namespace
