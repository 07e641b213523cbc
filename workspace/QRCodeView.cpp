/*
 * Builds the join screen as a fixed 500 by 550 column: title, hint, QR image, the code in a
 * monospaced font, and a Done button. The column stays centred in whatever space the widget gets.
 * The QR image comes from generateJoinQRCode and is drawn by a local widget that scales it without
 * smoothing.
 */
#include "workspace/QRCodeView.h"

#include "platform/style/Buttons.h"
#include "platform/style/Colors.h"
#include "platform/style/Text.h"
#include "workspace/JoinQRCode.h"

#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

constexpr QSize contentSize(500, 550);
constexpr int imageSide = 300;

// Draws an image stretched to its fixed size without smoothing, so the QR modules keep
// hard edges at any scale.
class SharpImage : public QWidget {
public:
    SharpImage(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
        setFixedSize(imageSide, imageSide);
        setObjectName(u"qrCodeImage"_s);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // With smoothing off the scaling is nearest-neighbour, so each module stays a solid square
        // instead of blurring at its edges.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Drawing into rect() stretches the image to the fixed 300 by 300 side, whatever its own
        // pixel size.
        painter.drawImage(rect(), image_);
    }

private:
    QImage image_;
};

} // namespace

QRCodeView::QRCodeView(QString code, QString joinPageBaseAddress, QWidget* parent)
    : QWidget(parent), code_(std::move(code)) {
    // The content keeps its fixed size and stays centred when the window is resized.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(this);
    content->setFixedSize(contentSize);
    // AlignCenter keeps the fixed-size content in the middle when the outer widget is larger.
    outer->addWidget(content, 0, Qt::AlignCenter);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(20);
    // Stretches above and below the items centre them vertically inside the 40-pixel margins.
    column->addStretch();

    column->addWidget(style::plainLabel(u"Event QR Code"_s, style::TextStyle::Title2, style::color::primary(),
                                        content, QFont::Bold),
                      0, Qt::AlignHCenter);
    column->addWidget(style::plainLabel(u"Guests can scan this to join"_s, style::TextStyle::Body,
                                        style::color::secondary(), content),
                      0, Qt::AlignHCenter);
    // When no image is produced the column goes without it; the code text still shows.
    if (auto image = generateQRCode(code_, joinPageBaseAddress)) {
        column->addWidget(new SharpImage(std::move(*image), content), 0, Qt::AlignHCenter);
    }
    auto* codeLabel =
        style::plainLabel(code_, style::monospaced(style::textFont(style::TextStyle::Title, QFont::Bold)),
                          style::color::primary(), content);
    codeLabel->setObjectName(u"qrCodeText"_s);
    column->addWidget(codeLabel, 0, Qt::AlignHCenter);

    doneButton_ = new QPushButton(u"Done"_s, content);
    style::applyBordered(doneButton_);
    doneButton_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Escape));
    // window() is the top-level widget. In the QR code window that is this view itself, which
    // deletes itself on close.
    connect(doneButton_, &QPushButton::clicked, this, [this] { window()->close(); });
    column->addWidget(doneButton_, 0, Qt::AlignHCenter);
    column->addStretch();
}

std::optional<QImage> QRCodeView::generateQRCode(const QString& code, const QString& joinPageBaseAddress) {
    return generateJoinQRCode(joinPageBaseAddress, code);
}

} // namespace velmor
