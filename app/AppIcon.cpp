/*
 * Renders the bundled SVG application icon into a pixmap clipped to rounded corners, drawn at the
 * device's pixel density.
 */
#include "app/AppIcon.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

using namespace Qt::StringLiterals;

namespace velmor {

QPixmap appIconImage(int size, qreal cornerRadius, qreal devicePixelRatio) {
    const QString path = u":/velmor/AppIcon.svg"_s;
    // A missing resource gives a null pixmap, which callers check before using it.
    if (!QFile::exists(path)) {
        return {};
    }
    // Drawn in device pixels: size 60 at ratio 2 gives 120 × 120 with a corner radius of 24.
    // Setting the ratio afterwards makes the pixmap report 60 logical pixels.
    const int pixels = qRound(size * devicePixelRatio);
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    const qreal r = cornerRadius * devicePixelRatio;
    clip.addRoundedRect(QRectF(0, 0, pixels, pixels), r, r);
    painter.setClipPath(clip);
    QSvgRenderer renderer(path);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    painter.end();
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace velmor
