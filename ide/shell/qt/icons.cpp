#include "ide/shell/qt/icons.h"

#include <QPainter>
#include <map>

namespace nwb::qt {
namespace {

struct Glyph {
    const char* text;
    QColor colour;
};

const std::map<unsigned, Glyph>& Glyphs() {
    static const QColor file(52, 101, 164), edit(92, 53, 102), build(78, 154, 6), debug(196, 160, 0),
        stop(204, 0, 0), view(117, 80, 123), otp(206, 92, 0);
    static const std::map<unsigned, Glyph> glyphs = {
        {57600, {"N", file}},     {57601, {"O", file}},     {57603, {"S", file}},     {57635, {"X", edit}},
        {57634, {"C", edit}},     {57637, {"P", edit}},     {57607, {"Pr", file}},    {57664, {"?", file}},
        {32792, {"Cp", build}},   {32793, {"B", build}},    {32794, {"RB", build}},   {32894, {"\u25A0", stop}},
        {32840, {"\u25B6", build}}, {32864, {"R", debug}},  {32868, {"\u25A0", stop}}, {32976, {"R\u25B8", debug}},
        {32841, {"||", stop}},    {32842, {"\u2193", debug}}, {32855, {"\u21B7", debug}}, {32856, {"\u2191", debug}},
        {32857, {"\u2192|", debug}}, {32859, {"\u25CF", stop}}, {32752, {"\u25CB", stop}}, {33050, {"\u21D2", debug}},
        {32809, {"W", view}},     {32811, {"M", view}},     {32933, {"U", view}},     {32938, {"Op", otp}},
        {32939, {"Bl", otp}},     {32941, {"Pg", otp}},     {32942, {"V", otp}},      {32943, {"E", otp}},
        {32957, {"X", stop}},     {33055, {"WC", build}},
    };
    return glyphs;
}

}  // namespace

QIcon CommandIcon(unsigned id) {
    auto it = Glyphs().find(id);
    if (it == Glyphs().end()) return {};
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(it->second.colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(QString::fromUtf8(it->second.text).size() > 1 ? 14 : 20);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QString::fromUtf8(it->second.text));
    return QIcon(pm);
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
