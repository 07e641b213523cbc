/*
 * Creates a QR code view as its own top-level window, centred on the primary screen and brought to
 * the front.
 */
#include "workspace/QRCodeWindow.h"

#include "workspace/QRCodeView.h"

#include <QGuiApplication>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace velmor {

QWidget* openQRCodeWindow(const QString& code, const QString& joinPageBaseAddress) {
    auto* window = new QRCodeView(code, joinPageBaseAddress);
    // With this attribute the window is deleted when it closes, so the returned pointer must not
    // be used after that.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window->setWindowTitle(u"Event QR Code"_s);
    window->resize(500, 550);
    // With no primary screen the window keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace velmor
