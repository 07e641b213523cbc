#include "platform/style/Symbol.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

using namespace Qt::StringLiterals;

namespace velmor::style {

QString symbolResource(const QString& name) {
    const QString path = u":/velmor/symbols/"_s + name + u".svg"_s;
    return QFile::exists(path) ? path : QString();
}

QPixmap symbolPixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio) {
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    const QString path = symbolResource(name);
    if (path.isEmpty()) {
        pixmap.setDevicePixelRatio(devicePixelRatio);
        return pixmap;
    }
    QSvgRenderer renderer(path);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    // The icons are drawn in one ink; recolour every drawn pixel, keeping its coverage.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    painter.end();
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

namespace {

QPixmap symbolOnCanvasPixmap(const QString& name, const QColor& color, int size, QSize canvas, QPoint at,
                             qreal ratio) {
    QPixmap drawn(canvas * ratio);
    // The canvas takes the ratio before anything is painted on it, so that the symbol's own
    // ratio lays it out at `size` device-independent pixels.
    drawn.setDevicePixelRatio(ratio);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.drawPixmap(at, symbolPixmap(name, color, size, ratio));
    painter.end();
    return drawn;
}

} // namespace

QIcon symbolIcon(const QString& name, const QColor& color, int size, int place) {
    QIcon icon;
    icon.addPixmap(symbolPixmap(name, color, size, 1.0));
    if (place > size) {
        // Where Qt puts a smaller pixmap in its place: a whole number of pixels in. At ratio 1 Qt
        // draws the symbol as it is; only the ratio-2 form needs the place's canvas.
        const int inset = (place - size) / 2;
        icon.addPixmap(
            symbolOnCanvasPixmap(name, color, size, QSize(place, place), QPoint(inset, inset), 2.0));
    } else {
        icon.addPixmap(symbolPixmap(name, color, size, 2.0));
    }
    return icon;
}

QIcon symbolOnCanvas(const QString& name, const QColor& color, int size, QSize canvas, QPoint at) {
    QIcon icon;
    for (qreal ratio : {1.0, 2.0})
        icon.addPixmap(symbolOnCanvasPixmap(name, color, size, canvas, at, ratio));
    return icon;
}

} // namespace velmor::style
