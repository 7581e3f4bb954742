// The source editor in the real main window beside a plain QPlainTextEdit,
// in one run, as process CPU time:
// - opening a 5 MB assembly source: from the open until the document is
//   shown (its view painted once) and the event loop answers a posted call
//   again; the plain editor reads the file, sets its text and is shown the same way;
// - a key that opens (and a Backspace that closes) a block comment at the
//   top of a 50,000-line C source, until the first repaint; the floor is a
//   minimal comment highlighter on a plain QPlainTextEdit.
// Counters: nwb_ms, plain_ms and their ratio.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>
#include <time.h>
#include <unistd.h>

#include "ide/shell/nwb_app.h"
#include "ide/shell/qt/child_frame.h"
#include "ide/shell/qt/edit_view.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/qt_ui_services.h"
#include "ide/shell/qt/source_highlighter.h"
#include "ide/shell/qt/source_documents.h"
#include "platform/profile_store.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kBigBytes = 5 * 1024 * 1024;
constexpr int kCLines = 50000;
constexpr int kWidth = 1000, kHeight = 700;

double ProcessCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

const fs::path& Folder() {
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("nv-editor-window-bench-" + std::to_string(::getpid()));
        fs::create_directories(f);
        std::ofstream big(f / "big.s", std::ios::binary);
        char line[128];
        size_t written = 0;
        for (int i = 0; written < kBigBytes; ++i) {
            const int n = std::snprintf(line, sizeof line,
                                        "loop_%d:  ld      a,(ix+%d)        ; fetch the next value of the table\r\n", i,
                                        i & 0x7F);
            big.write(line, n);
            written += static_cast<size_t>(n);
        }
        std::ofstream c(f / "long.c", std::ios::binary);
        c << "/ the next key opens a block comment over the whole file\n";
        for (int i = 1; i < kCLines; ++i)
            c << "    int value_" << i << " = compute(\"text\", " << i << "); // note\n";
        return f;
    }();
    return folder;
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Runs the event loop until `viewport` has painted and a call posted now has run.
void UntilShownAndAnswering(QWidget* viewport) {
    PaintCounter counter(viewport);
    bool answered = false;
    QTimer::singleShot(0, [&answered] { answered = true; });
    while (!answered || counter.paints == 0) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Key(QWidget* w, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
}

// The floor: C block and line comments with one state per line.
class MinimalCommentHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& text) override {
        QTextCharFormat comment;
        comment.setForeground(Qt::darkGreen);
        int start = previousBlockState() == 1 ? 0 : -1;
        int from = 0;
        setCurrentBlockState(0);
        for (;;) {
            if (start < 0) {
                const int open = text.indexOf(QLatin1String("/*"), from);
                const int line = text.indexOf(QLatin1String("//"), from);
                if (line >= 0 && (open < 0 || line < open)) {
                    setFormat(line, text.size() - line, comment);
                    return;
                }
                if (open < 0) return;
                start = open;
                from = open + 2;
            }
            const int close = text.indexOf(QLatin1String("*/"), from);
            if (close < 0) {
                setFormat(start, text.size() - start, comment);
                setCurrentBlockState(1);
                return;
            }
            setFormat(start, close + 2 - start, comment);
            from = close + 2;
            start = -1;
        }
    }
};

struct Nwb {
    Nwb()
        : profile((Folder() / "nwb.ini").string()), app(profile), window(ui, profile, NV_PROGRAM_FOLDER) {
        app.InitProfile();
        window.Create();
        window.resize(kWidth + 300, kHeight + 200);
        window.show();
        QCoreApplication::processEvents();
    }
    platform::ProfileStore profile;
    nwb::CNwbApp app;
    nwb::qt::QtUiServices ui;
    nwb::qt::MainWindow window;
};

QPlainTextEdit* PlainEditor() {
    auto* e = new QPlainTextEdit;
    e->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font("Courier New", 9);
    font.setStyleHint(QFont::Monospace);
    e->setFont(font);
    e->resize(kWidth, kHeight);
    return e;
}

