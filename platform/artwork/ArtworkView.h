#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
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

// A square artwork with rounded corners: the embedded image when it decodes, else the
// image loaded from an address, else a placeholder with the "music.note" symbol.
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

    // Shows the first that applies: the data as an image, the address, the placeholder.
    void setArtwork(const std::optional<QByteArray>& artworkData, const std::optional<QString>& artworkURL);

    // How strongly the placeholder's square is filled with the secondary colour (0.2 unless set).
    void setPlaceholderOpacity(qreal opacity);

    Shown shown() const;
    // The address being loaded or loaded, when one is.
    std::optional<QUrl> loadingURL() const { return url_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startLoading(const QUrl& url);
    void cancelLoading();
    void loadingFinished();

    int side_;
    qreal radius_;
    int symbolSize_;
    LoadingLook loadingLook_;
    qreal placeholderOpacity_ = 0.2;
    QNetworkAccessManager* network_;
    std::optional<QByteArray> data_;
    std::optional<QString> urlText_;
    bool configured_ = false;
    QImage image_;
    std::optional<QUrl> url_;
    QPointer<QNetworkReply> reply_;
};

} // namespace velmor
