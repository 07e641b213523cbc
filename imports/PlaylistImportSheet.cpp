#include "imports/PlaylistImportSheet.h"

#include "imports/NewEventFormView.h"
#include "imports/NewEventImportViewModel.h"
#include "imports/PlaylistImportViewModel.h"
#include "platform/artwork/ArtworkView.h"
#include "platform/style/BusyButton.h"
#include "platform/style/Buttons.h"
#include "platform/style/Card.h"
#include "platform/style/Colors.h"
#include "platform/style/ElidedLabel.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/Text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

constexpr int cardArtworkSide = 56;
constexpr int sheetWidth = 700;
// A sheet grows when its content needs it; one that creates an event has room for its
// form from the start.
constexpr int addTracksHeight = 500;
constexpr int newEventHeight = 730;

} // namespace

PlaylistImportSheet::PlaylistImportSheet(PlaylistImportViewModel* model, const Look& look,
                                         QNetworkAccessManager* artworkNetwork, QWidget* parent)
    : QDialog(parent), model_(model), newEvent_(qobject_cast<NewEventImportViewModel*>(model)) {
    using namespace style;
    model_->setParent(this);
    setWindowTitle(look.title);
    if (newEvent_) {
        setFixedSize(sheetWidth, newEventHeight);
    } else {
        setFixedWidth(sheetWidth);
        resize(sheetWidth, addTracksHeight);
    }
    setWindowModality(Qt::WindowModal);

    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(24, 24, 24, 24);
    column_->setSpacing(24);

    // The header.
    auto* header = new QVBoxLayout;
    header->setContentsMargins(0, 8, 0, 0);
    header->setSpacing(8);
    header->addWidget(new SymbolLabel(look.symbol, look.symbolColor, 48, this), 0, Qt::AlignHCenter);
    title_ = plainLabel(look.title, TextStyle::Title, color::primary(), this, QFont::Bold);
    title_->setObjectName(u"sheetTitle"_s);
    header->addWidget(title_, 0, Qt::AlignHCenter);
    // The subtitle may name the event and the card names the playlist: one line each.
    subtitle_ = elidedLabel(look.subtitle, TextStyle::Subheadline, color::secondary(), this);
    subtitle_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    subtitle_->setObjectName(u"sheetSubtitle"_s);
    header->addWidget(subtitle_, 0, Qt::AlignHCenter);
    column_->addLayout(header);
    column_->addWidget(divider(Qt::Horizontal, this));
    sourceIndex_ = column_->count();

    // What shows while a playlist is loaded, below its own divider: the card, and a new
    // event's form.
    cardSection_ = new QWidget(this);
    auto* loaded = new QVBoxLayout(cardSection_);
    loaded->setContentsMargins(0, 0, 0, 0);
    loaded->setSpacing(newEvent_ ? 16 : 12);
    loaded->addWidget(divider(Qt::Horizontal, cardSection_));
    buildCard(look, artworkNetwork, loaded);
    if (newEvent_) {
        form_ = new NewEventFormView(*newEvent_, cardSection_);
        loaded->addWidget(form_);
    }
    column_->addWidget(cardSection_);

    // The error row.
    errorRow_ = new Card(this);
    errorRow_->setObjectName(u"errorRow"_s);
    errorRow_->setFill(color::withOpacity(color::red(), 0.1));
    errorRow_->setCornerRadius(8);
    auto* errorLine = new QHBoxLayout(errorRow_);
    errorLine->setContentsMargins(12, 10, 12, 10);
    errorLine->setSpacing(8);
    errorLine->addWidget(new SymbolLabel(u"exclamationmark.triangle"_s, color::red(), 14, errorRow_), 0,
                         Qt::AlignTop);
    errorText_ = plainLabel(QString(), TextStyle::Subheadline, color::red(), errorRow_);
    errorText_->setObjectName(u"errorText"_s);
    errorText_->setWordWrap(true);
    errorLine->addWidget(errorText_, 1);
    column_->addWidget(errorRow_);

    column_->addStretch(1);

    // The buttons.
    auto* buttons = new QHBoxLayout;
    cancel_ = new QPushButton(this);
    cancel_->setObjectName(u"cancelButton"_s);
    cancel_->setAutoDefault(false);
    applyBordered(cancel_);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    import_ = new BusyButton(model_->importButtonText(), this);
    import_->setObjectName(u"importButton"_s);
    applyProminent(import_);
    buttons->addWidget(import_);
    column_->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, model_, &PlaylistImportViewModel::cancelImport);
    connect(import_, &QPushButton::clicked, model_, &PlaylistImportViewModel::startImport);
    connect(model_, &PlaylistImportViewModel::dismissRequested, this, &QDialog::accept);
    for (auto changed :
         {&PlaylistImportViewModel::playlistDataChanged, &PlaylistImportViewModel::isImportingChanged,
          &PlaylistImportViewModel::importProgressChanged, &PlaylistImportViewModel::errorMessageChanged,
          &PlaylistImportViewModel::isLoadingChanged, &PlaylistImportViewModel::readinessChanged,
          &PlaylistImportViewModel::lostTracksChanged}) {
        connect(model_, changed, this, &PlaylistImportSheet::refresh);
    }

    // The window the sheet opens over: its closing closes the sheet.
    if (parent && parent->window()) {
        hostWindow_ = parent->window();
        hostWindow_->installEventFilter(this);
    }
    refresh();
}

PlaylistImportSheet::~PlaylistImportSheet() {
    if (hostWindow_)
        hostWindow_->removeEventFilter(this);
    model_->close();
}

