/*
 * Sets the whole application's dark look: the Fusion style, a fixed dark palette whose highlight
 * and links come from an accent colour, and the body text font. applyTint then lets a single
 * widget tree swap in the tint accent while keeping every other palette role. darkPalette is only
 * a builder: the palette takes effect once it is installed application-wide.
 */
#include "platform/style/Look.h"

#include "platform/style/Colors.h"
#include "platform/style/TextStyle.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

namespace velmor::style {

namespace {

QPalette darkPalette(const QColor& accent) {
    QPalette p;
    const QColor text(235, 235, 235);
    const QColor disabledText(255, 255, 255, 70);
    p.setColor(QPalette::Window, color::windowBackground());
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(24, 24, 26));
    p.setColor(QPalette::AlternateBase, QColor(44, 44, 46));
    p.setColor(QPalette::ToolTipBase, QColor(50, 50, 52));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, color::tertiary());
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(58, 58, 60));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, color::red());
    p.setColor(QPalette::Light, QColor(80, 80, 82));
    p.setColor(QPalette::Midlight, QColor(66, 66, 68));
    p.setColor(QPalette::Mid, QColor(48, 48, 50));
    p.setColor(QPalette::Dark, QColor(20, 20, 22));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent.lighter(130));
    p.setColor(QPalette::LinkVisited, accent.lighter(110));
    // These disabled colours are set after the all-group colours above, because the two-argument
    // setColor writes every colour group and would overwrite them if it came later.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabledText);
    }
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(70, 70, 72));
    return p;
}

} // namespace

void applyDarkAppearance(QApplication& app) {
    // If the Fusion style cannot be created, the current platform style stays and only the palette
    // and font change.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    QApplication::setPalette(darkPalette(color::blue()));
    QApplication::setFont(textFont(TextStyle::Body));
    Q_UNUSED(app);
}

void applyTint(QWidget* widget) {
    QPalette p = widget->palette();
    const QColor accent = color::tint();
    // Only Highlight and Link change; Link uses the same lighter(130) shade that darkPalette gives
    // the blue accent, and LinkVisited keeps its earlier colour.
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::Link, accent.lighter(130));
    widget->setPalette(p);
}

} // namespace velmor::style
