#include "imports/AddTracksFromAppleMusicSheet.h"

#include "platform/style/Colors.h"
#include "sources/PlaylistSources.h"

using namespace Qt::StringLiterals;

namespace velmor {

AddTracksFromAppleMusicSheet::AddTracksFromAppleMusicSheet(Event event, const AddTracksServices& services,
                                                           QWidget* parent)
    : PlaylistLinkSheet(
          std::move(event), services,
          [importer = services.sources->appleMusic()](QString link) {
              return loadedFrom(importer.importPlaylist(std::move(link)));
          },
          Look{u"music.note.list"_s, style::color::pink(), u"Import from Apple Music"_s,
               u"music.note.list"_s},
          LinkTexts{u"Paste Apple Music playlist URL"_s, u"https://"_s +
                                                             services.sources->config().appleMusicWebDomain +
                                                             u"/us/playlist/my-playlist/pl.u-..."_s},
          parent) {
    setObjectName(u"addTracksFromAppleMusic"_s);
}

} // namespace velmor
