/*
 * Builds Qt style sheet strings from the shared colours, one function per kind of widget, and
 * returns them for callers to set. setButtonTextColor appends to a button's existing sheet instead
 * of replacing it, and addSoftShadow installs a drop-shadow effect rather than a sheet. Colours
 * with transparency go through rgba() or HexArgb so that their alpha survives, while name() drops
 * it.
 */
#include "platform/style/StyleSheets.h"

#include "platform/style/Colors.h"

#include <QAbstractButton>
#include <QGraphicsDropShadowEffect>

using namespace Qt::StringLiterals;

namespace velmor::style {

namespace {

QString rgba(const QColor& c) {
    // Writes the alpha as an integer from 0 to 255, a range Qt style sheets accept inside rgba().
    return u"rgba(%1,%2,%3,%4)"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace

QString noMenuIndicatorSheet() {
    return u"QToolButton::menu-indicator { image: none; width: 0px; }"_s;
}

QString sidebarListSheet() {
    // HexArgb keeps the selection colour's alpha in the form #AARRGGBB.
    return u"QListWidget { background: transparent; outline: none; }"
           "QListWidget::item { border-radius: 6px; padding: 2px 6px; margin: 0px 8px; color: %1; }"
           "QListWidget::item:selected { background: %2; color: white; }"
           "QListWidget::item:hover:!selected { background: %3; }"_s.arg(
               rgba(color::primary()), color::sidebarSelection().name(QColor::HexArgb),
               rgba(color::listHover()));
}

QString accountButtonSheet() {
    // The menu-indicator rule is appended so the button shows no dropdown arrow and reserves no
    // width for one.
    return u"QToolButton { color: %1; background: %2; border: 2px solid %3; border-radius: 8px;"
           " padding: 8px 16px; }"_s.arg(rgba(color::primary()), rgba(color::accountButtonFill()),
                                         rgba(color::accountButtonStroke())) +
           noMenuIndicatorSheet();
}

QString offlineBadgeSheet(const QString& objectName) {
    // %3 appears twice, and both occurrences become the opaque orange, so the badge border and its
    // label text share one colour.
    return u"#%1 { background: %2; border: 2px solid %3; border-radius: 8px; } QLabel { color: %3; }"_s.arg(
        objectName, rgba(color::offlineBadgeFill()), color::orange().name());
}

QString progressBarSheet(const QColor& chunk) {
    return u"QProgressBar { background: %1; border: none; border-radius: 3px; }"
           "QProgressBar::chunk { background: %2; border-radius: 3px; }"_s.arg(rgba(color::progressTrack()),
                                                                               chunk.name());
}

QString pageSegmentSheet(bool first, bool last) {
    // Only the outer ends are rounded. For example, first=true and last=false give 6px left
    // corners and square right ones, and a lone segment (both true) is rounded on both sides.
    const QString left = first ? u"6px"_s : u"0px"_s;
    const QString right = last ? u"6px"_s : u"0px"_s;
    return u"QToolButton { background: rgba(255,255,255,20); color: rgba(255,255,255,217); border: none;"
           " padding: 5px 14px; border-top-left-radius: %1; border-bottom-left-radius: %1;"
           " border-top-right-radius: %2; border-bottom-right-radius: %2; }"
           "QToolButton:checked { background: rgba(255,255,255,64); }"
           "QToolButton:hover:!checked { background: rgba(255,255,255,32); }"_s.arg(left, right);
}

QString formatSegmentSheet() {
    return u"QPushButton { background-color: rgba(255, 255, 255, 20); color: rgba(255, 255, 255, 217);"
           " border: none; padding: 4px 10px; }"
           "QPushButton:checked { background-color: rgba(255, 255, 255, 70); color: white; }"_s;
}

void setButtonTextColor(QAbstractButton* button, const QColor& color, const QString& extra) {
    const QString declarations = extra.isEmpty() ? QString() : u' ' + extra;
    // Each call adds another rule, and the later rule wins. With extra = "font-weight: bold", the
    // result is "QAbstractButton { color: #rrggbb; font-weight: bold }".
    button->setStyleSheet(button->styleSheet() +
                          u"QAbstractButton { color: %1;%2 }"_s.arg(color.name(), declarations));
}

void addSoftShadow(QWidget* widget, qreal radius) {
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    // The blur is twice the given radius, and the zero offset spreads the shadow evenly on all
    // sides. The effect is a child of the widget.
    shadow->setBlurRadius(radius * 2);
    shadow->setOffset(0, 0);
    shadow->setColor(color::softShadow());
    widget->setGraphicsEffect(shadow);
}

} // namespace velmor::style
