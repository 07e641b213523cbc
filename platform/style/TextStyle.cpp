#include "platform/style/TextStyle.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace velmor::style {

namespace {

// The font with the colour emoji font the setup installs right after its own family. Without
// it a plain font that has some emoji as outlines is taken first for them, and a sequence
// joined by zero-width joiners is drawn split, part plain and part in colour. The own family
// goes by the name it resolves to: a generic name (such as "Sans Serif") matches no font
// itself, which would let the emoji font's digits and spaces come before the text font's.
QFont withEmojiFallback(QFont font) {
    font.setFamilies({QFontInfo(font).family(), u"Noto Color Emoji"_s});
    return font;
}

struct StyleMetrics {
    int pixelSize;
    QFont::Weight weight;
};

StyleMetrics metrics(TextStyle style) {
    switch (style) {
    case TextStyle::LargeTitle:
        return {26, QFont::Normal};
    case TextStyle::Title:
        return {22, QFont::Normal};
    case TextStyle::Title2:
        return {17, QFont::Normal};
    case TextStyle::Title3:
        return {15, QFont::Normal};
    case TextStyle::Headline:
        return {13, QFont::Bold};
    case TextStyle::Body:
        return {13, QFont::Normal};
    case TextStyle::Callout:
        return {12, QFont::Normal};
    case TextStyle::Subheadline:
        return {11, QFont::Normal};
    case TextStyle::Footnote:
        return {10, QFont::Normal};
    case TextStyle::Caption:
        return {10, QFont::Normal};
    case TextStyle::Caption2:
        return {10, QFont::Normal};
    }
    return {13, QFont::Normal};
}

} // namespace

QFont systemFont(int pixelSize, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return withEmojiFallback(font);
}

QFont textFont(TextStyle style, std::optional<QFont::Weight> weight) {
    const StyleMetrics m = metrics(style);
    return systemFont(m.pixelSize, weight.value_or(m.weight));
}

QFont monospaced(QFont font) {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() : 13);
    mono.setWeight(font.weight());
    return withEmojiFallback(mono);
}

} // namespace velmor::style
