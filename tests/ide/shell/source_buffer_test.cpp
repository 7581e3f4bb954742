#include "ide/shell/source_buffer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "common/file_size_limit.h"
#include "common/scratch_folder.h"
#include "platform/profile_store.h"

namespace {

using nwb::NrISECEdit;
using nwb::SourceLine;

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Spill(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

nwb::EditorSettings CSettings() {
    nwb::EditorSettings s;
    s.chroma = 1;
    s.commentStart1 = "//";
    s.commentStart2 = "/*";
    s.commentEnd2 = "*/";
    return s;
}

nwb::EditorSettings AsmSettings() {
    nwb::EditorSettings s;
    s.chroma = 1;
    s.commentStart1 = ";";
    s.extraWordChars = ".$";
    return s;
}

class SourceBufferTest : public ::testing::Test {
protected:
    SourceBufferTest() : scratch("nwb-buffer-") {}
    // Lines of text (no ends) into the buffer.
    void Load(NrISECEdit& b, std::initializer_list<const char*> lines) {
        std::vector<SourceLine> v;
        for (const char* l : lines) v.push_back({l, "\n"});
        b.SetLines(v);
    }
    // Whether line `n` begins in a comment, by the backward walk and by the
    // forward walk, which must agree.
    int KindAt(NrISECEdit& b, int n) {
        int kind = 0;
        const int back = b.IsLineInComment(n, kind) ? kind : 0;
        uint32_t state = 0;
        for (int i = 0; i < n; ++i) state = b.NextCommentState(state, b.Lines()[static_cast<size_t>(i)].text);
        EXPECT_EQ(NrISECEdit::KindOfState(state), back) << "line " << n;
        return back;
    }
    ScratchFolder scratch;
};

// The C comment rules over the line before the asked one.
TEST_F(SourceBufferTest, CBlockCommentsSpanLinesByTheBackwardAndForwardWalks) {
    struct Case {
        const char* previous;
        int kind;
    } cases[] = {
        {"a = 1; // /*", 0},               // a line comment hides the opener
        {"/* note */ x = 2;", 0},          // opened and closed, then code
        {"s = \"/*\";", 0},                // only inside a quoted text
        {"x = 3; /* open", 2},             // unclosed
        {"/* a */ y // /*", 0},            // the commented-out opener falls back to the earlier, closed one
        {"p = \"*/\"; /* q \"*/\" r", 0},  // the line walk takes any closer after the opener
        {"*/ /*", 2},
        {"", 0},
    };
    for (const Case& c : cases) {
        NrISECEdit b;
        b.ApplySettings(CSettings(), scratch.path().string() + "/");
        Load(b, {c.previous, "next"});
        EXPECT_EQ(KindAt(b, 1), c.kind) << c.previous;
    }
}

// An empty line ends the walk back and the walk on from an opener alike:
// the lines after it do not begin in the comment.
TEST_F(SourceBufferTest, AnEmptyLineEndsABlockCommentsReach) {
    struct Case {
        bool assembly;
        std::vector<const char*> lines;
        std::vector<int> kinds;  // of each line after the first
    } cases[] = {
        {false, {"/* open", "inside", "", "after"}, {2, 2, 0}},
        {false, {"x = 1; /* open", "", "*/ y = 2;"}, {2, 0}},
        {true, {"COMMENT ~ start", "", "ld a,b ~"}, {nwb::kFirstExtraKind, 0}},
        {true, {"COMMENT ~ start", "* note", "", "ld a,b"}, {nwb::kFirstExtraKind, nwb::kFirstExtraKind, 0}},
    };
    for (const Case& c : cases) {
        NrISECEdit b;
        b.bAssembly_ = c.assembly;
        b.ApplySettings(c.assembly ? AsmSettings() : CSettings(), "");
        int kind = 0;
        b.FindCommentStart(c.lines[0], kind);  // registers a "COMMENT" pair as the painter does
        std::vector<SourceLine> v;
        for (const char* l : c.lines) v.push_back({l, "\r\n"});
        b.SetLines(v);
        for (size_t i = 1; i < c.lines.size(); ++i)
            EXPECT_EQ(KindAt(b, static_cast<int>(i)), c.kinds[i - 1]) << c.lines[0] << " line " << i;
    }
}

TEST_F(SourceBufferTest, CommentStartAndEndTables) {
    NrISECEdit b;
    b.ApplySettings(CSettings(), "");
    struct Start {
        const char* text;
        int offset;
        int kind;
    } starts[] = {
        {"x // y /* z", 2, 1}, {"x /* y // z", 2, 2}, {"no comment", -1, 0}, {"\"//\" x", -1, 0},
        {"'\\'' // c", 5, 1}, {"s = \"//\"; // c", 10, 1},  // past a quoted opener
    };
    for (const Start& s : starts) {
        int kind = 0;
        EXPECT_EQ(b.FindCommentStart(s.text, kind), s.offset) << s.text;
        if (s.offset >= 0) {
            EXPECT_EQ(kind, s.kind) << s.text;
        }
    }
    // A closing delimiter inside quotes does not end kind 2, the first one outside does.
    EXPECT_EQ(b.FindCommentEnd("/* \"*/\" x */ y", 2), 12);
    EXPECT_FALSE(b.CommentContinues());
    EXPECT_EQ(b.FindCommentEnd("/* open", 2), 7);
    EXPECT_TRUE(b.CommentContinues());
    EXPECT_EQ(b.FindCommentEnd("// rest", 1), 7);
    EXPECT_FALSE(b.CommentContinues());

    // A kind-1 end inside quotes does end a kind-1 comment.
    nwb::EditorSettings s = CSettings();
    s.commentStart1 = "{";
    s.commentEnd1 = "}";
    b.ApplySettings(s, "");
    EXPECT_EQ(b.FindCommentEnd("{ \"}\" x", 1), 4);
}

TEST_F(SourceBufferTest, AssemblyStarLinesAndCommentPairs) {
    NrISECEdit b;
    b.bAssembly_ = 1;
    b.ApplySettings(AsmSettings(), "");
    int kind = 0;
    EXPECT_EQ(b.FindCommentStart("* whole line", kind), 0);
    EXPECT_EQ(kind, nwb::kStarLineKind);
    EXPECT_EQ(b.FindCommentEnd("* whole line", kind), 12);

    int fired = 0;
    b.onNewCommentPair = [&] { ++fired; };
    // "COMMENT" and a tab registers nothing; a space and a tilde does, once.
    EXPECT_EQ(b.FindCommentStart("COMMENT\t~", kind), -1);
    EXPECT_EQ(b.ExtraPairCount(), 0u);
    EXPECT_EQ(b.FindCommentStart("  comment ~ text", kind), 2);  // case flag 0: any case
    EXPECT_EQ(kind, nwb::kFirstExtraKind);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(b.AddCommentPair("COMMENT ~", "~"), -1);
    EXPECT_EQ(b.AddCommentPair(";", "x"), -1);
    EXPECT_EQ(b.AddCommentPair("", "x"), -1);
    // Every line up to and including the one with the next tilde is comment.
    Load(b, {"COMMENT ~ start", "ld a,b", "end ~ ld c,d", "ld e,f"});
    EXPECT_EQ(KindAt(b, 1), nwb::kFirstExtraKind);
    EXPECT_EQ(KindAt(b, 2), nwb::kFirstExtraKind);
    EXPECT_EQ(b.FindCommentEnd("end ~ ld c,d", nwb::kFirstExtraKind), 12);
    EXPECT_FALSE(b.CommentContinues());
    EXPECT_EQ(KindAt(b, 3), 0);
    // A "*" line inside the block is skipped as an opener but still searched for the closer.
    Load(b, {"COMMENT ~ start", "* note", "x"});
    EXPECT_EQ(KindAt(b, 2), nwb::kFirstExtraKind);
    // C files empty the pairs; emptied pairs open nothing.
    b.ResetExtraCommentPairs();
    EXPECT_EQ(b.ExtraPairCount(), 1u);
    EXPECT_EQ(b.FindCommentStart("ld a,b", kind), -1);
}

class KeywordTest : public SourceBufferTest {
protected:
    void SetUp() override {
        Spill(scratch.path() / "kw.ini",
              "[Keywords]\nld\nMOV=2\nabcdefghijklmnopqrstuvwxyz=2\nabcdefghijklmnopqrstuvw\n"
              "[Colors]\n2=300,1,2\n");
        Spill(scratch.path() / "fallback.ini", "[Keywords]\n[fallback]\nnop\n");
    }
    std::vector<std::string> Words(NrISECEdit& b, const std::string& line) {
        std::vector<std::string> out;
        size_t cursor = 0, s = 0, e = 0;
        nwb::Colour c = 0;
        for (;;) {
            const size_t before = cursor;
            if (!b.FindNextKeyword(line, cursor, s, e, c)) break;
            out.push_back(line.substr(before + s, e - s));
            colours.push_back(c);
            cursor = before + e;
        }
        return out;
    }
    std::vector<nwb::Colour> colours;
};

TEST_F(KeywordTest, CaseRulesLongKeywordsAndColours) {
    nwb::EditorSettings s = AsmSettings();
    s.keywordFile = (scratch.path() / "kw.ini").string();
    s.keyword = nwb::Rgb(1, 2, 3);
    NrISECEdit asmBuf;
    asmBuf.bAssembly_ = 1;
    asmBuf.ApplySettings(s, "");
    EXPECT_EQ(Words(asmBuf, "Ld a, mOv b"), (std::vector<std::string>{"Ld", "mOv"}));
    EXPECT_EQ(colours[0], nwb::Rgb(1, 2, 3));        // class 1 has no colour: the kind's Keyword colour
    EXPECT_EQ(colours[1], nwb::Rgb(300 % 256, 1, 2));  // class 2, red taken modulo 256
    // 23 characters and more are looked up in the file and need a value.
    EXPECT_EQ(Words(asmBuf, "abcdefghijklmnopqrstuvwxyz abcdefghijklmnopqrstuvw"),
              (std::vector<std::string>{"abcdefghijklmnopqrstuvwxyz"}));

    NrISECEdit cBuf;
    s.caseSensitive = 0;
    cBuf.ApplySettings(s, "");
    EXPECT_EQ(Words(cBuf, "LD ld Mov MOV"), (std::vector<std::string>{"ld", "MOV"}));
}

TEST_F(KeywordTest, FallbackSectionAndMissingFileSwitchColouringOff) {
    nwb::EditorSettings s = AsmSettings();
    s.keywordFile = (scratch.path() / "fallback.ini").string();
    NrISECEdit b;
    b.ApplySettings(s, "");
    EXPECT_TRUE(b.IsColouring());
    EXPECT_EQ(Words(b, "nop"), (std::vector<std::string>{"nop"}));
    s.keywordFile = "no-such.ini";
    b.ApplySettings(s, (scratch.path() / "").string());
    EXPECT_FALSE(b.IsColouring());
    EXPECT_TRUE(b.ColourLine("; comment", 0).empty());
}

TEST_F(KeywordTest, AFullTableTakesNoMoreNames) {
    NrISECEdit b;
    std::vector<std::string> names;
    for (int i = 0; i < 2100; ++i) names.push_back("k" + std::to_string(i));
    b.FillKeywordTable(names);
    EXPECT_EQ(b.KeywordCount(), nwb::kKeywordSlots);
    // The slot of a word: h = h * 33 + signed byte, masked to 11 bits.
    EXPECT_EQ(NrISECEdit::KeywordSlot("a"), 97u);
    EXPECT_EQ(NrISECEdit::KeywordSlot("ab"), (97u * 33 + 98) & 0x7FF);
    EXPECT_EQ(NrISECEdit::KeywordSlot("\xff"), 0xFFFFFFFFu & 0x7FF);
}

TEST_F(SourceBufferTest, ColourLineGivesCommentQuoteAndKeywordSpans) {
    Spill(scratch.path() / "asm.ini", "[Keywords]\nld\n");
    nwb::EditorSettings s = AsmSettings();
    s.keywordFile = "asm.ini";
    NrISECEdit b;
    b.bAssembly_ = 1;
    b.ApplySettings(s, (scratch.path() / "").string());
    auto spans = b.ColourLine("  ld a,';' ; load", 0);
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0].kind, nwb::SpanKind::Keyword);
    EXPECT_EQ(spans[0].start, 2u);
    EXPECT_EQ(spans[1].kind, nwb::SpanKind::Quote);
    EXPECT_EQ(spans[1].start, 7u);
    EXPECT_EQ(spans[2].kind, nwb::SpanKind::Comment);
    EXPECT_EQ(spans[2].start, 11u);
    EXPECT_EQ(spans[2].length, 6u);
}

