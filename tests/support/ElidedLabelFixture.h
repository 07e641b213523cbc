#pragma once

#include "platform/style/ElidedLabel.h"
#include "platform/style/TextStyle.h"

#include <QFont>
#include <QImage>
#include <QWidget>

namespace velmor::test {

// An eliding label of the text in a text style, black on white, `width` wide and as high as it
// asks, on screen in a window of its own.
struct ElidedLabelFixture {
    ElidedLabelFixture(const QString& text, int width, style::TextStyle textStyle = style::TextStyle::Body,
                       QFont::Weight weight = QFont::DemiBold);
    // The text as Qt's own plain label draws it, in the same font, colours and size.
    QImage asPlainLabelDraws(const QString& text);

    QWidget window;
    style::ElidedLabel* label = nullptr;
};

} // namespace velmor::test
