#include "tests/support/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace velmor::test {

QString screenshotsDir() {
    return qEnvironmentVariable("VELMOR_SCREENSHOTS_DIR");
}

void saveScreenshot(const QImage& image, const QString& name) {
    EXPECT_TRUE(image.save(QDir(screenshotsDir()).filePath(name), "PNG")) << name.toStdString();
}

QImage grabWidget(QWidget* widget) {
    QApplication::processEvents();
    return widget->grab().toImage();
}

QImage sheetOverWindow(QWidget* window, QWidget* sheet, int top) {
    QImage base = grabWidget(window);
    const QImage front = grabWidget(sheet);
    QPainter p(&base);
    p.fillRect(base.rect(), QColor(0, 0, 0, 110));
    const QPoint at((base.width() - front.width()) / 2, top);
    p.fillRect(QRect(at + QPoint(-1, -1), front.size() + QSize(2, 2)), QColor(255, 255, 255, 40));
    p.drawImage(at, front);
    return base;
}

} // namespace velmor::test
