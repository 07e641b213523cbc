#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QVBoxLayout;

namespace velmor {

class ArtworkView;
class NewEventFormView;
class NewEventImportViewModel;
class PlaylistImportViewModel;
namespace style {
class BusyButton;
class Card;
class SymbolLabel;
} // namespace style

// The frame every import sheet shares, over its view model: the header with the source's
// symbol, title and subtitle, the source's own section (set by the subclass), the card of
// the loaded playlist, the error row, and the cancel and import buttons, modal to the
// window it opens over.
//
// A sheet that adds to an open event is 700 × 500 and its card tells what will be added,
// with the playlist's artwork. A sheet that creates a new event (its model a
// NewEventImportViewModel) is 700 × 730 and holds the new event's form below a centred
// card. Either is taller only when its content needs it. After a run that lost tracks, the
// import button says that it retries them.
//
// Escape and Ctrl+Escape are the cancel button's keys: they stop a running import, or
// close the idle sheet. Closing the sheet in any way (those keys while idle, its title
// bar, the window it opens over closing, the sheet being destroyed with its host) ends its
// import and any load: they never touch the sheet again.
class PlaylistImportSheet : public QDialog {
    Q_OBJECT

public:
    struct Look {
        QString symbol;     // the header's, 48 points
        QColor symbolColor; // and its colour
        QString title;
        QString subtitle;
        QString cardSymbol; // beside "Playlist loaded successfully"
    };

    ~PlaylistImportSheet() override;

    PlaylistImportViewModel& model() const { return *model_; }
    // The same model, in a sheet that creates a new event (none in one that adds tracks).
    NewEventImportViewModel* newEventModel() const { return newEvent_; }

    // What the DJ sees and presses, for tests and accessibility.
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    style::Card* card() const { return card_; }
    // "Playlist loaded successfully", or what part of the playlist was loaded.
    QLabel* cardStatusLabel() const { return cardStatus_; }
    QLabel* cardNameLabel() const { return cardName_; }
    QLabel* cardCountLabel() const { return cardCount_; }
    ArtworkView* cardArtwork() const { return artwork_; }
    // The new event's name, type and clean-only setting (none in a sheet that adds tracks).
    NewEventFormView* eventForm() const { return form_; }
    style::Card* errorRow() const { return errorRow_; }
    QLabel* errorLabel() const { return errorText_; }
    QPushButton* cancelButton() const { return cancel_; }
    style::BusyButton* importButton() const { return import_; }

    void done(int result) override;

protected:
    // Takes ownership of the model; artwork addresses load through the network (none:
    // the card shows no loaded artwork).
    PlaylistImportSheet(PlaylistImportViewModel* model, const Look& look,
                        QNetworkAccessManager* artworkNetwork, QWidget* parent);

    // The source's section, between the header's divider and the card, headed by its
    // label; the subclass fills the column returned.
    QVBoxLayout* addSourceSection(const QString& label);

    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildCard(const Look& look, QNetworkAccessManager* artworkNetwork, QVBoxLayout* section);
    void refresh();
    void fitHeight();

    PlaylistImportViewModel* model_;
    NewEventImportViewModel* newEvent_;
    QVBoxLayout* column_;
    int sourceIndex_ = 0;
    QLabel* title_;
    QLabel* subtitle_;
    QWidget* cardSection_;
    style::Card* card_;
    style::SymbolLabel* cardSymbol_;
    QString loadedSymbol_;
    QLabel* cardStatus_;
    QLabel* cardName_;
    QLabel* cardCount_;
    ArtworkView* artwork_ = nullptr;
    NewEventFormView* form_ = nullptr;
    style::Card* errorRow_;
    QLabel* errorText_;
    QPushButton* cancel_;
    style::BusyButton* import_;
    QWidget* hostWindow_ = nullptr;
};

} // namespace velmor
