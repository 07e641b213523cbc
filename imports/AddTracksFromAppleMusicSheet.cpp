/*
 * Builds the Apple Music add-tracks sheet on the link sheet from four things: a new
 * AddTracksViewModel for the event and its backend access, the Apple Music link source, the pink
 * look, and the network that loads the card's artwork.
 */
#include "imports/AddTracksFromAppleMusicSheet.h"

#include "imports/AddTracksViewModel.h"
#include "platform/style/Colors.h"

using namespace Qt::StringLiterals;

namespace velmor {

AddTracksFromAppleMusicSheet::AddTracksFromAppleMusicSheet(Event event, const AddTracksServices& services,
                                                           QWidget* parent)
    : PlaylistLinkSheet(new AddTracksViewModel(event, services.service),
                        PlaylistLinkSource::appleMusic(*services.sources),
                        Look{u"music.note.list"_s, style::color::pink(), u"Import from Apple Music"_s,
                             AddTracksViewModel::subtitle(event), u"music.note.list"_s},
                        services.artworkNetwork, parent) {
    // A name of its own, since the Spotify add-tracks sheet has the same base and layout.
    setObjectName(u"addTracksFromAppleMusic"_s);
}

} // namespace velmor
