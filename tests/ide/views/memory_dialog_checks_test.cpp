// The memory transfer dialogs' checks: inputs -> the record or the message
// and the field that takes the focus.
#include <gtest/gtest.h>

#include "ide/views/memory_dialog_checks.h"

namespace nwb {
namespace {

// Both this text and the value text end in a space, and the tests compare whole messages, so
// dropping that space in the model or here fails every case that expects them.
const std::string kRange = "Address range selected not valid. ";
const std::string kValue = "Value selected not valid. ";
const std::string kExtension = "File extension from [File Name ] does not match file extension from [File Format]";

// The optional lets one table column hold either a refusal or nullopt for a pass. The comparison
// covers the text and the focus field together, so the right message on the wrong field still
// fails.
std::optional<DialogRefusal> Refuse(const std::string& text, unsigned focus) { return DialogRefusal{text, focus}; }

TEST(FillMemoryDialog, ChecksTheRangeThenTheValue) {
    struct Case {
        const char *start, *end, *value;
        std::optional<DialogRefusal> answer;
    };
    // The bounds are 1000 to 1FFFF, set in the loop below. An empty start is refused only because
    // 0 lies below 1000; the upload cases, whose lower bound is 0, accept it. The reversed
    // 10FF-1000 passes since each end is inside the bounds; the fill command makes its own check
    // of the order.
    const Case cases[] = {
        {"1000", "10FF", "A5", std::nullopt},
        {"", "1000", "00", Refuse(kRange, memdlg::kStart)},  // an empty text counts as 0
        {"10ff", "1000", "a5", std::nullopt},              // start above end passes; lower case too
        {"FFF", "1000", "00", Refuse(kRange, memdlg::kStart)},  // below the lower bound
        {"1000", "20000", "00", Refuse(kRange, memdlg::kEnd)},  // above the upper bound
        {"10G0", "1100", "00", Refuse(kRange, memdlg::kStart)},
        {"1000", "1x00", "00", Refuse(kRange, memdlg::kEnd)},
        {"1000", "1100", "", Refuse(kValue, memdlg::kValue)},
        {"1000", "1100", "Z1", Refuse(kValue, memdlg::kValue)},
        {"FFF", "1100", "", Refuse(kRange, memdlg::kStart)},  // the range is checked first
    };
    for (const Case& c : cases) {
        FillMemoryDialogModel m;
        // The request comes first because it fills the fields from the record; the texts typed by
        // the case then replace them.
        m.SetRequest({}, 0x1000, 0x1FFFF, 2);
        m.Fields().startText = c.start;
        m.Fields().endText = c.end;
        m.Fields().valueText = c.value;
        EXPECT_EQ(m.Check(), c.answer) << c.start << " " << c.end << " " << c.value;
    }
}

TEST(FillMemoryDialog, PresetsAndTheWholeRange) {
    FillMemoryDialogModel m;
    FillRecord record;
    record.wholeRange = true;
    // With the whole range set, the request puts its bounds into the texts as upper-case hex
    // without leading zeros, whatever the record held: 0xffff becomes FFFF.
    m.SetRequest(record, 0x10, 0xffff, 4);
    EXPECT_EQ(m.Fields().startText, "10");
    EXPECT_EQ(m.Fields().endText, "FFFF");
    // A preset fills the cell's digits, and 7F is not repeated: four digits give 7FFF, two give
    // 7F.
    const std::pair<int, const char*> presets4[] = {{kFillValueFF, "FFFF"}, {kFillValue7F, "7FFF"}, {kFillValue00, "0000"}};
    for (auto [choice, text] : presets4) {
        m.ChooseValue(choice);
        EXPECT_EQ(m.Fields().valueText, text);
    }
    m.Fields().valueText = "12";
    m.ChooseValue(kFillValueOther);  // Other keeps the text
    EXPECT_EQ(m.Fields().valueText, "12");
    EXPECT_EQ(PresetText(kFillValue7F, 2), "7F");
    EXPECT_EQ(PresetText(kFillValue00, 2), "00");

    m.ChooseAll(false);
    m.Fields().startText = "20";
    // Choosing the whole range again overwrites the typed 20 with the lower bound, 10.
    m.ChooseAll(true);
    FillRecord out;
    m.GetRequest(out);
    EXPECT_EQ(out.startText, "10");
    EXPECT_TRUE(out.wholeRange);
    EXPECT_EQ(out.valueChoice, kFillValueOther);
}

TEST(DownloadFileDialog, ChecksThePadThenTheExtensionOfTheFormat) {
    struct Case {
        const char* pad;
        int format;
        const char* file;
        std::optional<DialogRefusal> answer;
    };
    // The last row is wrong twice, in its pad and its extension, and must name the pad. An empty
    // pad passes, unlike an empty fill value.
    const Case cases[] = {
        {"", kFileFormHex, "/p/a.hex", std::nullopt},
        {"ff", kFileFormHex, "/p/a.IHX", std::nullopt},  // case-blind extension
        {"", kFileFormHex, "/p/a.dat", std::nullopt},
        {"", kFileFormHex, "/p/a.pgm", std::nullopt},
        {"", kFileFormBinary, "/p/a.o", std::nullopt},
        {"", kFileFormBinary, "/p/a.obj", std::nullopt},
        {"", kFileFormCoff, "/p/a.ld", std::nullopt},
        {"", kFileFormBinary, "/p/a.hex", Refuse(kExtension, memdlg::kFileName)},
        {"", kFileFormHex, "/p.d/a", Refuse(kExtension, memdlg::kFileName)},  // the folder's dot is no extension
        {"", kFileFormHex, "", Refuse(kExtension, memdlg::kFileName)},
        {"G0", kFileFormBinary, "/p/a.hex", Refuse(kValue, memdlg::kValue)},
    };
    for (const Case& c : cases) {
        DownloadFileDialogModel m;
        m.SetRequest({c.pad, c.file, c.format, kPadOther}, 2, true);
        EXPECT_EQ(m.Check(), c.answer) << c.file;
    }
}

TEST(DownloadFileDialog, FormatButtonsReplaceTheExtensionAndPadButtonsTheValue) {
    DownloadFileDialogModel m;
    m.SetRequest({"", "/p/dir.v2/prog.hex", kFileFormHex, kPadNone}, 4, false);
    // Only a dot after the last slash starts an extension, so the one in dir.v2 stays when .hex
    // becomes .bin.
    m.ChooseFormat(kFileFormBinary);
    EXPECT_EQ(m.Fields().fileName, "/p/dir.v2/prog.bin");
    m.ChooseFormat(kFileFormCoff);  // not code memory: refused
    EXPECT_EQ(m.Fields().fileFormat, kFileFormBinary);
    m.ChoosePad(kPadFF);
    EXPECT_EQ(m.Fields().padValueText, "FFFF");
    m.ChoosePad(kPadNone);
    EXPECT_EQ(m.Fields().padValueText, "");
    EXPECT_EQ(m.BrowseFilters().size(), 3u);
    EXPECT_EQ(m.BrowseFolder(), "/p/dir.v2/");

    // A name without a name part keeps its text.
    m.Fields().fileName = "/p/";
    // The format is binary here, so this is a real change of format, and the text stays only
    // because no name follows the slash.
    m.ChooseFormat(kFileFormHex);
    EXPECT_EQ(m.Fields().fileName, "/p/");
    m.Fields().fileName = ".hex";
    m.ChooseFormat(kFileFormBinary);
    EXPECT_EQ(m.Fields().fileName, ".hex");
}

TEST(UploadDialog, RefusesAnEndBelowTheStartAndOutsideTheRange) {
    struct Case {
        const char *start, *end;
        std::optional<DialogRefusal> answer;
    };
    // The end must not lie below the start here, unlike in the fill check; an equal pair passes as
    // a range of one unit. With the bound 10000 exclusive, FFFF is the last end accepted.
    const Case cases[] = {
        {"0", "FFFF", std::nullopt},
        {"FFF8", "10007", Refuse(kRange, memdlg::kEnd)},  // the upper bound is exclusive
        {"FFF8", "FFF8", std::nullopt},
        {"20", "10", Refuse(kRange, memdlg::kEnd)},
        {"", "", std::nullopt},
        {"-1", "10", Refuse(kRange, memdlg::kStart)},
    };
    for (const Case& c : cases) {
        UploadDialogModel m;
        m.SetRequest({"/p/up.hex", false, true, 0, 0}, 0, 0x10000, ".hex");
        m.StartText() = c.start;
        m.EndText() = c.end;
        EXPECT_EQ(m.Check(), c.answer) << c.start << "-" << c.end;
    }
}

TEST(UploadDialog, RecordInAndOut) {
    UploadDialogModel m;
    // The last bound is exclusive, so the whole range ends one unit below it, at 10000FF.
    m.SetRequest({"/p/up.ihx", false, true, 0x20, 0x30}, 0x10, 0x1000100, ".ihx");
    EXPECT_EQ(m.StartText(), "20");
    m.ChooseAll(true);
    EXPECT_EQ(m.StartText(), "10");
    EXPECT_EQ(m.EndText(), "10000FF");
    m.ChooseHex(false);
    EXPECT_EQ(m.FileName(), "/p/up.bin");
    EXPECT_EQ(m.BrowseFilters().front().second, "*.bin");
    // Going back to hex restores the request's .ihx, in the name and in the filter, not a fixed
    // .hex.
    m.ChooseHex(true);
    EXPECT_EQ(m.FileName(), "/p/up.ihx");
    EXPECT_EQ(m.BrowseFilters().front().first, "Hexadecimal Files (*.ihx)");
    UploadRecord out;
    // The texts are parsed back into numbers, and the record's end is inclusive.
    m.GetRequest(out);
    EXPECT_EQ(out.start, 0x10u);
    EXPECT_EQ(out.end, 0x10000FFu);
    EXPECT_TRUE(out.hexFormat);
    EXPECT_TRUE(out.wholeRange);
}

}  // namespace
}  // namespace nwb