// ---- reading ----

int ReadBytes(NrISECEdit& b, const std::filesystem::path& p, const std::string& bytes) {
    Spill(p, bytes);
    return b.ReadFile(p.string());
}

TEST_F(SourceBufferTest, ReadingRefusesNulAndLongFirstBlocksAndDropsCtrlZ) {
    NrISECEdit b;
    const auto p = scratch.path() / "f.s";
    EXPECT_EQ(ReadBytes(b, p, std::string("ab\0cd\n", 6)), nwb::kReadDataError);
    EXPECT_EQ(b.GetLineCount(), 1);
    EXPECT_EQ(ReadBytes(b, p, std::string(16384, 'x')), nwb::kMaxLineLengthError);
    EXPECT_EQ(ReadBytes(b, p, "one\r\ntwo\x1a"), 0);
    EXPECT_EQ(b.Lines().back().text, "two");
    EXPECT_EQ(ReadBytes(b, p, ""), 0);
    EXPECT_EQ(b.GetLineCount(), 1);
    // LF-only files load at any size.
    std::string big;
    while (big.size() < 40000) big += "        ld a,b ; some text\n";
    EXPECT_EQ(ReadBytes(b, p, big), 0);
    EXPECT_EQ(b.Lines().front().end, "\n");
    EXPECT_EQ(b.ReadFile((scratch.path() / "missing").string()), ENOENT);
    // A NUL in a later block is refused too.
    EXPECT_EQ(ReadBytes(b, p, big + std::string("\0", 1)), nwb::kReadDataError);
}

