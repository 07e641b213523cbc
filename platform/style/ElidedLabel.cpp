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
// The longest start of a long text measured to find one wide enough (a text of marks that take
// no room is never wide).
constexpr qsizetype mostMeasured = 8192;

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

bool ElidedLabel::Measured::operator==(const Measured& other) const {
    // The same text is most often the very string kept here: its characters are not compared
    // then (a megabyte of them). Kept here, that string cannot change or give its place to another.
    const bool sameText = (text.constData() == other.text.constData() && text.size() == other.text.size()) ||
                          text == other.text;
    return sameText && width == other.width && dpi == other.dpi && pixelRatio == other.pixelRatio &&
           font == other.font;
}

ElidedLabel::Measured ElidedLabel::measured(int width) const {
    return {text(), font(), logicalDpiY(), devicePixelRatioF(), width};
}

const ElidedLabel::Line& ElidedLabel::line() const {
    const Measured now = measured(contentsRect().width());
    if (!(line_.measured == now))
        line_ = lineFor(now);
    return line_;
}

ElidedLabel::Line ElidedLabel::lineFor(Measured key) const {
    const QFontMetrics metrics = fontMetrics();
    const int room = key.width;
    Line line{std::move(key)};
    if (isPath()) {
        const QString drawn = drawnEmoji(text());
        line.laidOut = pathText(drawn);
        line.shown = elidedPathText(drawn, metrics, room);
        line.isElided = line.shown != line.laidOut;
        return line;
    }
    QString shown;
    bool isStart = false;
    if (!isLong()) {
        line.laidOut = drawnEmoji(text());
        shown = metrics.elidedText(line.laidOut, mode_, room);
    } else {
        // A start of the text that overfills the label, so that shortening it cuts where
        // shortening the whole text would: guessed from the font's average width with room to
        // spare and doubled while it fits (or up to a bound, for a text of marks that take no
        // room). Laid out, it ends in "…" anyway.
        const qsizetype guess =
            3 * qsizetype(std::max(0, room)) / (2 * std::max(1, metrics.averageCharWidth()));
        for (qsizetype length = guess + 1;; length *= 2) {
            isStart = length < text().size();
            line.laidOut = isStart ? drawnEmoji(textStart(text(), length)) + u"…"_s : drawnEmoji(text());
            shown = metrics.elidedText(line.laidOut, mode_, room);
            if (!isStart || shown != line.laidOut || length >= mostMeasured)
                break;
        }
    }
    // The cut is measured with the glyphs as the whole text shapes them; on its own the shortened
    // text can be wider (a joining letter before the "…", the "…" taken from another script's
    // font), so it is cut again until it really fits.
    for (int width = room; shown != line.laidOut && !shown.isEmpty();) {
        const int over = metrics.horizontalAdvance(shown) - room;
        if (over <= 0)
            break;
        width -= over;
        shown = metrics.elidedText(line.laidOut, mode_, width);
    }
    line.shown = std::move(shown);
    line.isElided = isStart || line.shown != line.laidOut;
    line.isRightToLeft = line.laidOut.isRightToLeft();
    return line;
}

QString ElidedLabel::wholeText() const {
    const QString drawn = drawnEmoji(text());
    return isPath() ? pathText(drawn) : drawn;
}

QString ElidedLabel::shownText() const {
    return line().shown;
}

bool ElidedLabel::isElided() const {
    return line().isElided;
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, isLong() ? sizeHint().height() : QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const {
    return isLong() ? longSizeHint() : QLabel::sizeHint();
}

QSize ElidedLabel::longSizeHint() const {
    // A label that takes the width its row gives it has no use for its text's width; one that
    // asks for it asks for more than the screen when its text is wider.
    const bool widthCounts = sizePolicy().horizontalPolicy() != QSizePolicy::Ignored;
    const int room = screen() ? screen()->geometry().width() : 7680;
    const Measured now = measured(widthCounts ? room : -1);
    if (longHint_.measured == now)
        return longHint_.size;
    const QFontMetrics metrics = fontMetrics();
    // As the plain label measures its one line, over a start of the text as long as one that
    // is laid out whole: the line is as high as the fonts of the glyphs it can show draw it.
    QString sample = drawnEmoji(textStart(text(), wholeLayoutLength));
    if (widthCounts) {
        // A start wider than the screen, so wider than the label can ever be, when the text is.
        for (qsizetype length = room / std::max(1, metrics.averageCharWidth()) + 1;; length *= 2) {
            sample = drawnEmoji(textStart(text(), length));
            if (length >= text().size() || length >= mostMeasured || metrics.horizontalAdvance(sample) > room)
                break;
        }
    }
    const QRect line = metrics.boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft, sample);
    const QMargins margins = contentsMargins();
    longHint_ = {now, QSize(line.width() + margins.left() + margins.right() + 2 * margin(),
                            line.height() + margins.top() + margins.bottom() + 2 * margin())};
    return longHint_.size;
}

QString ElidedLabel::toolTipText() const {
    if (isPath())
        return wholeText();
    // The tool tip reads a start of the text only; of a longer text it takes as much as that
    // start needs (drawnEmoji leaves out at most every other character), so the rest of it is
    // never read.
    return drawnEmoji(text().left(2 * (readableLength + 64)));
}

bool ElidedLabel::event(QEvent* event) {
    // The whole text as tooltip while it is shortened (or always, when asked); a tooltip set by
    // the owner wins.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (wholeTextToolTipAlways_ || isElided())
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plainToolTip(toolTipText()),
                               this);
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
    const Line& drawn = line();
    const Qt::LayoutDirection direction = drawn.isRightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
    QTextOption option(QStyle::visualAlignment(direction, alignment()));
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(QRectF(contentsRect()), drawn.shown, option);
}

} // namespace velmor::style
