/*
 * Builds the Spotify add-tracks sheet on the link sheet from four things: a new AddTracksViewModel
 * for the event, the Spotify link source, the green look, and the network that loads the card's
 * artwork.
 */
#include "imports/AddTracksFromSpotifySheet.h"

#include "imports/AddTracksViewModel.h"
#include "platform/style/Colors.h"

using namespace Qt::StringLiterals;

namespace velmor {

AddTracksFromSpotifySheet::AddTracksFromSpotifySheet(Event event, const AddTracksServices& services,
                                                     QWidget* parent)
    : PlaylistLinkSheet(new AddTracksViewModel(event, services.service),
                        PlaylistLinkSource::spotify(*services.sources),
                        Look{u"music.note.list"_s, style::color::green(), u"Import from Spotify"_s,
                             AddTracksViewModel::subtitle(event), u"music.note.list"_s},
                        services.artworkNetwork, parent) {
    // Kept apart from the Apple Music add-tracks sheet's name, which shares this base.
    setObjectName(u"addTracksFromSpotify"_s);
}

} // namespace velmor
