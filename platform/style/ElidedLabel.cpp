#include "platform/style/ElidedLabel.h"

#include "platform/style/EmojiText.h"
#include "platform/style/PathText.h"
#include "platform/style/PlainToolTip.h"
#include "platform/style/Text.h"
#include "platform/style/TextStart.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTextOption>
#include <QToolTip>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace velmor::style {

namespace {

// A text up to this long is laid out whole, as a plain label lays it out; a longer one only by a
// start of it that overfills the label: a guest's title can be a megabyte, and laying a text out
// costs in proportion to its length (a colour emoji about a tenth of a millisecond).
constexpr qsizetype wholeLayoutLength = 256;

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

bool ElidedLabel::isLong() const {
    // Shortened at its end only; a path is as long as the file system lets it be, laid out whole.
    return mode_ == Qt::ElideRight && text().size() > wholeLayoutLength;
}

QString ElidedLabel::drawnText() const {
    if (!isLong())
        return drawnEmoji(text());
    // A start of the text wider than the screen, so wider than the label can ever be: guessed
    // from the font's average width and doubled while it fits (or up to a bound, for a text of
    // marks that take no room). Shortened anyway, it ends in "…".
    const QFontMetrics metrics = fontMetrics();
    const int room = screen() ? screen()->geometry().width() : 7680;
    constexpr qsizetype mostMeasured = 8192;
    for (qsizetype length = room / std::max(1, metrics.averageCharWidth()) + 1;; length *= 2) {
        if (length >= text().size())
            return drawnEmoji(text());
        const QString start = drawnEmoji(textStart(text(), length));
        if (length >= mostMeasured || metrics.horizontalAdvance(start) > room)
            return start + u"…"_s;
    }
}

QString ElidedLabel::wholeText() const {
    const QString drawn = drawnEmoji(text());
    return isPath() ? pathText(drawn) : drawn;
}

QString ElidedLabel::shownText() const {
    const QFontMetrics metrics = fontMetrics();
    const int room = contentsRect().width();
    if (isPath())
        return elidedPathText(drawnEmoji(text()), metrics, room);
    const QString drawn = drawnText();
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
    return {0, isLong() ? sizeHint().height() : QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const {
    if (!isLong())
        return QLabel::sizeHint();
    // As the plain label measures its one line, over what it draws.
    const QRect line = fontMetrics().boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft, drawnText());
    const QMargins margins = contentsMargins();
    return {line.width() + margins.left() + margins.right() + 2 * margin(),
            line.height() + margins.top() + margins.bottom() + 2 * margin()};
}

bool ElidedLabel::event(QEvent* event) {
    // The whole text as tooltip while it is shortened (or always, when asked); a tooltip set by
    // the owner wins.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (wholeTextToolTipAlways_ || isElided())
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
