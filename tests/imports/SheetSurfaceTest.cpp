// An import sheet over the event it opens on covers it: drawn by itself, as a picture of the
// screen composes it (the sheet's own painting over whatever lies below), no pixel of what is
// below stays in its area, under its buttons included, and its edge stands apart from the
// window's background.
#include "imports/AddTracksFromAppleMusicSheet.h"
#include "imports/AddTracksFromM3U8Sheet.h"
#include "platform/style/Colors.h"
#include "platform/style/Look.h"
#include "tests/imports/fixtures/SheetFixture.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

TEST(SheetSurface, CoversWhatIsBelowAndShowsItsEdge) {
    style::applyDarkAppearance(*qApp);
    SheetFixture f;
    const struct {
        const char* name;
        std::function<std::unique_ptr<PlaylistImportSheet>()> make;
    } sheets[] = {
        {"Apple Music",
         [&] { return std::make_unique<AddTracksFromAppleMusicSheet>(f.stack.event, f.services()); }},
        {"M3U8", [&] { return std::make_unique<AddTracksFromM3U8Sheet>(f.stack.event, f.services()); }},
    };
    for (const auto& s : sheets) {
        SCOPED_TRACE(s.name);
        std::unique_ptr<PlaylistImportSheet> sheet = s.make();
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        QImage picture(sheet->size(), QImage::Format_ARGB32);
        const QColor below(255, 0, 255); // the event's rows, as far as this picture goes
        picture.fill(below);
        sheet->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        int showingThrough = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                showingThrough += picture.pixelColor(x, y) == below;
        }
        EXPECT_EQ(showingThrough, 0);
        for (const QPoint edge :
             {QPoint(0, picture.height() / 2), QPoint(picture.width() / 2, picture.height() - 1)})
            EXPECT_NE(picture.pixelColor(edge), style::color::windowBackground())
                << edge.x() << "," << edge.y();
    }
}
