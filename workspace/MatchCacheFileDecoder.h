#pragma once

#include "workspace/MatchCacheActor.h"

#include <optional>

namespace velmor {

class LiftedArtwork;

namespace matchcachedecoder {

// A match-cache file as this program writes it, read from its text straight into the
// entry. The document road builds every value of the file twice over (the parser's
// document, then the members looked up by name) and took half of a first lookup's time;
// this takes one pass. It takes only what it reads exactly as the document road would:
// nothing comes back for a text that holds anything else (a part out of its form, a member
// it does not know, one given twice, an escape or a number it leaves alone), and the
// document road then reads the file with its faults.
std::optional<MatchCacheActor::Entry> readWritten(const LiftedArtwork& file);

} // namespace matchcachedecoder
} // namespace velmor
