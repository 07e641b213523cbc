#include "platform/qr/QRCodeImage.h"

#include "tests/support/ZbarDecode.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using velmor::qr::CorrectionLevel;
using velmor::qr::makeQRCodeImage;

namespace {

// Modules per side of a symbol of the given version.
int modulesOfVersion(int version) {
    return 4 * version + 17;
}

} // namespace

// The bytes come back from a reader exactly, non-ASCII UTF-8 and NUL bytes included.
TEST(QRCodeImage, ReaderDecodesTheExactBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QList<QByteArray> messages = {
        "https://join.example.com/j/K7P2XQ",
        u"https://jöin.example.com/j/ÄÖÜ€✓🎵"_s.toUtf8(),
        QByteArray("a\0b", 3),
    };
    for (const QByteArray& message : messages) {
        const auto image = makeQRCodeImage(message, CorrectionLevel::H, 4);
        ASSERT_TRUE(image.has_value()) << message.toStdString();
        EXPECT_EQ(velmor::test::decodeWithZbar(*image, dir.path()), message);
    }
}

// Level H picks the larger symbol a lower level would not need; the quiet zone is four
// modules; every module is drawn as a square of the given pixel count.
TEST(QRCodeImage, LevelQuietZoneAndScale) {
    // 33 bytes: version 3 holds them at level L (53) and M (42), level H needs version 4 (34).
    const QByteArray message = "https://join.example.com/j/K7P2XQ";
    ASSERT_EQ(message.size(), 33);
    const auto high = makeQRCodeImage(message, CorrectionLevel::H, 10);
    const auto low = makeQRCodeImage(message, CorrectionLevel::L, 1);
    ASSERT_TRUE(high && low);
    EXPECT_EQ(high->width(), (modulesOfVersion(4) + 8) * 10);
    EXPECT_EQ(high->height(), high->width());
    EXPECT_EQ(low->width(), modulesOfVersion(3) + 8);

    // The quiet zone is white all round, and the finder pattern's dark corner starts right after it.
    for (int i = 0; i < high->width(); ++i) {
        for (int band = 0; band < 40; band += 13) {
            ASSERT_EQ(qGray(high->pixel(i, band)), 255);
            ASSERT_EQ(qGray(high->pixel(band, i)), 255);
            ASSERT_EQ(qGray(high->pixel(i, high->height() - 1 - band)), 255);
            ASSERT_EQ(qGray(high->pixel(high->width() - 1 - band, i)), 255);
        }
    }
    EXPECT_EQ(qGray(high->pixel(40, 40)), 0);
    // Each module of the large image is a 10 x 10 block of the one-pixel image's module.
    const auto highOnePixel = makeQRCodeImage(message, CorrectionLevel::H, 1);
    ASSERT_TRUE(highOnePixel);
    EXPECT_EQ(highOnePixel->scaled(high->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation), *high);
}

// A message too long for the largest symbol, or an empty one, yields no image.
TEST(QRCodeImage, NoImageForWhatCannotBeEncoded) {
    EXPECT_FALSE(makeQRCodeImage(QByteArray(1300, 'x'), CorrectionLevel::H, 1).has_value());
    EXPECT_FALSE(makeQRCodeImage(QByteArray(), CorrectionLevel::H, 1).has_value());
    EXPECT_TRUE(makeQRCodeImage(QByteArray(1273, 'x'), CorrectionLevel::H, 1).has_value());
}
