/*
 * Draws square, rounded artwork from an embedded picture or a web address, with a symbol
 * placeholder in the meantime. setArtwork records the inputs and resets all state, but an embedded
 * picture is only read on the first paint through resolve. resolve checks the shared pixmap cache,
 * then reads and decodes, and falls back to the address when either fails. Address loads pass size
 * checks while downloading and go through the same size-limited decoder. At most one reply is in
 * flight, and a new artwork or destruction aborts it.
 */
#include "platform/artwork/ArtworkView.h"

#include "platform/style/Colors.h"
#include "platform/style/Symbol.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// Larger images are refused before decoding: no cover needs more.
constexpr qint64 maxArtworkPixels = 6000LL * 6000LL;

} // namespace

bool isLoadableArtworkURL(const QUrl& url) {
    // Only https with a non-empty host passes; http, file and any other scheme are refused.
    return url.isValid() && url.scheme() == u"https"_s && !url.host().isEmpty();
}

std::optional<QImage> decodeArtwork(const QByteArray& bytes, int side) {
    if (bytes.isEmpty() || bytes.size() > maxArtworkBytes)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // size() reads the header, not the contents, so the pixel limit is checked before decoding:
    // 7000 × 6000 = 42 million exceeds 36 million and is refused.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() ||
        static_cast<qint64>(size.width()) * size.height() > maxArtworkPixels)
        return std::nullopt;
    // Scaled while decoding to what the frame needs (twice its side for sharp high-DPI
    // drawing), keeping the aspect ratio.
    const int target = side * 2;
    // Scales only when both sides exceed twice the frame: side 40 gives target 80, so a 1000 × 500
    // image decodes at 160 × 80, while a 1000 × 60 one keeps its full size.
    if (size.width() > target && size.height() > target)
        reader.setScaledSize(size.scaled(target, target, Qt::KeepAspectRatioByExpanding));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

ArtworkView::ArtworkView(int side, qreal radius, int symbolSize, LoadingLook loadingLook,
                         QNetworkAccessManager* network, QWidget* parent)
    : QWidget(parent), side_(side), radius_(radius), symbolSize_(symbolSize), loadingLook_(loadingLook),
      network_(network) {
    setFixedSize(side, side);
}

ArtworkView::~ArtworkView() {
    cancelLoading();
}

void ArtworkView::setArtwork(const std::optional<EmbeddedPicture>& picture,
                             const std::optional<QString>& artworkURL) {
    // Pictures compare by key alone, so a new read function with the same key counts as unchanged.
    // configured_ makes the very first call apply even when both inputs are empty.
    const bool samePicture =
        picture_.has_value() == picture.has_value() && (!picture || picture_->key == picture->key);
    if (configured_ && samePicture && urlText_ == artworkURL)
        return;
    configured_ = true;
    picture_ = picture;
    urlText_ = artworkURL;
    cancelLoading();
    image_ = QImage();
    url_.reset();
    resolved_ = false;
    // Without a picture the address loads at once; a picture is read when it is drawn.
    if (!picture_)
        resolve();
    update();
}

void ArtworkView::resolve() {
    if (resolved_)
        return;
    resolved_ = true;
    if (picture_) {
        // The side is part of the key because the cached image was scaled for that side; the same
        // cover at 40 and at 200 pixels makes two entries.
        const QString key = u"velmor-artwork:"_s + QString::number(side_) + u':' + picture_->key;
        QPixmap cached;
        if (QPixmapCache::find(key, &cached)) {
            image_ = cached.toImage();
            return;
        }
        // A missing read function, unreadable bytes or bytes that do not decode all fall through
        // to the address.
        if (const std::optional<QByteArray> bytes = picture_->read ? picture_->read() : std::nullopt) {
            if (auto image = decodeArtwork(*bytes, side_)) {
                image_ = std::move(*image);
                QPixmapCache::insert(key, QPixmap::fromImage(image_));
                return;
            }
        }
    }
    startLoadingAddress();
}

void ArtworkView::startLoadingAddress() {
    if (!urlText_)
        return;
    // StrictMode rejects malformed text; a valid URL without a scheme is ignored, and url_ stays
    // empty, so the view keeps its placeholder.
    const QUrl url(*urlText_, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty()) {
        url_ = url;
        startLoading(url);
    }
}

void ArtworkView::setPlaceholderOpacity(qreal opacity) {
    placeholderOpacity_ = opacity;
    update();
}

ArtworkView::Shown ArtworkView::shown() const {
    if (!image_.isNull())
        return Shown::image;
    // url_ stays set after a failed or refused load, so a request's artwork keeps the bare symbol.
    if (url_ && loadingLook_ == LoadingLook::bareSymbol)
        return Shown::bareSymbol;
    return Shown::placeholder;
}

void ArtworkView::startLoading(const QUrl& url) {
    // An address of another scheme stays on its loading placeholder, as a failed load does.
    if (!network_ || !isLoadableArtworkURL(url))
        return;
    QNetworkRequest request(url);
    // Never follow a redirect to a weaker scheme.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply* reply = network_->get(request);
    reply_ = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        // total is -1 while the length is unknown, so the received count alone still stops an
        // oversized stream.
        if (received > maxArtworkBytes || total > maxArtworkBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, &ArtworkView::loadingFinished);
}

void ArtworkView::cancelLoading() {
    if (QNetworkReply* reply = reply_.data()) {
        // reply_ is cleared and the reply disconnected before the abort, so the finished signal
        // that the abort raises never reaches loadingFinished.
        reply_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void ArtworkView::loadingFinished() {
    QNetworkReply* reply = reply_.data();
    if (!reply)
        return;
    reply_ = nullptr;
    reply->deleteLater();
    // The final address after redirects is checked again, and anything not on https is discarded.
    if (reply->error() != QNetworkReply::NoError || !isLoadableArtworkURL(reply->url()))
        return;
    if (auto image = decodeArtwork(reply->readAll(), side_)) {
        image_ = std::move(*image);
        update();
    }
}

void ArtworkView::paintEvent(QPaintEvent*) {
    resolve();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = rect();
    QPainterPath clip;
    clip.addRoundedRect(frame, radius_, radius_);
    const Shown what = shown();
    if (what == Shown::image) {
        painter.setClipPath(clip);
        // Fill the frame keeping the aspect ratio; the clip crops the overflow.
        const QSizeF scaled = QSizeF(image_.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
        QRectF target(QPointF(), scaled);
        target.moveCenter(frame.center());
        painter.drawImage(target, image_);
        return;
    }
    if (what == Shown::placeholder)
        painter.fillPath(clip,
                         style::color::withOpacity(style::color::secondary(),
                                                   placeholderOpacity_ * style::color::secondary().alphaF()));
    const QPixmap symbol =
        style::symbolPixmap(u"music.note"_s, style::color::secondary(), symbolSize_, devicePixelRatioF());
    // Dividing by the pixmap's pixel ratio gives its size in logical pixels, so the symbol is
    // centred the same on high-DPI screens.
    const QSizeF symbolSize = QSizeF(symbol.size()) / symbol.devicePixelRatio();
    QRectF target(QPointF(), symbolSize);
    target.moveCenter(frame.center());
    painter.drawPixmap(target.toRect(), symbol);
}

} // namespace velmor