TEST_F(SourceBufferTest, ReadAndWriteRoundTripsByteForByte) {
    const char* texts[] = {"a\r\nb\r\n", "a\nb\n", "a\r\nb\nc", "no final end", "caf\xe9\n\xff\n",
                           "caf\xc3\xa9 \xe2\x82\xac\n", "\n\n", "lone\rcr\n", "ends in \xe2\x82\xac"};
    for (const char* t : texts) {
        NrISECEdit b;
        const auto in = scratch.path() / "in.txt", out = scratch.path() / "out.txt";
        ASSERT_EQ(ReadBytes(b, in, t), 0) << t;
        ASSERT_EQ(b.WriteFile(out.string()), 0);
        EXPECT_EQ(Slurp(out), t);
    }
    NrISECEdit latin;
    ReadBytes(latin, scratch.path() / "l.txt", "caf\xe9\n");
    EXPECT_FALSE(latin.IsUtf8());
    NrISECEdit utf;
    ReadBytes(utf, scratch.path() / "u.txt", "caf\xc3\xa9\n");
    EXPECT_TRUE(utf.IsUtf8());
    // A whole multi-byte character as the last bytes, without a final line
    // end, and across a block boundary: still UTF-8.
    const char* lastCharacters[] = {"caf\xc3\xa9", "x\n\xe2\x82\xac", "\xf0\x9f\x98\x80"};
    for (const char* t : lastCharacters) {
        for (size_t block : {size_t{1}, size_t{2}, size_t{3}, nwb::kReadBlockBytes}) {
            NrISECEdit e;
            const auto path = scratch.path() / "last.txt";
            Spill(path, t);
            const int fd = ::open(path.c_str(), O_RDONLY);
            ASSERT_EQ(e.ReadStream(fd, block), 0);
            ::close(fd);
            EXPECT_TRUE(e.IsUtf8()) << t << " in blocks of " << block;
        }
    }
    EXPECT_EQ(utf.DefaultLineEnd(), "\n");
}

