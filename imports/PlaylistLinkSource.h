#pragma once

#include "imports/PlaylistLinkViewModel.h"

#include <QString>

namespace velmor {

class PlaylistSources;

// One service's playlist links as a link sheet reads and offers them: the reader of a
// link, the field's placeholder and the example link under it. The same for a sheet that
// adds to an event and one that creates an event.
struct PlaylistLinkSource {
    PlaylistLinkViewModel::Loader loader;
    QString placeholder;
    QString exampleLink;

    static PlaylistLinkSource appleMusic(const PlaylistSources& sources);
    // Takes the playlist id from the link first: without one, nothing is sent.
    static PlaylistLinkSource spotify(const PlaylistSources& sources);
};

} // namespace velmor
