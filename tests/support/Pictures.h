#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace velmor::test {

// Pictures for the README, taken only when asked: VELMOR_SCREENSHOTS_DIR names the folder
// (empty: no pictures are wanted).
QString screenshotsDir();
// The widget as drawn now, after pending events.
QImage grabPicture(QWidget* widget);
// Saves the picture under the name in the pictures folder; fails the test when it cannot.
void savePicture(const QImage& image, const QString& name);
// A sheet over its window: the window dimmed behind it, the sheet hanging from the top.
QImage sheetOverWindow(QWidget* window, QWidget* sheet);

} // namespace velmor::test
