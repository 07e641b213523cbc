#include "app/EventCardName.h"

#include "platform/style/Colors.h"
#include "platform/style/EmojiText.h"
#include "platform/style/PlainToolTip.h"
#include "platform/style/Text.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

namespace velmor {

namespace {

// Where each line of the text starts when it is wrapped at the width.
QList<int> lineStarts(const QString& text, const QFont& font, int width, QTextOption::WrapMode wrap) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(wrap);
    layout.setTextOption(option);
    QList<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts.append(line.textStart());
    }
    layout.endLayout();
    return starts;
}

QString withoutTrailingSpace(QString line) {
    while (!line.isEmpty() && line.back().isSpace())
        line.chop(1);
    return line;
}

} // namespace

EventCardName::EventCardName(const QString& name, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(name);
    setFont(style::textFont(style::TextStyle::Title3, QFont::Bold));
    style::setTextColor(this, style::color::primary());
    // The label's own word wrap gives the card its height: as many lines as wrapping at word
    // boundaries gives, so a name whose words fit its lines looks as it always did.
    setWordWrap(true);
}

QStringList EventCardName::shownLines() const {
    return lines().shown;
}

bool EventCardName::isElided() const {
    return lines().elided;
}

EventCardName::Lines EventCardName::lines() const {
    QString name = style::drawnEmoji(text());
    name.replace(QLatin1Char('\n'), QChar::LineSeparator); // a line break stays one, as the label has it
    const int width = contentsRect().width();
    const qsizetype room = lineStarts(name, font(), width, QTextOption::WordWrap).size();
    const QList<int> starts = lineStarts(name, font(), width, QTextOption::WrapAtWordBoundaryOrAnywhere);
    Lines lines;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        if (i + 1 == room && starts.size() > room) {
            // The last line there is room for takes the rest of the name, shortened to it.
            const QString rest = withoutTrailingSpace(name.mid(starts[i]));
            const QString shown = fontMetrics().elidedText(rest, Qt::ElideRight, width);
            lines.shown.append(shown);
            lines.elided = shown != rest;
            break;
        }
        const int end = i + 1 < starts.size() ? starts[i + 1] : int(name.size());
        lines.shown.append(withoutTrailingSpace(name.mid(starts[i], end - starts[i])));
    }
    return lines;
}

bool EventCardName::event(QEvent* event) {
    // The whole name as tool tip only while it is shortened, as the other cut labels have it.
    if (event->type() == QEvent::ToolTip) {
        if (isElided())
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), style::plainToolTip(text()),
                               this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void EventCardName::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    // Every line in the name's own direction, whatever the card's: a right-to-left name's
    // lines start at the right, as the sidebar draws it.
    const Qt::LayoutDirection direction = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    QTextOption option(QStyle::visualAlignment(direction, alignment()));
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(QRectF(contentsRect()), shownLines().join(QChar::LineSeparator), option);
}

} // namespace velmor
