/*
 * Builds the new-event Apple Music sheet: a NewEventImportViewModel with suggestedNotes, the Apple
 * Music link source, and the purple look.
 */
#include "imports/ImportPlaylistSheet.h"

#include "imports/NewEventImportViewModel.h"
#include "platform/style/Colors.h"

using namespace Qt::StringLiterals;

namespace velmor {

// No network is handed to the link sheet here, unlike the add-tracks sheets, which pass the
// services' artwork network.
ImportPlaylistSheet::ImportPlaylistSheet(MacAppState& appState, const PlaylistSources& sources,
                                         QWidget* parent)
    : PlaylistLinkSheet(new NewEventImportViewModel(appState, NewEventImportViewModel::suggestedNotes),
                        PlaylistLinkSource::appleMusic(sources),
                        Look{u"music.note.list"_s, style::color::purple(), u"New Event from Apple Music"_s,
                             u"Create a new event from an Apple Music playlist"_s, u"music.note.list"_s},
                        nullptr, parent) {
    // Kept apart from the add-tracks Apple Music sheet's name.
    setObjectName(u"importPlaylistSheet"_s);
}

} // namespace velmor