void PlaylistImportSheet::buildCard(const Look& look, QNetworkAccessManager* artworkNetwork,
                                    QVBoxLayout* section) {
    using namespace style;
    card_ = new Card(cardSection_);
    card_->setObjectName(u"loadedCard"_s);
    card_->setCornerRadius(8);
    // A new event's card is centred; a card of tracks to add leads, its artwork beside it.
    const Qt::Alignment alignment = newEvent_ ? Qt::AlignHCenter : Qt::AlignLeft;
    auto* cardRow = new QHBoxLayout(card_);
    cardRow->setContentsMargins(12, 12, 12, 12);
    auto* cardText = new QVBoxLayout;
    cardText->setSpacing(8);
    auto* loadedRow = new QHBoxLayout;
    loadedRow->setSpacing(6);
    if (newEvent_)
        loadedRow->addStretch(1);
    loadedSymbol_ = look.cardSymbol;
    cardSymbol_ = new SymbolLabel(look.cardSymbol, color::green(), 14, card_);
    loadedRow->addWidget(cardSymbol_);
    cardStatus_ = plainLabel(QString(), TextStyle::Subheadline, color::green(), card_);
    cardStatus_->setObjectName(u"cardStatus"_s);
    loadedRow->addWidget(cardStatus_);
    loadedRow->addStretch(1);
    cardText->addLayout(loadedRow);
    auto* facts = new QVBoxLayout;
    facts->setSpacing(4);
    cardName_ = elidedLabel(QString(), TextStyle::Headline, color::primary(), card_);
    cardName_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    cardName_->setObjectName(u"cardName"_s);
    facts->addWidget(cardName_, 0, alignment);
    cardCount_ = plainLabel(QString(), TextStyle::Subheadline, color::secondary(), card_);
    cardCount_->setObjectName(u"cardCount"_s);
    facts->addWidget(cardCount_, 0, alignment);
    cardText->addLayout(facts);
    cardRow->addLayout(cardText, 1);
    if (!newEvent_) {
        artwork_ = new ArtworkView(cardArtworkSide, 6, 20, ArtworkView::LoadingLook::placeholder,
                                   artworkNetwork, card_);
        cardRow->addWidget(artwork_, 0, Qt::AlignVCenter);
    }
    section->addWidget(card_);
}

QVBoxLayout* PlaylistImportSheet::addSourceSection(const QString& label) {
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(style::plainLabel(label, style::TextStyle::Headline, style::color::primary(), section));
    column_->insertWidget(sourceIndex_, section);
    return column;
}

void PlaylistImportSheet::refresh() {
    using namespace style;
    const PlaylistImportViewModel& m = *model_;
    const auto& playlist = m.playlistData();
    cardSection_->setVisible(playlist.has_value());
    if (playlist) {
        // A playlist read in part must not pass for a whole one: the DJ would import a part
        // of it believing it all there.
        const std::optional<QString> part = playlist->loadedInPartText();
        const QColor tone = part ? color::orange() : color::green();
        card_->setFill(color::withOpacity(tone, 0.1));
        cardSymbol_->setSymbol(part ? u"exclamationmark.triangle"_s : loadedSymbol_, tone);
        cardStatus_->setText(part.value_or(u"Playlist loaded successfully"_s));
        setTextColor(cardStatus_, tone);
        cardName_->setText(u"Playlist: "_s + playlist->playlistName);
        cardCount_->setText(QString::number(playlist->trackCount) +
                            (newEvent_ ? u" songs"_s : u" songs will be added"_s));
        if (artwork_) {
            const std::optional<QString> artworkURL = playlist->artworkURL();
            artwork_->setVisible(artworkURL.has_value());
            if (artworkURL)
                artwork_->setArtwork(std::nullopt, artworkURL);
        }
    }
    errorRow_->setVisible(m.errorMessage().has_value());
    errorText_->setText(m.errorMessage().value_or(QString()));

    cancel_->setText(m.cancelButtonText());
    import_->setEnabled(m.canImport());
    // Idle, the button says what it does: import, or retry the tracks a run lost.
    if (!m.isImporting())
        import_->setLabel(m.importButtonText());
    import_->setBusy(m.isImporting(), m.importButtonText());
    fitHeight();
}

void PlaylistImportSheet::fitHeight() {
    // 500 high (730 with a new event's form), unless what it shows needs more (the card, a
    // new event's form and the error row together): then taller, never with its sections
    // squeezed or drawn over one another. A wrapped error text needs the height of its lines.
    column_->activate();
    const int content = column_->hasHeightForWidth() ? column_->totalHeightForWidth(sheetWidth)
                                                     : column_->minimumSize().height();
    const int needed = std::max(newEvent_ ? newEventHeight : addTracksHeight, content);
    if (height() == needed)
        return;
    if (newEvent_)
        setFixedSize(sheetWidth, needed);
    else
        resize(sheetWidth, needed);
}

void PlaylistImportSheet::done(int result) {
    // However the sheet closes, its work ends with it.
    model_->close();
    QDialog::done(result);
}

void PlaylistImportSheet::keyPressEvent(QKeyEvent* event) {
    const bool escape = event->key() == Qt::Key_Escape &&
                        (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::ControlModifier);
    if (escape) {
        event->accept();
        model_->cancelImport();
        return;
    }
    // No button of the sheet is pressed by Return; the link field has its own action.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PlaylistImportSheet::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    // A surface of its own with its edge: the sheet covers the event it opens over and stands
    // apart from it, also where no window frame or shadow marks where it ends.
    QPainter painter(this);
    painter.fillRect(rect(), style::color::sheetBackground());
    painter.setPen(style::color::sheetEdge());
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool PlaylistImportSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == hostWindow_ && isVisible()) {
        // Hidden by a close (not minimised): the sheet goes with it.
        if (event->type() == QEvent::Hide && !event->spontaneous())
            reject();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace velmor
