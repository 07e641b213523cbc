#include "platform/style/PlainToolTip.h"

#include "platform/style/TextStart.h"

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
// One pass: each line is appended after the one before it.
QString wrapped(const QString& text) {
    const QFont font = QToolTip::font();
    const int width = QFontMetrics(font).averageCharWidth() * 80;
    QString lines;
    lines.reserve(text.size() + text.size() / 40);
    const QStringList paragraphs = text.split(u'\n');
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const QString& paragraph = paragraphs[p];
        if (p > 0)
            lines += u'\n';
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        qsizetype from = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (line.textStart() > from) {
                lines += QStringView(paragraph).mid(from, line.textStart() - from);
                lines += QChar::LineSeparator;
                from = line.textStart();
            }
        }
        layout.endLayout();
        lines += QStringView(paragraph).mid(from);
    }
    return lines;
}

} // namespace

QString plainToolTip(const QString& text) {
    const QString lines = wrapped(readableStart(text));
    // The tool tip asks the same question before it reads its text as rich text.
    if (!Qt::mightBeRichText(lines))
        return lines;
    return u"<p style='white-space:pre'>"_s + lines.toHtmlEscaped() + u"</p>"_s;
}

} // namespace velmor::style
