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

QIcon symbolIcon(const QString& name, const QColor& color, int size) {
    QIcon icon;
    icon.addPixmap(symbolPixmap(name, color, size, 1.0));
    icon.addPixmap(symbolPixmap(name, color, size, 2.0));
    return icon;
}

} // namespace velmor::style
