/*
 * Helpers for the picture program. They grab widgets, compose a sheet over a dimmed window and
 * save PNG files, and end the process at any failed step.
 */
#include "tests/support/Screenshots.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace velmor::test {

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "screenshots: %s\n", what);
        std::exit(1);
    }
}

void saveScreenshot(const QImage& image, const QDir& folder, const QString& name) {
    require(!image.isNull() && image.save(folder.filePath(name), "PNG"), "a picture was not saved");
    // The name is flushed at once, so whatever reads the output sees each picture as soon as it is
    // saved.
    std::printf("%s\n", qPrintable(name));
    std::fflush(stdout);
}

QImage grabWidget(QWidget* widget) {
    QApplication::processEvents();
    return widget->grab().toImage();
}

QImage sheetOverWindow(QWidget* window, QWidget* sheet, int top) {
    QImage base = grabWidget(window);
    const QImage front = grabWidget(sheet);
    QPainter p(&base);
    // Alpha 110 of 255 darkens the whole window. A faint white frame, one pixel wider on each
    // side, then outlines the horizontally centred sheet.
    p.fillRect(base.rect(), QColor(0, 0, 0, 110));
    const QPoint at((base.width() - front.width()) / 2, top);
    p.fillRect(QRect(at + QPoint(-1, -1), front.size() + QSize(2, 2)), QColor(255, 255, 255, 40));
    p.drawImage(at, front);
    return base;
}

} // namespace velmor::test
