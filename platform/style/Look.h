#pragma once

class QApplication;
class QWidget;

namespace velmor::style {

// Sets the application-wide dark appearance explicitly (Fusion style, dark palette, system font),
// whatever the desktop's theme is.
void applyDarkAppearance(QApplication& app);

// Gives a widget tree the main window's accent colour (highlight, links, prominent buttons).
void applyTint(QWidget* widget);

} // namespace velmor::style
