/*
 * Renders a widget into a paint device whose engine draws nothing and records each run of text
 * with its on-device box, direction and baseline. The device reports the widget's size and
 * resolution so that fonts lay out as on screen. drawnPathParts then orders those runs by line and
 * from the left, splits them at slashes and maps each visible piece back to the one path part that
 * contains it.
 */
#include "tests/support/DrawnText.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QStringList>
#include <QTextItem>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace velmor::test {

namespace {

// A paint engine that draws nothing and keeps the runs of text it is given.
class TextRecorder final : public QPaintEngine {
public:
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& changed) override {
        // Only the transform is kept, because text positions come in the painter's local
        // coordinates and are mapped through it.
        if (changed.state() & QPaintEngine::DirtyTransform)
            transform_ = changed.transform();
    }
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        // The box spans the item's advance width, from its ascent above the baseline point to its
        // descent below it.
        const QRectF advance(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        texts.append({item.text(), transform_.mapRect(advance),
                      item.renderFlags().testFlag(QTextItem::RightToLeft), transform_.map(at).y()});
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawPoints(const QPointF*, int) override {}

    QList<DrawnText> texts;

private:
    QTransform transform_;
};

// A device of the widget's size and resolution, so that its fonts measure as on screen.
class RecordingDevice final : public QPaintDevice {
public:
    explicit RecordingDevice(const QWidget* widget) : widget_(widget) {}
    // The recorder is mutable because paintEngine() is const yet must return a writable engine
    // that collects the runs.
    QPaintEngine* paintEngine() const override { return &recorder; }

    mutable TextRecorder recorder;

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return widget_->width();
        case PdmHeight:
            return widget_->height();
        case PdmWidthMM:
            return widget_->widthMM();
        case PdmHeightMM:
            return widget_->heightMM();
        case PdmNumColors:
            return widget_->colorCount();
        case PdmDepth:
            return widget_->depth();
        case PdmDpiX:
            return widget_->logicalDpiX();
        case PdmDpiY:
            return widget_->logicalDpiY();
        case PdmPhysicalDpiX:
            return widget_->physicalDpiX();
        case PdmPhysicalDpiY:
            return widget_->physicalDpiY();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    const QWidget* widget_;
};

} // namespace

QList<DrawnText> drawnTexts(QWidget* widget) {
    RecordingDevice device(widget);
    // An empty region renders the whole widget, and with DrawChildren alone no window background
    // is drawn.
    widget->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    return device.recorder.texts;
}

QList<qsizetype> drawnPathParts(QWidget* widget, const QString& path) {
    const QStringList parts = path.split(u'/');
    QList<DrawnText> runs = drawnTexts(widget);
    // Line by line, each from the left.
    std::sort(runs.begin(), runs.end(), [](const DrawnText& a, const DrawnText& b) {
        // Baselines are rounded so that runs whose baselines differ by a fraction of a pixel count
        // as one line.
        const qreal aLine = std::round(a.baseline), bLine = std::round(b.baseline);
        return aLine != bLine ? aLine < bLine : a.area.left() < b.area.left();
    });
    QList<qsizetype> order;
    for (const DrawnText& run : runs) {
        QString text;
        for (const QChar c : run.text) {
            // What the eye does not see: the marks of direction and the joiners.
            if (c.category() != QChar::Other_Format)
                text += c;
        }
        QStringList pieces = text.split(u'/');
        if (run.rightToLeft)
            std::reverse(pieces.begin(), pieces.end());
        for (QString piece : pieces) {
            // An ellipsis is dropped so that a shortened piece such as "Se…" still matches "Sets".
            piece = piece.remove(u'…').trimmed();
            if (piece.isEmpty())
                continue;
            // holder stays -1 if no part contains the piece and becomes -2 if more than one does,
            // and both cases are dropped. For "Music/Sets/Crates", the piece "Se" gives 1, while
            // "s", found in all three parts, gives -2.
            qsizetype holder = -1;
            for (qsizetype i = 0; i < parts.size(); ++i) {
                if (parts.at(i).contains(piece))
                    holder = holder < 0 ? i : -2;
            }
            if (holder >= 0)
                order.append(holder);
        }
    }
    return order;
}

} // namespace velmor::test
