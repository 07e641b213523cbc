#include "platform/style/PlainToolTip.h"

#include <QFontMetrics>
#include <QStringList>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace velmor::style {

namespace {

// A plain tool tip is one line as wide as its text, cut at the screen's edge; the lines are
// broken here instead, with line separators, so that each paragraph keeps its one direction.
QString wrapped(const QString& text) {
    const QFont font = QToolTip::font();
    const int width = QFontMetrics(font).averageCharWidth() * 80;
    QStringList paragraphs = text.split(u'\n');
    for (QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QList<int> starts;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (line.textStart() > 0)
                starts.append(line.textStart());
        }
        layout.endLayout();
        for (qsizetype i = starts.size() - 1; i >= 0; --i)
            paragraph.insert(starts[i], QChar::LineSeparator);
    }
    return paragraphs.join(u'\n');
}

} // namespace

QString plainToolTip(const QString& text) {
    const QString lines = wrapped(text);
    // The tool tip asks the same question before it reads its text as rich text.
    if (!Qt::mightBeRichText(lines))
        return lines;
    return u"<p style='white-space:pre'>"_s + lines.toHtmlEscaped() + u"</p>"_s;
}

} // namespace velmor::style
