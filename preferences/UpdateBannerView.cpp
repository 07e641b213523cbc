/*
 * A strip announcing an available update, with "What's new?", "Skip" and "Download Update".
 * refresh() rebuilds its title and visibility whenever the update service reports a change. The
 * release-notes sheet is created on demand, tracked in sheet_, and cleared again when it finishes.
 */
#include "preferences/UpdateBannerView.h"

#include "platform/style/Buttons.h"
#include "platform/style/Colors.h"
#include "platform/style/Symbol.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/SymbolTextButton.h"
#include "platform/style/Text.h"
#include "preferences/AppUpdateService.h"
#include "preferences/ReleaseNotesSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

UpdateBannerView::UpdateBannerView(AppUpdateService& updateService, QWidget* parent)
    : QWidget(parent), updateService_(updateService) {
    using namespace style;
    // Fills the width but keeps its own height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(new SymbolLabel(u"arrow.down.circle.fill"_s, color::green(), 22, this), 0,
                   Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Left empty here; refresh() at the end of the constructor fills it.
    title_ = plainLabel({}, TextStyle::Headline, color::primary(), this);
    texts->addWidget(title_);
    whatsNew_ = new QPushButton(u"What's new?"_s, this);
    whatsNew_->setFont(textFont(TextStyle::Caption));
    whatsNew_->setAutoDefault(false);
    applyPlain(whatsNew_);
    setTextColor(whatsNew_, color::blue());
    // Toggles the sheet: a second click while it is open closes it.
    connect(whatsNew_, &QPushButton::clicked, this, [this] { setShowReleaseNotes(!showReleaseNotes()); });
    texts->addWidget(whatsNew_, 0, Qt::AlignLeft);
    row->addLayout(texts);
    row->addStretch(1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    skip_ = new QPushButton(u"Skip"_s, this);
    skip_->setFont(textFont(TextStyle::Subheadline));
    skip_->setAutoDefault(false);
    applyPlain(skip_);
    setTextColor(skip_, color::secondary());
    connect(skip_, &QPushButton::clicked, this, &UpdateBannerView::skip);
    actions->addWidget(skip_);
    download_ = new QPushButton(u"Download Update"_s, this);
    download_->setIcon(spacedSymbol(u"arrow.down.circle"_s, Qt::white));
    download_->setIconSize(spacedSymbolSize());
    download_->setFont(textFont(TextStyle::Subheadline, QFont::Medium));
    download_->setAutoDefault(false);
    applyProminent(download_);
    // Unlike the sheet's button, this opens the page and leaves the banner as it is.
    connect(download_, &QPushButton::clicked, this, [this] { updateService_.openDownloadPage(); });
    actions->addWidget(download_);
    row->addLayout(actions);

    // All three signals lead to the same full refresh, so the title, the "What's new?" link and
    // the visibility stay consistent.
    for (auto signal : {&AppUpdateService::updateAvailableChanged, &AppUpdateService::latestVersionChanged,
                        &AppUpdateService::releaseNotesChanged})
        connect(&updateService_, signal, this, &UpdateBannerView::refresh);
    // Sets the initial state, hiding the strip when no update is available.
    refresh();
}

QString UpdateBannerView::title() const {
    return title_->text();
}

void UpdateBannerView::refresh() {
    // A latest version of "2.1" gives "Update Available: v2.1"; with none known it reads "v
    // Unknown" without the space: "vUnknown".
    title_->setText(u"Update Available: v"_s + updateService_.latestVersion().value_or(u"Unknown"_s));
    const std::optional<QString>& notes = updateService_.releaseNotes();
    // Absent notes and empty notes both hide the link, so the sheet is never offered with nothing
    // to show.
    whatsNew_->setVisible(notes && !notes->isEmpty());
    // Hidden, the strip takes no height: the content follows the header's divider.
    setVisible(updateService_.updateAvailable());
}

// With no known latest version there is nothing to skip, and the click does nothing.
void UpdateBannerView::skip() {
    if (const std::optional<QString> version = updateService_.latestVersion())
        updateService_.skipVersion(*version);
}

void UpdateBannerView::setShowReleaseNotes(bool show) {
    // A request for the state already in effect is ignored, so repeated calls neither stack sheets
    // nor close twice.
    if (show == showReleaseNotes())
        return;
    if (!show) {
        // Closing emits finished, and its handler clears sheet_.
        sheet_->close();
        return;
    }
    // The sheet is parented to the banner, so it is destroyed with the banner if still open.
    // Missing notes become an empty text.
    sheet_ = new ReleaseNotesSheet(updateService_.latestVersion().value_or(u"Unknown"_s),
                                   updateService_.releaseNotes().value_or(QString()), updateService_, this);
    // Closed by any means, the sheet is gone and the flag is off again.
    connect(sheet_, &QDialog::finished, this, [this] {
        // The sheet is deleted later, not at once, because this runs from within its own finished
        // signal.
        if (sheet_)
            sheet_->deleteLater();
        sheet_ = nullptr;
    });
    // open() shows the window-modal sheet and returns at once.
    sheet_->open();
}

void UpdateBannerView::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), style::color::controlBackground());
    // A one-pixel edge along the bottom row: at height 48 it covers y = 47.
    painter.fillRect(QRect(0, height() - 1, width(), 1), style::color::stripEdge());
}

} // namespace velmor
