#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace velmor {

// Artwork addresses come from guests: only the secure web scheme is loaded, never a
// local file or any other scheme.
bool isLoadableArtworkURL(const QUrl& url);

// Downloads larger than this are abandoned.
inline constexpr qint64 maxArtworkBytes = 5 * 1024 * 1024;

// Decodes image bytes (and nothing else) into an image scaled to cover `side` x `side`
// pixels; none when the bytes are no image or an implausibly large one.
std::optional<QImage> decodeArtwork(const QByteArray& bytes, int side);

// An embedded picture (a library file's cover) that is read and decoded only when it is
// drawn, so that a screen listing many files holds no picture it does not show.
struct EmbeddedPicture {
    QString key;                                     // equal keys: the same picture
    std::function<std::optional<QByteArray>()> read; // the encoded image, when it can be read
};

// A square artwork with rounded corners: the embedded image when it decodes, else the
// image loaded from an address, else a placeholder with the "music.note" symbol. Decoded
// embedded pictures are kept in a small cache shared by all views (the pixmap cache).
class ArtworkView : public QWidget {
    Q_OBJECT

public:
    // What stands in while an address loads or after it failed: the bare symbol (a
    // request's artwork) or the full placeholder (a file's artwork).
    enum class LoadingLook { bareSymbol, placeholder };
    enum class Shown { image, bareSymbol, placeholder };

    ArtworkView(int side, qreal radius, int symbolSize, LoadingLook loadingLook,
                QNetworkAccessManager* network, QWidget* parent = nullptr);
    ~ArtworkView() override;

    // Shows the first that applies: the picture as an image (read when first drawn), the
    // address, the placeholder.
    void setArtwork(const std::optional<EmbeddedPicture>& picture, const std::optional<QString>& artworkURL);

    // How strongly the placeholder's square is filled with the secondary colour (0.2 unless set).
    void setPlaceholderOpacity(qreal opacity);

    // What the view shows since it was last drawn.
    Shown shown() const;
    // The address being loaded or loaded, when one is.
    std::optional<QUrl> loadingURL() const { return url_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Reads and decodes the picture, or falls back to the address: on the first drawing.
    void resolve();
    void startLoadingAddress();
    void startLoading(const QUrl& url);
    void cancelLoading();
    void loadingFinished();

    int side_;
    qreal radius_;
    int symbolSize_;
    LoadingLook loadingLook_;
    qreal placeholderOpacity_ = 0.2;
    QNetworkAccessManager* network_;
    std::optional<EmbeddedPicture> picture_;
    std::optional<QString> urlText_;
    bool configured_ = false;
    bool resolved_ = false;
    QImage image_;
    std::optional<QUrl> url_;
    QPointer<QNetworkReply> reply_;
};

} // namespace velmor
