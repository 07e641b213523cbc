#include "app/EventCardName.h"

#include "platform/style/Colors.h"
#include "platform/style/Text.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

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
    QString name = text();
    name.replace(QLatin1Char('\n'), QChar::LineSeparator); // a line break stays one, as the label has it
    const int width = contentsRect().width();
    const qsizetype room = lineStarts(name, font(), width, QTextOption::WordWrap).size();
    const QList<int> starts = lineStarts(name, font(), width, QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        if (i + 1 == room && starts.size() > room) {
            // The last line there is room for takes the rest of the name, shortened to it.
            lines.append(
                fontMetrics().elidedText(withoutTrailingSpace(name.mid(starts[i])), Qt::ElideRight, width));
            break;
        }
        const int end = i + 1 < starts.size() ? starts[i + 1] : int(name.size());
        lines.append(withoutTrailingSpace(name.mid(starts[i], end - starts[i])));
    }
    return lines;
}

void EventCardName::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(contentsRect(), int(QStyle::visualAlignment(layoutDirection(), alignment())),
                     shownLines().join(QLatin1Char('\n')));
}

} // namespace velmor
