/*
 * Builds a fixed 500 × 520 modal dialog with a header (title and close button) and four option
 * rows, one for each way of making an event. Picking a row rejects the dialog, and flagDelayMs
 * later the matching show flag is set on the application state. The sheet itself opens nothing
 * further.
 */
#include "app/NewEventOptionsSheet.h"

#include "app/OptionButton.h"
#include "appstate/MacAppState.h"
#include "platform/style/Buttons.h"
#include "platform/style/Colors.h"
#include "platform/style/Symbol.h"
#include "platform/style/Text.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// 300 ms between the sheet closing and the chosen flag being set.
constexpr int flagDelayMs = 300;

} // namespace

NewEventOptionsSheet::NewEventOptionsSheet(MacAppState& appState, QWidget* parent)
    : QDialog(parent), appState_(appState) {
    using namespace style;
    setWindowTitle(u"Create New Event"_s);
    setFixedSize(500, 520);
    setModal(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->addWidget(
        plainLabel(u"Create New Event"_s, TextStyle::Title2, color::primary(), this, QFont::DemiBold));
    header->addStretch(1);
    auto* close = new QPushButton(this);
    close->setIcon(symbolIcon(u"xmark.circle.fill"_s, color::secondary(), 20));
    close->setIconSize(QSize(20, 20));
    close->setAccessibleName(u"Close"_s);
    // Not auto-default, so Return in the dialog does not press the close button.
    close->setAutoDefault(false);
    applyPlain(close);
    // Closing is a reject, the same as a choice, but no flag is ever set.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    close_ = close;
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(divider(Qt::Horizontal, this));

    struct Row {
        const char16_t* icon;
        const char16_t* title;
        const char16_t* description;
        QColor color;
        Choice choice;
    };
    // The rows appear in this order, and options_ holds them in the same order; two rows share the
    // list symbol and differ only in color and text.
    const Row rows[] = {
        {u"calendar.badge.plus", u"Blank Event", u"Create a new empty event for manual song requests",
         color::blue(), Choice::blankEvent},
        {u"music.note.list", u"From Apple Music Playlist", u"Import songs from an Apple Music playlist URL",
         color::pink(), Choice::appleMusicPlaylist},
        {u"music.note.list", u"From Spotify Playlist", u"Import songs from a Spotify playlist URL",
         color::green(), Choice::spotifyPlaylist},
        {u"doc.text.fill", u"From M3U8 Playlist File", u"Import songs from an M3U8 playlist file",
         color::orange(), Choice::m3u8File},
    };
    auto* choices = new QVBoxLayout;
    choices->setContentsMargins(24, 24, 24, 24);
    choices->setSpacing(20);
    for (const Row& row : rows) {
        // Copied for each row, so each button's lambda captures its own choice.
        const Choice choice = row.choice;
        auto* button = new OptionButton(
            QString::fromUtf16(row.icon), QString::fromUtf16(row.title), QString::fromUtf16(row.description),
            row.color, [this, choice] { choose(choice); }, this);
        options_.append(button);
        choices->addWidget(button);
    }
    column->addLayout(choices);
    column->addStretch(1);
}

void NewEventOptionsSheet::choose(Choice choice) {
    // The sheet closes first, as a cancel would; the choice leaves only through the timer.
    reject();
    // The state outlives the sheet, so the flag is set although the chooser is gone by then.
    MacAppState* state = &appState_;
    // The timer's context is the state, not the sheet, so the call survives the sheet's deletion.
    // For example, Spotify closes the sheet now and calls setShowImportSpotifyPlaylist(true) 300
    // ms later.
    QTimer::singleShot(flagDelayMs, state, [state, choice] { setFlag(*state, choice); });
}

void NewEventOptionsSheet::setFlag(MacAppState& appState, Choice choice) {
    // Every choice has a case, and each case only sets its own flag to true.
    switch (choice) {
    case Choice::blankEvent:
        appState.setShowCreateEvent(true);
        break;
    case Choice::appleMusicPlaylist:
        appState.setShowImportPlaylist(true);
        break;
    case Choice::spotifyPlaylist:
        appState.setShowImportSpotifyPlaylist(true);
        break;
    case Choice::m3u8File:
        appState.setShowImportM3U8(true);
        break;
    }
}

} // namespace velmor
