/*
 * Strips each emoji presentation selector that sits directly before a zero-width joiner, keeping
 * every other character, including selectors elsewhere, in order.
 */
#include "platform/style/EmojiText.h"

namespace velmor::style {

QString drawnEmoji(const QString& text) {
    constexpr char16_t presentationSelector = 0xFE0F;
    constexpr char16_t zeroWidthJoiner = 0x200D;
    // Text with no selector at all comes back unchanged.
    if (!text.contains(QChar(presentationSelector)))
        return text;
    QString drawn;
    drawn.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == presentationSelector && i + 1 < text.size() && text.at(i + 1) == zeroWidthJoiner)
            continue;
        drawn += text.at(i);
    }
    return drawn;
}

} // namespace velmor::style
