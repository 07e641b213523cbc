#pragma once

#include "backend/Event.h"
#include "imports/AddTracksServices.h"
#include "imports/PlaylistFileSheet.h"

namespace velmor {

// The sheet in which the DJ picks an M3U8 or M3U playlist file, sees its name and size and
// adds its entries to the open event as suggested requests (never with artwork, never
// with the entries' paths).
class AddTracksFromM3U8Sheet : public PlaylistFileSheet {
    Q_OBJECT

public:
    AddTracksFromM3U8Sheet(Event event, const AddTracksServices& services, QWidget* parent = nullptr);
};

} // namespace velmor
