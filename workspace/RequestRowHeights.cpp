#include "workspace/RequestRowHeights.h"

#include "workspace/RequestWithMatchRow.h"
#include "workspace/SongMatchChoice.h"

namespace velmor {

namespace {

// What decides a row's height: expanded or not, which choice section it shows (the chosen
// file with the other candidates, the candidates alone, or none found) and how many file
// rows that section lists.
quint64 shapeOf(const SongMatch& match, bool isExpanded) {
    if (!isExpanded)
        return 0;
    quint64 section = 3;
    qsizetype fileRows = 0;
    if (const std::optional<MusicLibraryFile> chosen = chosenFile(match)) {
        section = match.potentialMatches.isEmpty() ? 1 : 2;
        fileRows = 1 + std::count_if(match.potentialMatches.begin(), match.potentialMatches.end(),
                                     [&](const MusicLibraryFile& file) { return file.id != chosen->id; });
    } else if (!match.potentialMatches.isEmpty()) {
        section = 4;
        fileRows = match.potentialMatches.size();
    }
    return section << 32 | static_cast<quint64>(fileRows);
}

} // namespace

RequestRowHeights::RequestRowHeights(std::shared_ptr<EventDetailViewModel> viewModel)
    : viewModel_(std::move(viewModel)) {}

int RequestRowHeights::heightOf(const SongMatch& match, bool isExpanded, QWidget* parent) {
    const quint64 shape = shapeOf(match, isExpanded);
    const auto known = byShape_.constFind(shape);
    if (known != byShape_.constEnd())
        return *known;
    // Never shown and without a network: it draws nothing and loads nothing.
    RequestWithMatchRow row(match, viewModel_, nullptr, isExpanded, parent);
    row.ensurePolished();
    const int height = row.sizeHint().height();
    byShape_.insert(shape, height);
    return height;
}

} // namespace velmor
