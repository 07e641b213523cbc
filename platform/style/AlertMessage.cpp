#include "platform/style/AlertMessage.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace velmor::style {

namespace {

// Where a longer message wraps: lines a reader takes in at a glance.
constexpr int wrapWidth = 420;

} // namespace

void setAlertMessage(QMessageBox& box, const QString& message) {
    box.setInformativeText(message);
    auto* label = box.findChild<QLabel*>(u"qt_msgbox_informativelabel"_s);
    if (!label)
        return;
    label->setTextFormat(Qt::PlainText);
    label->setText(message);
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : message.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // A pixel more for the label's own rounding of the text's width.
    label->setMinimumWidth(std::min(widest + 1, wrapWidth));
}

} // namespace velmor::style
