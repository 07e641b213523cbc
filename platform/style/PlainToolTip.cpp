#include "platform/style/PlainToolTip.h"

#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace velmor::style {

QString plainToolTip(const QString& text) {
    // The tool tip asks the same question before it reads its text as rich text.
    if (!Qt::mightBeRichText(text))
        return text;
    return u"<p style='white-space:pre'>"_s + text.toHtmlEscaped() + u"</p>"_s;
}

} // namespace velmor::style
