/*
 * Builds the M3U8 add-tracks sheet on the file sheet from these parts: a new AddTracksViewModel
 * for the event, the sources' M3U8 reader, the shared open panel, the panel's texts and the green
 * look.
 */
#include "imports/AddTracksFromM3U8Sheet.h"

#include "imports/AddTracksViewModel.h"
#include "platform/style/Colors.h"
#include "sources/PlaylistSources.h"

using namespace Qt::StringLiterals;

namespace velmor {

// The panel's second text is left empty here, where the new-event M3U8 sheet gives "Choose"; the
// subtitle names the event the tracks go to.
AddTracksFromM3U8Sheet::AddTracksFromM3U8Sheet(Event event, const AddTracksServices& services,
                                               QWidget* parent)
    : PlaylistFileSheet(new AddTracksViewModel(event, services.service), services.sources->m3u8(),
                        services.filePanel, {u"Select an M3U8 or M3U playlist file"_s, QString()},
                        Look{u"doc.text.fill"_s, style::color::green(), u"Import from M3U8 Playlist"_s,
                             AddTracksViewModel::subtitle(event), u"checkmark.circle.fill"_s},
                        parent) {
    // Kept apart from the new-event M3U8 sheet's name, which shares this base.
    setObjectName(u"addTracksFromM3U8"_s);
}

} // namespace velmor
