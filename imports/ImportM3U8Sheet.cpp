/*
 * Builds the new-event M3U8 sheet: a NewEventImportViewModel that creates the event with the file
 * notes, the sources' M3U8 reader, the given panel, and the green look.
 */
#include "imports/ImportM3U8Sheet.h"

#include "imports/NewEventImportViewModel.h"
#include "platform/style/Colors.h"
#include "sources/PlaylistSources.h"

using namespace Qt::StringLiterals;

namespace velmor {

// The notes are fileNotes, where the link sheets use suggestedNotes. The panel gets both its
// prompt and a "Choose" button text, and the sheet's texts speak of a new event rather than a
// named one.
ImportM3U8Sheet::ImportM3U8Sheet(MacAppState& appState, const PlaylistSources& sources,
                                 std::shared_ptr<PlaylistFilePanel> panel, QWidget* parent)
    : PlaylistFileSheet(new NewEventImportViewModel(appState, NewEventImportViewModel::fileNotes),
                        sources.m3u8(), std::move(panel), {u"Select M3U8 Playlist File"_s, u"Choose"_s},
                        Look{u"doc.text.fill"_s, style::color::green(), u"New Event from M3U8 Playlist"_s,
                             u"Create a new event from an M3U8 playlist file"_s, u"checkmark.circle.fill"_s},
                        parent) {
    // Kept apart from the add-tracks M3U8 sheet's name.
    setObjectName(u"importM3U8Sheet"_s);
}

} // namespace velmor
