#include "platform/style/ElidedLabel.h"

#include "platform/style/EmojiText.h"
#include "platform/style/PathText.h"
#include "platform/style/PlainToolTip.h"
#include "platform/style/Text.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextOption>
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

bool ElidedLabel::isPath() const {
    return mode_ == Qt::ElideMiddle;
}

QString ElidedLabel::wholeText() const {
    const QString drawn = drawnEmoji(text());
    return isPath() ? pathText(drawn) : drawn;
}

QString ElidedLabel::shownText() const {
    const QFontMetrics metrics = fontMetrics();
    const int room = contentsRect().width();
    const QString drawn = drawnEmoji(text());
    if (isPath())
        return elidedPathText(drawn, metrics, room);
    QString shown = metrics.elidedText(drawn, mode_, room);
    // The cut is measured with the glyphs as the whole text shapes them; on its own the shortened
    // text can be wider (a joining letter before the "…", the "…" taken from another script's
    // font), so it is cut again until it really fits.
    for (int width = room; shown != drawn && !shown.isEmpty();) {
        const int over = metrics.horizontalAdvance(shown) - room;
        if (over <= 0)
            break;
        width -= over;
        shown = metrics.elidedText(drawn, mode_, width);
    }
    return shown;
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
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plainToolTip(wholeText()), this);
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
    // As Qt's plain label draws a text: in the text's own direction, whatever the label's, and
    // from the text's own start, so a right-to-left name reads from the right and, shortened,
    // ends in its "…" at the left. A path reads from the left, whatever its names.
    const Qt::LayoutDirection direction =
        !isPath() && text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    QTextOption option(QStyle::visualAlignment(direction, alignment()));
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(QRectF(contentsRect()), shownText(), option);
}

} // namespace velmor::style
