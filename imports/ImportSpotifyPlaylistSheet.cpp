/*
 * Builds the new-event Spotify sheet: a NewEventImportViewModel with suggestedNotes, the Spotify
 * link source, and the green look.
 */
#include "imports/ImportSpotifyPlaylistSheet.h"

#include "imports/NewEventImportViewModel.h"
#include "platform/style/Colors.h"

using namespace Qt::StringLiterals;

namespace velmor {

// Like the Apple Music new-event sheet, this one hands the link sheet no network, where the
// add-tracks sheets give one.
ImportSpotifyPlaylistSheet::ImportSpotifyPlaylistSheet(MacAppState& appState, const PlaylistSources& sources,
                                                       QWidget* parent)
    : PlaylistLinkSheet(new NewEventImportViewModel(appState, NewEventImportViewModel::suggestedNotes),
                        PlaylistLinkSource::spotify(sources),
                        Look{u"music.note.list"_s, style::color::green(), u"New Event from Spotify"_s,
                             u"Create a new event from a Spotify playlist"_s, u"music.note.list"_s},
                        nullptr, parent) {
    // Kept apart from the add-tracks Spotify sheet's name.
    setObjectName(u"importSpotifyPlaylistSheet"_s);
}

} // namespace velmor
