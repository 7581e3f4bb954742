#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <cstdlib>
#include <string>

#include "common/scratch_folder.h"
#include "ide/shell/qt/picture_cache.h"

namespace {

// A picture with soft edges: premultiplied pixels that a lossy round trip would change.
QImage Soft(QColor colour, qreal scale) {
    QImage image(QSize(20, 20) * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(1.5, 1.5, 16.3 * scale, 15.7 * scale));
    p.end();
    image.setDevicePixelRatio(scale);
    return image;
}

class PictureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_CACHE_HOME");
        previous_ = old ? old : "";
        ::setenv("XDG_CACHE_HOME", scratch_.path().c_str(), 1);
    }
    void TearDown() override { ::setenv("XDG_CACHE_HOME", previous_.c_str(), 1); }
    QDir Folder() const { return QDir(QString::fromStdString((scratch_.path() / "norvane" / "pictures").string())); }

    ScratchFolder scratch_{"nwb-pictures-"};
    std::string previous_;
};

// Made once, then read back pixel for pixel (scale too) without being made
// again; another key is another picture.
TEST_F(PictureCacheTest, AKeptPictureComesBackWholeWithoutBeingMadeAgain) {
    for (qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const QString key = QStringLiteral("soft|%1").arg(scale);
        int made = 0;
        const QImage first = nwb::qt::KeptPicture(key, [&] { ++made; return Soft(Qt::red, scale); });
        const QImage again = nwb::qt::KeptPicture(key, [&] { ++made; return Soft(Qt::blue, scale); });
        EXPECT_EQ(made, 1);
        EXPECT_EQ(again, first);
        EXPECT_EQ(again.format(), first.format());
        EXPECT_EQ(again.devicePixelRatio(), scale);
        const QImage other = nwb::qt::KeptPicture(key + "|other", [&] { ++made; return Soft(Qt::blue, scale); });
        EXPECT_EQ(made, 2);
        EXPECT_EQ(other, Soft(Qt::blue, scale));
    }
}

// A kept file that is cut short or is not one of ours is made again (and kept
// anew); a folder that cannot be written only keeps nothing.
TEST_F(PictureCacheTest, ABrokenOrUnwritableKeepIsMadeAgain) {
    nwb::qt::KeptPicture("cut", [] { return Soft(Qt::green, 1.0); });
    const QStringList files = Folder().entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString path = Folder().filePath(files.front());
    for (const QByteArray& damage : {QByteArray("NVPC"), QByteArray(64, 'x')}) {
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray whole = file.readAll();
            file.close();
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(damage == "NVPC" ? whole.left(whole.size() / 2) : damage);
        }
        int made = 0;
        const QImage image = nwb::qt::KeptPicture("cut", [&] { ++made; return Soft(Qt::green, 1.0); });
        EXPECT_EQ(made, 1);
        EXPECT_EQ(image, Soft(Qt::green, 1.0));
    }
    // The cache folder's place is taken by a file: nothing is kept, the picture is still made.
    const QString norvane = QString::fromStdString((scratch_.path() / "norvane").string());
    ASSERT_TRUE(QDir(norvane).removeRecursively());
    QFile blocker(norvane);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    int made = 0;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(nwb::qt::KeptPicture("blocked", [&] { ++made; return Soft(Qt::red, 1.0); }), Soft(Qt::red, 1.0));
    EXPECT_EQ(made, 2);
}

}  // namespace
