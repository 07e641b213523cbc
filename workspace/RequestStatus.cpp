/*
 * Turns a match into the symbol and colour its row's status shows, testing the skip flag first,
 * then a missing file with candidates, then a missing file without any.
 */
#include "workspace/RequestStatus.h"

#include "platform/style/Colors.h"
#include "workspace/SongMatchChoice.h"

using namespace Qt::StringLiterals;

namespace velmor {

RequestStatus requestStatus(const SongMatch& match) {
    if (match.isSkipped)
        return {u"forward.fill"_s, style::color::grey()};
    if (!match.selectedFile && !match.potentialMatches.isEmpty())
        return {u"circle.dashed"_s, style::color::orange()};
    if (!match.selectedFile)
        return {u"exclamationmark.circle"_s, style::color::red()};
    return {u"checkmark.circle.fill"_s, style::color::green()};
}

} // namespace velmor