void BM_Open5MbSource(benchmark::State& state) {
    const std::string path = (Folder() / "big.s").string();
    Nwb nwb;
    double nwbMs = 0, plainMs = 0, nwbOpenMs = 0, plainSetMs = 0;
    for (auto _ : state) {
        double t0 = ProcessCpuMs();
        if (!nwb.window.Documents().Open(path)) state.SkipWithError("open failed");
        nwbOpenMs += ProcessCpuMs() - t0;
        UntilShownAndAnswering(nwb.window.Documents().ActiveView()->viewport());
        nwbMs += ProcessCpuMs() - t0;
        state.PauseTiming();
        nwb.window.Documents().Close(0);
        QCoreApplication::processEvents();
        state.ResumeTiming();

        t0 = ProcessCpuMs();
        QPlainTextEdit* plain = PlainEditor();
        QFile file(QString::fromStdString(path));
        file.open(QIODevice::ReadOnly);
        plain->setPlainText(QString::fromUtf8(file.readAll()));
        plainSetMs += ProcessCpuMs() - t0;
        plain->show();
        UntilShownAndAnswering(plain->viewport());
        plainMs += ProcessCpuMs() - t0;
        state.PauseTiming();
        delete plain;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["nwb_ms"] = nwbMs / n;
    state.counters["plain_ms"] = plainMs / n;
    state.counters["ratio"] = nwbMs / plainMs;
    // Of which the open call itself, and the plain editor's read and setting of the text.
    state.counters["nwb_open_call_ms"] = nwbOpenMs / n;
    state.counters["plain_set_text_ms"] = plainSetMs / n;
}
BENCHMARK(BM_Open5MbSource)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KeyOpensAndClosesABlockComment(benchmark::State& state) {
    const std::string path = (Folder() / "long.c").string();
    Nwb nwb;
    nwb.window.Documents().Open(path);
    nwb::qt::CNrREditView* view = nwb.window.Documents().ActiveView();
    UntilShownAndAnswering(view->viewport());
    QPlainTextEdit* plain = PlainEditor();
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::ReadOnly);
    plain->setPlainText(QString::fromUtf8(file.readAll()));
    new MinimalCommentHighlighter(plain->document());
    plain->show();
    UntilShownAndAnswering(plain->viewport());
    // The caret after the "/" of the first line, in both.
    for (QPlainTextEdit* e : {static_cast<QPlainTextEdit*>(view), plain}) {
        QTextCursor c(e->document());
        c.setPosition(1);
        e->setTextCursor(c);
        e->setFocus();
    }
    double nwbMs = 0, plainMs = 0, nwbMax = 0, plainMax = 0;
    int keys = 0;
    const auto timed = [](QPlainTextEdit* e, Qt::Key key, const QString& text) {
        const double t0 = ProcessCpuMs();
        Key(e, key, text);
        UntilShownAndAnswering(e->viewport());
        return ProcessCpuMs() - t0;
    };
    for (auto _ : state) {
        for (const auto& [key, text] : {std::pair{Qt::Key_Asterisk, QString("*")}, std::pair{Qt::Key_Backspace, QString()}}) {
            const double a = timed(view, key, text);
            const double b = timed(plain, key, text);
            nwbMs += a;
            plainMs += b;
            nwbMax = std::max(nwbMax, a);
            plainMax = std::max(plainMax, b);
            ++keys;
        }
        // The idle slices of the walk run out between keys, as when a user types.
        state.PauseTiming();
        const nwb::qt::SourceHighlighter& colours = view->Frame().Highlighter();
        while (colours.StatesKnown() < view->document()->blockCount()) QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["nwb_ms"] = nwbMs / keys;
    state.counters["plain_ms"] = plainMs / keys;
    state.counters["nwb_max_ms"] = nwbMax;
    state.counters["plain_max_ms"] = plainMax;
    state.counters["ratio"] = nwbMs / plainMs;
    delete plain;
}
BENCHMARK(BM_KeyOpensAndClosesABlockComment)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(Folder());
    return 0;
}
