#pragma once

#include "backend/Event.h"
#include "imports/AddTracksServices.h"
#include "imports/PlaylistLinkSheet.h"

namespace velmor {

// The sheet in which the DJ pastes an Apple Music playlist link, loads it and adds its
// tracks to the open event as suggested requests.
class AddTracksFromAppleMusicSheet : public PlaylistLinkSheet {
    Q_OBJECT

public:
    AddTracksFromAppleMusicSheet(Event event, const AddTracksServices& services, QWidget* parent = nullptr);
};

} // namespace velmor
