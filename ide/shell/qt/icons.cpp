#include "ide/shell/qt/icons.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QIconEngine>
#include <QPainter>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOption>
#include <map>
#include <tuple>

#include "ide/res/commands.h"
#include "ide/shell/qt/picture_cache.h"

namespace nwb::qt {
namespace {

// The freely licensed theme that tools/deps.sh installs; a desktop's own
// theme goes first where it has the icon.
constexpr const char* kIconTheme = "breeze";
constexpr int kTileSize = 32;
constexpr int kCheckSize = 20;

using Drawing = void (*)(QPainter&);

// A breakpoint is a red disc in every debugger a user has met.
void DrawBreakpoint(QPainter& p) {
    p.setPen(QPen(QColor(120, 0, 0), 1.5));
    p.setBrush(QColor(214, 32, 32));
    p.drawEllipse(QRectF(6, 6, 20, 20));
}

void DrawRemoveBreakpoints(QPainter& p) {
    p.setPen(QPen(QColor(120, 0, 0), 1.5));
    p.setBrush(QColor(214, 32, 32));
    p.drawEllipse(QRectF(2, 2, 18, 18));
    p.drawEllipse(QRectF(8, 8, 18, 18));
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 12), QPointF(22, 22));
    p.drawLine(QPointF(22, 12), QPointF(12, 22));
}

// A memory chip: a body with pins on both long sides.
void DrawCodeMemory(QPainter& p) {
    p.setPen(QPen(QColor(60, 60, 60), 2, Qt::SolidLine, Qt::FlatCap));
    for (int y = 8; y <= 24; y += 5) {
        p.drawLine(QPointF(4, y), QPointF(9, y));
        p.drawLine(QPointF(23, y), QPointF(28, y));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(50, 50, 58));
    p.drawRoundedRect(QRectF(9, 4, 14, 24), 2, 2);
    p.setBrush(QColor(190, 190, 190));
    p.drawEllipse(QRectF(12, 7, 4, 4));
}

// The letter tile, the last resort: a coloured square with a short text.
struct Tile {
    const char* text;
    QColor colour;
};

struct IconRow {
    const char* themeName;  // a standard or theme icon name that says the command, or null
    Drawing drawing;        // our own picture where no theme icon fits, or null
    Tile tile;
};

const std::map<unsigned, IconRow>& IconRows() {
    static const QColor file(52, 101, 164), edit(92, 53, 102), build(78, 154, 6), debug(196, 160, 0), stop(204, 0, 0),
        view(117, 80, 123), otp(206, 92, 0);
    static const std::map<unsigned, IconRow> rows = {
        {res::ID_FILE_NEW, {"document-new", nullptr, {"N", file}}},
        {res::ID_FILE_OPEN, {"document-open", nullptr, {"O", file}}},
        {res::ID_FILE_SAVE, {"document-save", nullptr, {"S", file}}},
        {res::ID_EDIT_CUT, {"edit-cut", nullptr, {"X", edit}}},
        {res::ID_EDIT_COPY, {"edit-copy", nullptr, {"C", edit}}},
        {res::ID_EDIT_PASTE, {"edit-paste", nullptr, {"P", edit}}},
        {res::ID_FILE_PRINT, {"document-print", nullptr, {"Pr", file}}},
        {res::ID_APP_ABOUT, {"help-about", nullptr, {"?", file}}},
        {res::ID_BUILD_CONVERT_WEB, {"text-html", nullptr, {"WC", build}}},
        {res::ID_BUILD_COMPILE, {"run-build-file", nullptr, {"Cp", build}}},
        {res::ID_BUILD_BUILD, {"run-build", nullptr, {"B", build}}},
        {res::ID_BUILD_REBUILD_ALL, {"run-build-clean", nullptr, {"RB", build}}},
        {res::ID_BUILD_STOP, {"process-stop", nullptr, {"\u25A0", stop}}},
        {res::ID_DEBUG_GO_F5, {"debug-run", nullptr, {"\u25B6", build}}},
        {res::ID_DEBUG_RESET, {"system-reboot", nullptr, {"R", debug}}},
        {res::ID_DEBUG_STOP_DEBUGGING_BAR, {"media-playback-stop", nullptr, {"\u25A0", stop}}},
        {res::ID_DEBUG_RESET_GO, {"media-skip-backward", nullptr, {"R\u25B8", debug}}},
        {res::ID_DEBUG_STOP_RUNNING, {"media-playback-pause", nullptr, {"||", stop}}},
        {res::ID_DEBUG_STEP_INTO, {"debug-step-into", nullptr, {"\u2193", debug}}},
        {res::ID_DEBUG_STEP_OVER, {"debug-step-over", nullptr, {"\u21B7", debug}}},
        {res::ID_DEBUG_STEP_OUT, {"debug-step-out", nullptr, {"\u2191", debug}}},
        {res::ID_DEBUG_RUN_TO_CURSOR, {"debug-run-cursor", nullptr, {"\u2192|", debug}}},
        {res::ID_TOGGLE_BREAKPOINT, {nullptr, &DrawBreakpoint, {"\u25CF", stop}}},
        {res::ID_REMOVE_ALL_BREAKPOINTS, {nullptr, &DrawRemoveBreakpoints, {"\u25CB", stop}}},
        {res::ID_DEBUG_SHOW_NEXT_STATEMENT, {"go-jump", nullptr, {"\u21D2", debug}}},
        {res::ID_VIEW_WATCH, {"view-visible", nullptr, {"W", view}}},
        {res::ID_VIEW_CODE_MEMORY, {nullptr, &DrawCodeMemory, {"M", view}}},
        {res::ID_DEBUG_UPDATE_VALUES, {"view-refresh", nullptr, {"U", view}}},
        {res::ID_OTP_OPTIONS, {"configure", nullptr, {"Op", otp}}},
        {res::ID_OTP_BLANK_CHECK, {"edit-find", nullptr, {"Bl", otp}}},
        {res::ID_OTP_PROGRAM, {"tools-media-optical-burn", nullptr, {"Pg", otp}}},
        {res::ID_OTP_VERIFY, {"checkmark", nullptr, {"V", otp}}},
        {res::ID_OTP_EXAMINE, {"document-import", nullptr, {"E", otp}}},
        {res::ID_OTP_CANCEL, {"dialog-cancel", nullptr, {"X", stop}}},
    };
    return rows;
}