// What the view shows of a line holds no character it would break at, and
// goes back to the line's bytes; a character the file cannot hold is named.
TEST_F(SourceBufferTest, ShownLinesHoldNoBreakAndGiveBackTheirBytes) {
    struct Case {
        const char* bytes;
        const char16_t* shownCr;  // the stand-in expected for a CR (null: none needed)
    } cases[] = {
        {"\tnop\r\tld a,1\r", u"\u23CE"},
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\xEF\xB7\x90\xEF\xB7\x91\n", nullptr},
        {"\xE2\x8F\x8E is shown for \r here\n", u"\uF8E0"},  // the file holds the preferred stand-in
        {"caf\xE9\r\x85\n", u"\u23CE"},                          // one byte per character
        {"\xF0\x9F\x98\x80 \xEF\xBB\xBF\n", nullptr},           // four bytes, and a BOM kept
    };
    for (const Case& c : cases) {
        NrISECEdit b;
        ASSERT_EQ(ReadBytes(b, scratch.path() / "s.txt", c.bytes), 0) << c.bytes;
        const nwb::ShownText& shown = b.Shown();
        if (c.shownCr) {
            EXPECT_EQ(shown.StandInFor(0x0D), c.shownCr[0]) << c.bytes;
        }
        std::string back;
        for (const SourceLine& l : b.Lines()) {
            const std::u16string s = shown.Shown(l.text);
            for (char16_t u : s) EXPECT_FALSE(nwb::IsBreakingChar(u)) << c.bytes;
            std::string bytes;
            EXPECT_FALSE(shown.Bytes(s, bytes).has_value());
            back += bytes + l.end;
            // Colouring sees the same bytes, each at the character that shows it.
            std::vector<int> position;
            EXPECT_EQ(shown.ColourBytes(s, position), l.text);
            if (!position.empty()) {
                EXPECT_EQ(position.back(), static_cast<int>(s.size()));
            }
        }
        EXPECT_EQ(back, c.bytes);
    }
    // One byte per character: a character beyond U+00FF stops the bytes at its index.
    NrISECEdit latin;
    ASSERT_EQ(ReadBytes(latin, scratch.path() / "l.txt", "caf\xE9\n"), 0);
    std::string bytes;
    EXPECT_EQ(latin.Shown().Bytes(u"caf\u00E9 \u20AC", bytes), std::optional<size_t>(5));
    std::vector<int> position;
    EXPECT_EQ(latin.Shown().ColourBytes(u"\u20AC;", position), "?;");
    EXPECT_EQ(latin.Shown().Bytes(u"\u00E9", bytes = ""), std::nullopt);
    EXPECT_EQ(bytes, "\xE9");
}

