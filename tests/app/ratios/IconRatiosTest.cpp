// Every kind of icon the program composes, drawn offscreen at the device pixel ratio the suite
// runs at (1, 1.5 and 2, by QT_SCALE_FACTOR): a symbol beside a button's text, on a push button
// and on a tool button, a symbol alone on a button, a symbol in a label, the busy button's
// spinner and the program's icon. Each takes the size and place it takes at ratio 1 (the
// symbols their own size there), in as many more device pixels as the ratio says.
#include "app/AppIcon.h"
#include "platform/style/BusyButton.h"
#include "platform/style/Buttons.h"
#include "platform/style/Look.h"
#include "platform/style/Symbol.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/SymbolTextButton.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

// Whether a pixel (its colour premultiplied by its alpha) is ink; `background` is the image's
// corner.
using Ink = std::function<bool(QRgb pixel, QRgb background)>;

// The symbols are drawn in a colour nothing else in these widgets has: its share of a pixel
// is how much more red than green or blue the pixel is, whatever lies under it.
const QColor symbolColor(255, 0, 0);

bool isSymbolColor(QRgb pixel, QRgb) {
    return qRed(pixel) - std::max(qGreen(pixel), qBlue(pixel)) >= 128;
}

// The spinner's turning arc, white over the button.
bool isBright(QRgb pixel, QRgb) {
    return std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}) >= 160;
}

bool isNotBackground(QRgb pixel, QRgb background) {
    return std::abs(qRed(pixel) - qRed(background)) + std::abs(qGreen(pixel) - qGreen(background)) +
               std::abs(qBlue(pixel) - qBlue(background)) >
           60;
}

// The box of the pixels that are ink, in the image's own pixels.
QRect inkBox(const QImage& drawn, const Ink& isInk) {
    const QImage image = drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb background = image.pixel(0, 0);
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isInk(image.pixel(x, y), background))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The widget as the screen shows it, at the screen's ratio.
QImage atScreenRatio(QWidget& widget) {
    return widget.grab().toImage();
}

// The widget as a screen of ratio 1 shows it.
QImage atRatioOne(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1.0);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

QPointF centre(const QRect& box) {
    return QRectF(box).center();
}

// A symbol's own ink at the ratio, in device pixels: what its icon is to show.
QSize symbolInk(const QString& symbol, qreal ratio) {
    return inkBox(style::symbolPixmap(symbol, symbolColor, 14, ratio).toImage(), isSymbolColor).size();
}

std::unique_ptr<QPushButton> spinningButton() {
    auto button = std::make_unique<style::BusyButton>(u"Load"_s);
    style::applyBordered(button.get());
    button->setBusy(true);
    return button;
}

} // namespace

TEST(IconRatios, EveryComposedIconTakesItsPlaceAtTheScreensRatio) {
    style::applyDarkAppearance(*qApp);
    const qreal ratio = qApp->devicePixelRatio();
    const struct {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        Ink isInk;
        // The ink it is to show, in device pixels; none: as many more pixels than at ratio 1 as
        // the ratio says.
        std::optional<QSize> ink;
    } cases[] = {
        {"a symbol beside a push button's text",
         [] {
             auto button = std::make_unique<QPushButton>(
                 style::spacedSymbol(u"square.and.arrow.up"_s, symbolColor), u"Export"_s);
             button->setIconSize(style::spacedSymbolSize());
             style::applyBordered(button.get());
             return button;
         },
         isSymbolColor, symbolInk(u"square.and.arrow.up"_s, ratio)},
        {"a symbol beside a tool button's text",
         [] {
             auto button = std::make_unique<QToolButton>();
             button->setText(u"Import Tracks"_s);
             button->setIcon(style::spacedSymbol(u"plus.circle"_s, symbolColor));
             button->setIconSize(style::spacedSymbolSize());
             button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
             style::applyBordered(button.get());
             return button;
         },
         isSymbolColor, symbolInk(u"plus.circle"_s, ratio)},
        {"a symbol alone on a button, smaller than the style's icon place",
         [] {
             auto button = std::make_unique<QPushButton>();
             button->setIcon(style::symbolIcon(u"trash"_s, symbolColor, 14, button->iconSize().width()));
             style::applyBordered(button.get());
             return button;
         },
         isSymbolColor, symbolInk(u"trash"_s, ratio)},
        {"a symbol in a label",
         [] { return std::make_unique<style::SymbolLabel>(u"music.note.list"_s, symbolColor, 14); },
         isSymbolColor, symbolInk(u"music.note.list"_s, ratio)},
        {"the busy button's spinner", spinningButton, isBright, std::nullopt},
        {"the program's icon",
         [] {
             auto label = std::make_unique<QLabel>();
             label->setFixedSize(60, 60);
             label->setPixmap(appIconImage(60, 12, label->devicePixelRatioF()));
             return label;
         },
         isNotBackground, QSize(60, 60) * ratio},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at ratio " + std::to_string(ratio));
        const std::unique_ptr<QWidget> widget = c.make();
        widget->show();
        const QRect atOne = inkBox(atRatioOne(*widget), c.isInk);
        const QRect atScreen = inkBox(atScreenRatio(*widget), c.isInk);
        ASSERT_FALSE(atOne.isEmpty());
        // Its own size: a pixel either way for the edges' smoothing, one more where the ratio is
        // no whole number (the ratio-2 drawing scaled) or the size is taken from ratio 1.
        const QSizeF ink = c.ink ? QSizeF(*c.ink) : QSizeF(atOne.size()) * ratio;
        const double slack = ratio == std::floor(ratio) && c.ink ? 1.0 : 2.0;
        EXPECT_NEAR(atScreen.width(), ink.width(), slack);
        EXPECT_NEAR(atScreen.height(), ink.height(), slack);
        // In its place: where a screen of ratio 1 has it, as many more pixels from the corner.
        EXPECT_NEAR(centre(atScreen).x(), centre(atOne).x() * ratio, slack + 0.5);
        EXPECT_NEAR(centre(atScreen).y(), centre(atOne).y() * ratio, slack + 0.5);
    }
}
