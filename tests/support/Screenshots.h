#pragma once

#include <QDir>
#include <QImage>
#include <QString>

class QWidget;

namespace velmor::test {

// Helpers of the picture program (scripts/screenshots.sh), which is no test: a step that did
// not come out as the pictures need it ends the program.

// Ends the program with the message when the step does not hold.
void require(bool holds, const char* what);
// Saves the picture as a PNG file of that name in the folder and prints the name.
void saveScreenshot(const QImage& image, const QDir& folder, const QString& name);
// The widget as drawn once the pending events have run.
QImage grabWidget(QWidget* widget);
// A sheet over its window: the window dimmed behind it, the sheet hanging `top` pixels below
// the window's top edge.
QImage sheetOverWindow(QWidget* window, QWidget* sheet, int top = 40);

} // namespace velmor::test
