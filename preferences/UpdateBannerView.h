#pragma once

#include "preferences/ReleaseNotesSheet.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace velmor {

class AppUpdateService;

// The strip that offers a newer release: drawn only while the update service has one,
// taking no space otherwise. Names the version, opens the release notes, skips that
// version or opens the download page.
class UpdateBannerView : public QWidget {
    Q_OBJECT
public:
    explicit UpdateBannerView(AppUpdateService& updateService, QWidget* parent = nullptr);

    bool showReleaseNotes() const { return sheet_ != nullptr; }
    void setShowReleaseNotes(bool show);

    QString title() const;
    QPushButton* whatsNewButton() const { return whatsNew_; }
    QPushButton* skipButton() const { return skip_; }
    QPushButton* downloadButton() const { return download_; }
    ReleaseNotesSheet* releaseNotesSheet() const { return sheet_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void skip();

    AppUpdateService& updateService_;
    QLabel* title_;
    QPushButton* whatsNew_;
    QPushButton* skip_;
    QPushButton* download_;
    QPointer<ReleaseNotesSheet> sheet_;
};

} // namespace velmor
