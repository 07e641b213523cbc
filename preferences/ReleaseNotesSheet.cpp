/*
 * A fixed-size, window-modal dialog showing an offered version's release notes as plain text. The
 * close button rejects it; "Download Update" asks the update service to open the download page,
 * then accepts. Both end the dialog through QDialog's finished signal.
 */
#include "preferences/ReleaseNotesSheet.h"

#include "platform/style/Buttons.h"
#include "platform/style/Colors.h"
#include "platform/style/Symbol.h"
#include "platform/style/SymbolTextButton.h"
#include "platform/style/Text.h"
#include "preferences/AppUpdateService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// A band on the control background: the sheet's header and footer.
class Band : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills the whole band, so header and footer sit on the control background while the notes
    // area between keeps the default one.
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), style::color::controlBackground());
    }
};

} // namespace

ReleaseNotesSheet::ReleaseNotesSheet(const QString& version, const QString& notes,
                                     AppUpdateService& updateService, QWidget* parent)
    : QDialog(parent) {
    using namespace style;
    // The window title and the header both read "What's New in v" plus the version, e.g. "What's
    // New in v2.3".
    setWindowTitle(u"What's New in v"_s + version);
    setWindowModality(Qt::WindowModal);
    // Fixed, so long notes scroll inside instead of growing the sheet.
    setFixedSize(500, 400);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new Band(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 16, 16, 16);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    title_ =
        plainLabel(u"What's New in v"_s + version, TextStyle::Title2, color::primary(), header, QFont::Bold);
    titles->addWidget(title_);
    titles->addWidget(plainLabel(u"Velmor DJ Host"_s, TextStyle::Subheadline, color::secondary(), header));
    headerRow->addLayout(titles);
    headerRow->addStretch(1);
    close_ = new QPushButton(header);
    close_->setIcon(symbolIcon(u"xmark.circle.fill"_s, color::secondary(), 22));
    close_->setIconSize(QSize(22, 22));
    close_->setToolTip(u"Close"_s);
    // Not auto-default, so keyboard focus on the close button does not make Enter close the sheet.
    close_->setAutoDefault(false);
    applyPlain(close_);
    // Rejecting ends the dialog and emits finished with the rejected result.
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    headerRow->addWidget(close_, 0, Qt::AlignTop);
    column->addWidget(header);
    column->addWidget(divider(Qt::Horizontal, this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which lets the word-wrapped notes break lines
    // instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The vertical bar is always shown, so the layout does not shift between short and long notes.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(16, 16, 16, 16);
    contentColumn->setSpacing(16);
    // Release notes come from the version document: never read as markup.
    notes_ = plainLabel(notes, TextStyle::Body, color::primary(), content);
    notes_->setWordWrap(true);
    notes_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The notes can be selected and copied but not edited.
    notes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    contentColumn->addWidget(notes_);
    // The stretch keeps short notes at the top rather than spread over the area.
    contentColumn->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    column->addWidget(divider(Qt::Horizontal, this));

    auto* footer = new Band(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 16, 16, 16);
    footerRow->addStretch(1);
    download_ = new QPushButton(u"Download Update"_s, footer);
    download_->setIcon(spacedSymbol(u"arrow.down.circle.fill"_s, Qt::white));
    download_->setIconSize(spacedSymbolSize());
    download_->setFont(textFont(TextStyle::Headline));
    download_->setAutoDefault(false);
    applyProminent(download_, color::tint(), ControlSize::Large);
    // The service is captured by reference and must outlive the sheet. Accepting after opening the
    // page closes the sheet with a positive result.
    connect(download_, &QPushButton::clicked, this, [this, &updateService] {
        updateService.openDownloadPage();
        accept();
    });
    footerRow->addWidget(download_);
    footerRow->addStretch(1);
    column->addWidget(footer);
}

// The header label's text, identical to the window title.
QString ReleaseNotesSheet::title() const {
    return title_->text();
}

} // namespace velmor
