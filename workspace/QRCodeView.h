#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>

class QPushButton;

namespace velmor {

// The join code as a scannable QR code, with a title, a hint for guests, the code itself
// and a Done button, laid out at a fixed 500 x 550.
class QRCodeView : public QWidget {
    Q_OBJECT

public:
    QRCodeView(QString code, QString joinPageBaseAddress, QWidget* parent = nullptr);

    const QString& code() const { return code_; }

    // The QR code of the join link for `code`; none when the encoder produces nothing.
    static std::optional<QImage> generateQRCode(const QString& code, const QString& joinPageBaseAddress);

    // The Done button (Ctrl+Escape); it closes the window the view is in.
    QPushButton* doneButton() const { return doneButton_; }

private:
    QString code_;
    QPushButton* doneButton_ = nullptr;
};

} // namespace velmor