TEST_F(SourceBufferTest, LongLinesAreWrappedWithOneMessage) {
    NrISECEdit b;
    nwb::EditorSettings s;
    s.tabSize = 4;
    b.ApplySettings(s, "");
    std::vector<std::string> messages;
    b.showMessage = [&](const std::string& m) { messages.push_back(m); };
    std::string line(20000, 'x');
    auto lines = b.SplitIntoLines(line + "\r\n" + line + "\r\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("16384 character maximum"), std::string::npos);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text.size(), 16382u);
    EXPECT_EQ(lines[0].end, "");
    EXPECT_EQ(lines[1].text.size(), 20000u - 16382u);
    EXPECT_EQ(lines[1].end, "\r\n");
    // Tabs count to the next multiple of the tab size.
    auto tabs = b.SplitIntoLines(std::string(5000, '\t') + "\n");
    EXPECT_EQ(tabs[0].text.size(), 16383u / 4);
}

TEST_F(SourceBufferTest, WriteFailuresKeepTheOldFile) {
    NrISECEdit b;
    b.SetLines({{"new", "\n"}});
    const auto folder = scratch.path() / "locked";
    std::filesystem::create_directory(folder);
    const auto file = folder / "keep.s";
    Spill(file, "old\n");
    // A folder that takes no new file: the file is written in place, whole, and nothing is left
    // beside it (the superuser's write goes through the folder as usual).
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_EQ(b.WriteFile(file.string()), 0);
    EXPECT_EQ(Slurp(file), "new\n");
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    Spill(file, "old\n");
    // A write that fails stops everyone; its temporary goes.
    {
        ScopedFileSizeLimit noRoom(0);
        ASSERT_TRUE(noRoom.ok());
        EXPECT_NE(b.WriteFile(file.string()), 0);
    }
    EXPECT_EQ(Slurp(file), "old\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    // A file nobody may write is read-only to the superuser too.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    EXPECT_TRUE(nwb::IsReadOnlyFile(file.string()));
    EXPECT_EQ(b.WriteFile(file.string()), nwb::kFileReadOnlyError);
    EXPECT_EQ(Slurp(file), "old\n");
    ASSERT_EQ(b.ReadFile(file.string()), 0);
    EXPECT_TRUE(b.IsReadOnly());
    // Any write bit lets its owner (and the superuser) write; a missing file is not read-only.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_FALSE(nwb::IsReadOnlyFile(file.string()));
    EXPECT_FALSE(nwb::IsReadOnlyFile((folder / "none.s").string()));
    b.SetLines({{"new", "\n"}});
    EXPECT_EQ(b.WriteFile(file.string()), 0);
    EXPECT_EQ(Slurp(file), "new\n");
}

TEST_F(SourceBufferTest, SettingsComeFromTheProfileSection) {
    platform::ProfileStore profile((scratch.path() / "p.ini").string());
    profile.WriteString(nwb::kCFilesSection, "Comment Start 2", "/*");
    profile.WriteString(nwb::kCFilesSection, "Keyword", "300,2,3");
    profile.WriteInt(nwb::kCFilesSection, "Tab size", 99);
    auto s = nwb::ReadEditorSettings(profile, nwb::kCFilesSection);
    // Tabs are kept and not shown until the Options page says otherwise.
    EXPECT_EQ(s.keepTabs, 1);
    EXPECT_EQ(s.showTabs, 0);
    profile.WriteInt(nwb::kCFilesSection, "Keep Tabs", 0);
    profile.WriteInt(nwb::kCFilesSection, "Show Tabs", 1);
    EXPECT_EQ(nwb::ReadEditorSettings(profile, nwb::kCFilesSection).keepTabs, 0);
    EXPECT_EQ(nwb::ReadEditorSettings(profile, nwb::kCFilesSection).showTabs, 1);
    EXPECT_EQ(s.commentStart2, "/*");
    EXPECT_EQ(s.keyword, nwb::Rgb(44, 2, 3));
    EXPECT_EQ(s.tabSize, 3);
    EXPECT_EQ(s.chroma, 0);
}

}  // namespace
