#include "platform/style/ElidedLabel.h"

#include "platform/style/Text.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace velmor::style {

namespace {

class ElidedToolTips final : public QObject {
public:
    explicit ElidedToolTips(QWidget* area) : QObject(area), area_(area) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != area_ || event->type() != QEvent::ToolTip)
            return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        for (ElidedLabel* label : area_->findChildren<ElidedLabel*>()) {
            const QPoint at = label->mapFrom(area_, help->pos());
            if (label->isVisible() && label->rect().contains(at)) {
                QHelpEvent forwarded(QEvent::ToolTip, at, help->globalPos());
                QCoreApplication::sendEvent(label, &forwarded);
                return true;
            }
        }
        return false;
    }

private:
    QWidget* area_;
};

} // namespace

ElidedLabel* elidedLabel(const QString& text, TextStyle style, const QColor& color, QWidget* parent,
                         std::optional<QFont::Weight> weight, Qt::TextElideMode mode) {
    auto* label = new ElidedLabel(mode, parent);
    label->setText(text);
    label->setFont(textFont(style, weight));
    setTextColor(label, color);
    return label;
}

void forwardElidedToolTips(QWidget* area) {
    area->installEventFilter(new ElidedToolTips(area));
}

ElidedLabel::ElidedLabel(QWidget* parent) : ElidedLabel(Qt::ElideRight, parent) {}

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode_(mode) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), mode_, contentsRect().width());
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const {
    return QLabel::sizeHint();
}

bool ElidedLabel::event(QEvent* event) {
    // The whole text as tooltip only while it is shortened; a tooltip set by the owner wins.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (isElided())
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(contentsRect(), int(QStyle::visualAlignment(layoutDirection(), alignment())),
                     shownText());
}

} // namespace velmor::style
