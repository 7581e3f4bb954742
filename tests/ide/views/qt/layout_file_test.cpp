// The window layout file: every state the window writes in any arrangement is
// framed, read back and accepted whole; a damaged, foreign, cut, unframed or
// hostile file (one with a right checksum) is refused before the window sees
// it, with a line that names it, and the window keeps its layout; a seeded run
// of mutated states, each framed correctly, leaves the process alive.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>
#include <fstream>
#include <functional>
#include <random>
#include <sys/stat.h>

#include "common/file_text.h"
#include "common/layout_damage.h"
#include "common/scratch_folder.h"
#include "ide/views/layout_file.h"
#include "ide/views/qt/qt_window_set_docks.h"

namespace {

// Takes the state bytes of a real main window through framing, a file and loading, and compares
// what the window shows before and after. Damage is done at one of two levels: to the framed
// bytes, where the frame's own checks must catch it, or to the state before framing, where the
// checksum is right and only the state check is left to refuse it. The tests share the fixture's
// window, its docks and one path in a scratch folder. The services object does no work; it is
// there because the docks object takes one.
class NoServices final : public nwb::WatchWindowServices {
public:
    std::unique_ptr<nwb::ExprValue> EvaluateExpression(const std::string&) override { return nullptr; }
    nwb::AssignResult AssignExpression(const std::string&, const std::string&, bool) override { return {}; }
    void RefreshAfterValueEdit() override {}
    void ReportRefusedEdit(const std::string&) override {}
    bool ReadWatchVariable(nwb::WATCHVARIABLE*) override { return false; }
    bool WriteWatchVariable(const nwb::WATCHVARIABLE&) override { return true; }
    void ShowSourceOfAddress(int64_t) override {}
    std::vector<std::string> SymbolNames() override { return {}; }
    bool OpenSourceAt(const std::string&, int) override { return false; }
    std::optional<nwb::StackLinePosition> CallStackLinePosition(int, const std::string&) override { return {}; }
    void ShowMessage(const std::string&) override {}
    int WatchColumnWidth(int) override { return 80; }
    void SetWatchColumnWidth(int, int) override {}
};

// Copies by length, because the state is binary and may hold zero bytes at which a plain C string
// would end.
std::string Bytes(const QByteArray& a) { return std::string(a.constData(), static_cast<size_t>(a.size())); }

void WriteAll(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // next load sees the whole file. Truncating keeps the tail of a longer earlier file from
    // remaining.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A main window with five docks and two tool bars, as the program's has docks and bars.
class LayoutWindow : public testing::Test {
protected:
    LayoutWindow() : scratch_("nwb-layoutfile-") {
        window_.setCentralWidget(new QLabel("centre"));
        for (int i = 0; i < 5; ++i) {
            auto* dock = new QDockWidget(QString("Dock %1").arg(i), &window_);
            // Qt's saveState and restoreState identify docks and tool bars by object name, so each
            // needs a name of its own.
            dock->setObjectName(QString("dock%1").arg(i));
            dock->setWidget(new QLabel(QString("content %1").arg(i)));
            // Docks 0 to 2 go to the bottom and 3 and 4 to the right, which gives two areas with
            // several docks to tab and split.
            window_.addDockWidget(i < 3 ? Qt::BottomDockWidgetArea : Qt::RightDockWidgetArea, dock);
            docks_.push_back(dock);
        }
        for (int i = 0; i < 2; ++i) {
            auto* bar = window_.addToolBar(QString("Bar %1").arg(i));
            bar->setObjectName(QString("bar%1").arg(i));
            bar->addAction(QString("act %1").arg(i));
        }
        window_.resize(900, 600);
        window_.show();
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
        path_ = scratch_.path().string() + "/demo.wsp";
    }

    nwb::LayoutNames Names() const {
        nwb::LayoutNames names;
        // A floating dock remains a child of the window, so its name is collected too.
        for (const QDockWidget* d : window_.findChildren<QDockWidget*>()) names.docks.insert(d->objectName().toStdString());
        for (const QToolBar* b : window_.findChildren<QToolBar*>()) names.toolBars.insert(b->objectName().toStdString());
        return names;
    }
    // What a user sees of the layout: each dock's area, whether it floats and whether it is open.
    std::string Shown() {
        // Lets pending layout and visibility changes take effect first; otherwise the text could
        // describe the previous arrangement.
        QApplication::processEvents();
        std::string out;
        // Areas appear as Qt's enum numbers: an open dock 0 at the bottom gives "dock0:8v ", and
        // floating it gives "dock0:8fv ". Sizes and tab order are not in the text, so layouts that
        // differ only in those compare equal.
        for (QDockWidget* d : docks_)
            out += d->objectName().toStdString() + ":" + std::to_string(window_.dockWidgetArea(d)) +
                   (d->isFloating() ? "f" : "") + (d->isVisible() ? "v " : "h ");
        return out;
    }

    ScratchFolder scratch_;
    QMainWindow window_;
    NoServices services_;
    // The window owns the docks; these pointers are for access by index.
    std::vector<QDockWidget*> docks_;
    std::string path_;
};

TEST_F(LayoutWindow, EveryArrangementTheWindowWritesIsReadBackWhole) {
    nwb::qt::QtWindowSetDocks docks(window_, services_);
    // The steps build on each other, since all act on the same window: dock 1, hidden in one step,
    // is still hidden in the later ones. Reordering them changes the states that get tested.
    const std::vector<std::pair<const char*, std::function<void()>>> arrangements = {
        {"as made", [] {}},
        {"tabbed", [&] { window_.tabifyDockWidget(docks_[0], docks_[1]); }},
        {"split inside an area", [&] { window_.splitDockWidget(docks_[3], docks_[2], Qt::Horizontal); }},
        {"nested split", [&] { window_.splitDockWidget(docks_[2], docks_[4], Qt::Vertical); }},
        {"hidden", [&] { docks_[1]->hide(); }},
        {"floating", [&] {
             docks_[0]->setFloating(true);
             docks_[0]->setGeometry(50, 60, 300, 200);
         }},
        {"left and top", [&] {
             window_.addDockWidget(Qt::LeftDockWidgetArea, docks_[3]);
             window_.addDockWidget(Qt::TopDockWidgetArea, docks_[4]);
         }},
        {"tool bars on two sides, one hidden", [&] {
             window_.addToolBar(Qt::LeftToolBarArea, window_.findChild<QToolBar*>("bar1"));
             window_.findChild<QToolBar*>("bar0")->hide();
         }},
    };
    for (const auto& [name, arrange] : arrangements) {
        SCOPED_TRACE(name);
        arrange();
        QApplication::processEvents();
        // Taken before saving and compared with the file's bytes below, so nothing that alters the
        // layout may come between the two.
        const std::string state = Bytes(window_.saveState());
        // An empty answer means the state is accepted.
        EXPECT_EQ(nwb::CheckLayoutState(state, Names()), "");
        const nwb::LayoutOutcome saved = docks.SaveLayout(path_);
        ASSERT_TRUE(saved.done) << saved.problem;
        EXPECT_EQ(ReadAll(path_), nwb::FrameLayoutState(state));
        const nwb::LayoutRead read = nwb::ReadLayoutFile(path_, Names());
        EXPECT_EQ(read.load, nwb::LayoutLoad::Read) << read.problem;
        EXPECT_EQ(read.state, state);
        // Must be read before the load, as the load is what could change it.
        const std::string shown = Shown();
        const nwb::LayoutOutcome loaded = docks.LoadLayout(path_);
        EXPECT_TRUE(loaded.done) << loaded.problem;
        EXPECT_EQ(Shown(), shown);
    }
}

using layouttest::kFirstAreaWidth;
using layouttest::WithInt;

TEST_F(LayoutWindow, ADamagedOrForeignFileIsRefusedWithALineAndTheLayoutStays) {
    nwb::qt::QtWindowSetDocks docks(window_, services_);
    // Creates the group of two docks whose tab index is altered below.
    window_.tabifyDockWidget(docks_[0], docks_[1]);
    QApplication::processEvents();
    const std::string state = Bytes(window_.saveState());
    const std::string framed = nwb::FrameLayoutState(state);
    const size_t tabAt = layouttest::TabIndexAt(state, 2);
    ASSERT_NE(tabAt, std::string::npos) << "no tab group of two docks";
    // Two docks allow index 0 or 1, and FFFFFFFF is -1, no current tab. The rows below use the
    // nearest values outside: 2, and FFFFFFFE, which is -2.
    for (const uint32_t tab : {0u, 1u, 0xFFFFFFFFu})  // either tab, or none, is a state the window may write
        EXPECT_EQ(nwb::CheckLayoutState(WithInt(state, tabAt, tab), Names()), "") << static_cast<int32_t>(tab);
    // The state of a window that has one dock more than this one.
    std::string foreign;
    {
        // Lives only in this block; just its state bytes are kept. Its dock0 is a name this window
        // knows too, so the refusal has to come from the second dock.
        QMainWindow other;
        other.setCentralWidget(new QLabel("centre"));
        for (const char* name : {"dock0", "stranger"}) {
            auto* dock = new QDockWidget(name, &other);
            dock->setObjectName(name);
            other.addDockWidget(Qt::BottomDockWidgetArea, dock);
        }
        foreign = Bytes(other.saveState());
    }
    struct Row {
        std::string name;
        std::string bytes;
        std::string reason;  // part of the line
    };
    // Rows that alter the framed bytes test the frame; rows that call FrameLayoutState on an
    // altered state test the state check. Of the sizes, 7FFFFFFF is the largest signed value and
    // FFFFFF00 is -256. The four bytes before the first area's width hold the area number.
    std::vector<Row> rows = {
        {"cut short in the state", framed.substr(0, framed.size() - 7), "length does not match"},
        {"cut short in the header", framed.substr(0, 12), "not a layout file"},
        {"empty", "", "not a layout file"},
        {"old file without a frame", state, "not a layout file"},
        {"a later version", [&] { std::string f = framed; f[9] = 2; return f; }(), "layout version 2 is not known"},
        {"bytes after the state", framed + "xx", "length does not match"},
        // The frames below are right: only the state's own check can refuse them.
        {"unknown dock", nwb::FrameLayoutState(foreign), "unknown dock \"stranger\""},
        {"huge size", nwb::FrameLayoutState(WithInt(state, kFirstAreaWidth, 0x7FFFFFFF)), "a size out of range"},
        {"negative size", nwb::FrameLayoutState(WithInt(state, kFirstAreaWidth, 0xFFFFFF00)), "a size out of range"},
        {"area out of range", nwb::FrameLayoutState(WithInt(state, kFirstAreaWidth - 4, 6)), "dock area out of range"},
        {"tab out of range: as many as the group's docks", nwb::FrameLayoutState(WithInt(state, tabAt, 2)),
         "a tab out of range"},
        {"tab out of range: below none", nwb::FrameLayoutState(WithInt(state, tabAt, 0xFFFFFFFE)), "a tab out of range"},
        {"state cut short", nwb::FrameLayoutState(state.substr(0, state.size() - 9)), "cut short"},
        {"state with bytes after it", nwb::FrameLayoutState(state + "x"), "bytes after the state"},
    };
    // Two bytes changed at random offsets (fixed seed): the checksum no longer matches.
    int round = 0;
    // These come back already framed, so they are stored as they are; framing them again would
    // give them a matching checksum.
    for (const std::string& f : layouttest::TwoBytesChanged(state, 76, 8))
        rows.push_back({"two bytes changed, round " + std::to_string(round++), f, "checksum does not match"});
    // Hidden only after the state was taken. If a refused file were applied all the same, dock 2
    // would come back and the text would differ from the one kept here.
    docks_[2]->hide();
    const std::string before = Shown();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteAll(path_, row.bytes);
        const nwb::LayoutOutcome loaded = docks.LoadLayout(path_);
        EXPECT_FALSE(loaded.done);
        // Searching backwards from position 0 can match only at the start, so the line must begin
        // with the path.
        EXPECT_EQ(loaded.problem.rfind(path_ + ": window layout not used (", 0), 0u) << loaded.problem;
        EXPECT_NE(loaded.problem.find(row.reason), std::string::npos) << loaded.problem;
        // The first line break has to be the last character, which rules out both a missing one
        // and a second one.
        EXPECT_EQ(loaded.problem.find('\n'), loaded.problem.size() - 1) << "one line";
        EXPECT_EQ(Shown(), before);
    }
    // A folder at the path is said with the system's reason; no file at all is nothing to say.
    std::filesystem::remove(path_);
    // A folder can stand where the file belongs, and reading it fails with a system error, unlike
    // an absent file.
    std::filesystem::create_directory(path_);
    EXPECT_EQ(docks.LoadLayout(path_).problem,
              path_ + ": window layout not used (Is a directory); the default layout is shown.\n");
    std::filesystem::remove(path_);
    EXPECT_EQ(docks.LoadLayout(path_).problem, "");
}

// States mutated at random (fixed seed), each framed with its right checksum: whatever passes
// the state's check is handed to the window, which must survive it.
TEST_F(LayoutWindow, MutatedStatesWithARightFrameLeaveTheProcessAlive) {
    nwb::qt::QtWindowSetDocks docks(window_, services_);
    window_.tabifyDockWidget(docks_[0], docks_[1]);
    // Together with the tab group and the floating dock, this puts different kinds of layout
    // entries in the state for the mutations to hit.
    window_.splitDockWidget(docks_[3], docks_[4], Qt::Horizontal);
    docks_[2]->setFloating(true);
    QApplication::processEvents();
    const std::string state = Bytes(window_.saveState());
    // The standard fixes this generator's output, and plain remainders are used instead of library
    // distributions, so a given state is mutated the same way on each run.
    std::mt19937 random(2026);
    // Small numbers near valid areas and tab indexes, and values around the signed limits:
    // 7FFFFFFF is the largest, 80000000 the smallest, FFFFFFFF is -1.
    const uint32_t extremes[] = {0, 1, 2, 3, 4, 5, 0xFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 0x10000};
    int accepted = 0;
    for (int round = 0; round < 1500; ++round) {
        // Each round starts again from the good state, so it holds at most three changes and
        // damage does not pile up.
        std::string s = state;
        const int changes = 1 + static_cast<int>(random() % 3);
        for (int k = 0; k < changes; ++k) {
            const size_t at = random() % s.size();
            // One of three changes: a random byte, a whole integer replaced by an extreme, or the
            // lowest bit of a byte flipped.
            switch (random() % 3) {
            case 0: s[at] = static_cast<char>(random()); break;
            case 1:
                // An integer needs four bytes from this offset: in a state of 100 bytes, 96 is the
                // last that fits. Beyond that the change is skipped.
                if (at + 4 <= s.size()) s = WithInt(s, at, extremes[random() % std::size(extremes)]);
                break;
            default: s[at] = static_cast<char>(s[at] ^ 1); break;
            }
        }
        // Framed after the mutation, so the checksum matches and the state check alone decides.
        WriteAll(path_, nwb::FrameLayoutState(s));
        // An accepted state stays in the window, so later rounds load over whatever layout the
        // earlier ones left.
        if (docks.LoadLayout(path_).done) ++accepted;
        // Runs the layout work that Qt puts off, so that a crash shows up in the round that caused
        // it.
        QApplication::processEvents();
    }
    // Small changes of sizes and flags keep the shape: some are taken.
    EXPECT_GT(accepted, 0);
}

TEST_F(LayoutWindow, AFileThatCannotBeWrittenIsSaidWithTheSystemsReason) {
    nwb::qt::QtWindowSetDocks docks(window_, services_);
    // Occupies the target path with a folder, so the save cannot put its file there.
    std::filesystem::create_directory(path_);
    EXPECT_EQ(docks.SaveLayout(path_).problem, path_ + ": the window layout cannot be written: Is a directory.");
    // Here the parent folder is absent. The expected text speaks of creating a file in that
    // folder, so it names the folder as well as the target.
    const std::string missing = scratch_.path().string() + "/gone/demo.wsp";
    EXPECT_EQ(docks.SaveLayout(missing).problem,
              missing + ": the window layout cannot be written: cannot create a file in " +
                  scratch_.path().string() + "/gone: No such file or directory.");
    // A FIFO is refused without waiting for a reader.
    const std::string fifo = scratch_.path().string() + "/pipe.wsp";
    // Opening a FIFO for writing normally blocks until a reader appears, and this test has none,
    // so a save that simply opened it would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(docks.SaveLayout(fifo).problem, fifo + ": the window layout cannot be written: not a regular file.");
}

}  // namespace
