#pragma once

#include "library/SongMatch.h"

#include <QColor>
#include <QString>

namespace velmor {

// The status a request row shows: which symbol, in which colour.
struct RequestStatus {
    QString symbol;
    QColor color;
};
// The first that holds: skipped, no file but candidates, no file and no candidates, a file.
RequestStatus requestStatus(const SongMatch& match);

} // namespace velmor
