/*
 * Styles buttons through Qt style sheets. applyProminent fills the button with an accent and
 * derives the hover and pressed shades from it. applyBordered uses fixed translucent white, and
 * applyPlain removes the background and padding. Each sets a pointing-hand cursor and replaces the
 * button's whole style sheet, so when these are called in turn only the last one applies.
 */
#include "platform/style/Buttons.h"

#include <QAbstractButton>

using namespace Qt::StringLiterals;

namespace velmor::style {

namespace {

QString rgba(const QColor& c) {
    // Writes integer channels, alpha included; opaque red(255, 69, 58) gives rgba(255, 69, 58,
    // 255).
    return u"rgba(%1, %2, %3, %4)"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString padding(ControlSize size) {
    // Large controls get more padding, and in applyProminent a corner radius of 8px instead of
    // 6px.
    return size == ControlSize::Large ? u"8px 18px"_s : u"4px 12px"_s;
}

} // namespace

void applyProminent(QAbstractButton* button, const QColor& accent, ControlSize size) {
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        u"QAbstractButton { background-color: %1; color: white; border: none; border-radius: %3px; padding: "
        u"%2; }"
        "QAbstractButton:hover { background-color: %4; }"
        "QAbstractButton:pressed { background-color: %5; }"
        "QAbstractButton:disabled { background-color: rgba(255, 255, 255, 30); color: rgba(255, 255, 255, 90); }"_s
            .arg(rgba(accent), padding(size), size == ControlSize::Large ? u"8"_s : u"6"_s,
                 rgba(accent.lighter(115)), rgba(accent.darker(120))));
}

void applyBordered(QAbstractButton* button, ControlSize size) {
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        u"QAbstractButton { background-color: rgba(255, 255, 255, 28); color: rgba(255, 255, 255, 230);"
        " border: none; border-radius: 6px; padding: %1; }"
        "QAbstractButton:hover { background-color: rgba(255, 255, 255, 40); }"
        "QAbstractButton:pressed { background-color: rgba(255, 255, 255, 20); }"
        "QAbstractButton:disabled { color: rgba(255, 255, 255, 90); }"_s.arg(padding(size)));
}

void applyPlain(QAbstractButton* button) {
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(u"QAbstractButton { background: transparent; border: none; padding: 0px; }"_s);
}

} // namespace velmor::style
