#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace velmor::test {

// Where the README's pictures go: the folder VELMOR_SCREENSHOTS_DIR names; empty when the
// pictures are not asked for.
QString screenshotsDir();
// Saves the picture as a PNG file of that name there (the test fails when it cannot).
void saveScreenshot(const QImage& image, const QString& name);
// The widget as drawn once the pending events have run.
QImage grabWidget(QWidget* widget);
// A sheet over its window: the window dimmed behind it, the sheet hanging `top` pixels below
// the window's top edge.
QImage sheetOverWindow(QWidget* window, QWidget* sheet, int top = 40);

} // namespace velmor::test