// hicolor is the base every theme falls back to last: named as the fallback
// (as a bare X session's platform theme names it) it adds nothing.
bool AddsNoFallback(const QString& name) { return name.isEmpty() || name == QLatin1String("hicolor"); }

void UseIconTheme() {
    // Without a desktop (offscreen, a bare window manager) Qt looks only in
    // its resources: the system's icon folders are added once, as a
    // desktop's platform theme would.
    static const bool added = [] {
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& dir :
             QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, "icons", QStandardPaths::LocateDirectory))
            if (!paths.contains(dir)) paths << dir;
        QIcon::setThemeSearchPaths(paths);
        return true;
    }();
    (void)added;
    // The desktop's theme keeps the first word; breeze answers for what it
    // lacks, as its fallback, which every theme reaches through hicolor. The
    // names are checked at every picture made: the platform may name them
    // after the first one.
    bool changed = false;
    if (QIcon::themeName().isEmpty()) {
        QIcon::setThemeName(kIconTheme);
        changed = true;
    }
    if (AddsNoFallback(QIcon::fallbackThemeName())) {
        QIcon::setFallbackThemeName(kIconTheme);
        changed = true;
    }
    // Setting the paths again forgets the themes read so far, which took their fallback when read.
    if (changed) QIcon::setThemeSearchPaths(QIcon::themeSearchPaths());
}

QPixmap Canvas() {
    QPixmap pm(kTileSize, kTileSize);
    pm.fill(Qt::transparent);
    return pm;
}

QIcon Drawn(Drawing drawing) {
    QPixmap pm = Canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    drawing(p);
    return QIcon(pm);
}

QIcon LetterTile(const Tile& tile) {
    QPixmap pm = Canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(tile.colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(QString::fromUtf8(tile.text).size() > 1 ? 14 : 20);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, kTileSize, kTileSize), Qt::AlignCenter, QString::fromUtf8(tile.text));
    return QIcon(pm);
}

QIcon ResolveCommandIcon(unsigned id);

// What a theme's picture depends on besides its name and size: the themes
// asked, the folders they are read from, each theme's index as last changed.
QString ThemeStamp() {
    UseIconTheme();
    const QString themes = QIcon::themeName() + '|' + QIcon::fallbackThemeName() + '|' + QIcon::themeSearchPaths().join('|');
    static QString lastThemes, lastStamp;
    if (themes == lastThemes) return lastStamp;
    QString stamp = themes;
    for (const QString& dir : QIcon::themeSearchPaths())
        for (const QString& theme : {QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("hicolor")}) {
            const QFileInfo index(dir + '/' + theme + QStringLiteral("/index.theme"));
            if (index.exists()) stamp += '|' + index.filePath() + '@' + QString::number(index.lastModified().toMSecsSinceEpoch());
        }
    lastThemes = themes;
    lastStamp = stamp;
    return stamp;
}

