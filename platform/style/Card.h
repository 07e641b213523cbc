#pragma once

#include <QColor>
#include <QFrame>

namespace velmor::style {

// A rounded panel: filled, optionally outlined, optionally highlighted (hover tint).
class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr);

    void setCornerRadius(qreal radius);
    void setFill(const QColor& fill);
    void setStroke(const QColor& stroke, qreal width);
    void setHighlight(const QColor& highlight); // drawn over the fill while highlighted
    void setHighlighted(bool on);
    bool isHighlighted() const { return highlighted_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_ = 12;
    QColor fill_ = Qt::transparent;
    QColor stroke_ = Qt::transparent;
    qreal strokeWidth_ = 0;
    QColor highlight_ = Qt::transparent;
    bool highlighted_ = false;
};

} // namespace velmor::style
