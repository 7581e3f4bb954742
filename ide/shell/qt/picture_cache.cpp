/*
 * Stores drawn pictures as files and reads them back. KeptPicture turns the key into a file name,
 * tries Read, and on a null image calls make and hands the result to Write. Read and Write share
 * one layout, a header of magic, width, height, format and scale followed by raw rows, so a change
 * to one needs the same change in the other.
 */
#include "ide/shell/qt/picture_cache.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace nwb::qt {
namespace {

constexpr quint32 kMagic = 0x4E565043;  // "NVPC"
constexpr qint32 kLargestSide = 4096;

QString Folder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/norvane/pictures/");
}

// The pixels as they were drawn, in their own format: no conversion that could change one.
QImage Read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QDataStream in(&file);
    quint32 magic = 0;
    qint32 width = 0, height = 0, format = 0;
    double scale = 0;
    in >> magic >> width >> height >> format >> scale;
    // The sizes are bounded before memory is taken for them, so a damaged header cannot ask for a
    // huge image; !(scale > 0) also refuses NaN.
    if (in.status() != QDataStream::Ok || magic != kMagic || width <= 0 || height <= 0 || width > kLargestSide ||
        height > kLargestSide || format <= QImage::Format_Invalid || format >= QImage::NImageFormats || !(scale > 0))
        return {};
    QImage image(width, height, static_cast<QImage::Format>(format));
    if (image.isNull() || image.colorCount() > 0) return {};
    const int line = static_cast<int>(image.bytesPerLine());
    for (int y = 0; y < height; ++y)
        if (in.readRawData(reinterpret_cast<char*>(image.scanLine(y)), line) != line) return {};
    image.setDevicePixelRatio(scale);
    return image;
}

void Write(const QString& path, const QImage& image) {
    // Indexed pictures would need their colour table: they are not kept.
    if (image.isNull() || image.colorCount() > 0 || !QDir().mkpath(Folder())) return;
    // Whole or not at all: another start may read it meanwhile.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    QDataStream out(&file);
    out << kMagic << qint32(image.width()) << qint32(image.height()) << qint32(image.format())
        << double(image.devicePixelRatio());
    // Rows go out with their padding to 4 bytes, as Read expects: 5 pixels of 3 bytes take 16, not
    // 15.
    for (int y = 0; y < image.height(); ++y)
        out.writeRawData(reinterpret_cast<const char*>(image.constScanLine(y)), static_cast<int>(image.bytesPerLine()));
    file.commit();
}

}  // namespace

// The hash gives a fixed-length name of hex digits, so the key may be long or hold slashes. A
// failed write is not reported; make then runs again next time.
QImage KeptPicture(const QString& key, const std::function<QImage()>& make) {
    const QString path =
        Folder() + QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
    if (QImage kept = Read(path); !kept.isNull()) return kept;
    QImage made = make();
    Write(path, made);
    return made;
}

}  // namespace nwb::qt