// A command's picture made the first time it is drawn or asked about (its
// toolbar button's first paint), not when its action is made, and kept
// between runs: the theme's index and pictures are read once the window can show
// them, and a picture that is never shown (a button in the toolbar's
// overflow, a menu) is never made. What it draws is the picture made then. A
// mode other than Normal (a disabled button) is made from the Normal picture
// of the same size, as the theme's own engine makes it, without reading the
// picture's file again.
class DeferredCommandIcon : public QIconEngine {
public:
    explicit DeferredCommandIcon(unsigned id) : id_(id) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal scale = painter->device()->devicePixelRatio();
        const QPixmap pm = scaledPixmap(rect.size() * scale, mode, state, scale);
        painter->drawPixmap(
            QStyle::alignedRect(painter->layoutDirection(), Qt::AlignCenter, pm.deviceIndependentSize().toSize(), rect), pm);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State state) override {
        return Resolved().actualSize(size, QIcon::Normal, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    // The size asked for is in device pixels, as the icon's own engine gets it.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        const QPixmap normal = Normal(size, state, scale);
        if (mode == QIcon::Normal || normal.isNull()) return normal;
        const Derived key{normal.cacheKey(), mode};
        auto it = derived_.find(key);
        if (it == derived_.end()) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            it = derived_.emplace(key, QApplication::style()->generatedIconPixmap(mode, normal, &option)).first;
        }
        return it->second;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State state) override {
        return Resolved().availableSizes(QIcon::Normal, state);
    }
    QString iconName() override { return Resolved().name(); }
    // Every command with a row has a picture: the letter tile when nothing else can be drawn.
    bool isNull() override { return false; }
    QIconEngine* clone() const override { return new DeferredCommandIcon(*this); }
    QString key() const override { return QStringLiteral("DeferredCommandIcon"); }

private:
    const QIcon& Resolved() {
        if (!resolved_) {
            icon_ = ResolveCommandIcon(id_);
            resolved_ = true;
        }
        return icon_;
    }

    // Reading a theme's scalable picture is the costly part of drawing a
    // toolbar: the picture drawn is kept between runs (picture_cache.h).
    QPixmap Normal(QSize size, QIcon::State state, qreal scale) {
        const Made key{size.width(), size.height(), state, scale};
        if (auto it = normal_.find(key); it != normal_.end()) return it->second;
        const QString kept = QStringLiteral("command|%1|%2x%3|%4|%5|").arg(id_).arg(size.width()).arg(size.height()).arg(state).arg(scale) + ThemeStamp();
        const QImage image = KeptPicture(kept, [&] {
            return Resolved().pixmap(scale > 0 ? size / scale : size, scale, QIcon::Normal, state).toImage();
        });
        return normal_.emplace(key, QPixmap::fromImage(image)).first->second;
    }

    using Made = std::tuple<int, int, int, qreal>;
    using Derived = std::pair<qint64, QIcon::Mode>;
    unsigned id_;
    bool resolved_ = false;
    QIcon icon_;
    std::map<Made, QPixmap> normal_;
    std::map<Derived, QPixmap> derived_;
};

}  // namespace

const char* CommandIconName(unsigned id) {
    auto it = IconRows().find(id);
    return it == IconRows().end() ? nullptr : it->second.themeName;
}

namespace {
QIcon ResolveCommandIcon(unsigned id) {
    auto it = IconRows().find(id);
    if (it == IconRows().end()) return {};
    const IconRow& row = it->second;
    if (row.themeName) {
        UseIconTheme();
        // A theme file that cannot be drawn (its SVG support missing) counts as no icon.
        QIcon themed = QIcon::fromTheme(QString::fromLatin1(row.themeName));
        if (!themed.isNull() && !themed.pixmap(kCheckSize, kCheckSize).isNull()) return themed;
    }
    if (row.drawing) return Drawn(row.drawing);
    return LetterTile(row.tile);
}
}  // namespace

QIcon CommandIcon(unsigned id) { return ResolveCommandIcon(id); }

QIcon CommandIconWhenDrawn(unsigned id) {
    if (IconRows().find(id) == IconRows().end()) return {};
    return QIcon(new DeferredCommandIcon(id));
}

QPixmap ConnectionPicture(bool connected) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(connected ? QColor(40, 170, 40) : QColor(190, 190, 190));
    p.drawEllipse(QRectF(2, 2, 12, 12));
    if (!connected) {
        p.setPen(QPen(QColor(200, 0, 0), 2));
        p.drawLine(5, 5, 11, 11);
        p.drawLine(11, 5, 5, 11);
    }
    return pm;
}

}  // namespace nwb::qt
