#pragma once

#include "platform/style/TextStyle.h"

#include <QColor>
#include <QLabel>
#include <optional>

namespace velmor::style {

// A one-line label that shortens its text with "…" (at its end, or in its middle for paths and
// file names) to the width it is given instead of growing its row, and then shows the whole
// text in its tooltip, as written. It draws as a plain label does, in the text's own direction
// (a shortened right-to-left text ends in its "…" at the left); a path or file name (the middle
// mode) is laid out as pathText has it, left to right, its names in their real order, whole,
// shortened and in its tooltip. text() stays the whole text; shownText() is what it draws,
// never wider than the label. By default it takes the width its row gives it; with a preferred
// width policy it asks for its whole text's width and takes less when the row has no more. A
// text longer than any line shows is measured and drawn by a start of it a little wider than
// the label, never laid out whole. What it lays out and draws for a width is kept until its
// text, font or width change, so that its size hints and paints do not lay the text out again.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    explicit ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

    // The text, or its shortened form that fits the width as drawn: whole glyphs, ending in "…".
    QString shownText() const;
    // What it draws when the width allows: the text, or the path laid out, its emoji sequences
    // as drawnEmoji has them.
    QString wholeText() const;
    bool isElided() const;
    // Its tooltip shows the whole text always, not only while it is shortened; it is made when
    // it is shown.
    void setWholeTextToolTipAlways(bool always) { wholeTextToolTipAlways_ = always; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What a text's look is measured for: the text, the font at the screen's resolution and
    // pixel ratio, and a width (the label's, or the screen's for its size hint).
    struct Measured {
        QString text;
        QFont font;
        int dpi = 0;
        qreal pixelRatio = 0;
        int width = -1;
        bool operator==(const Measured& other) const;
    };
    // What it draws for a width: the laid-out text, what of it fits, and how.
    struct Line {
        Measured measured;
        QString laidOut;
        QString shown;
        bool isElided = false;
        bool isRightToLeft = false;
    };
    // Its size hint, measured for the screen's width, or for none (-1) when its width does not
    // count.
    struct LongHint {
        Measured measured;
        QSize size;
    };

    bool isPath() const;
    bool isLong() const;
    Measured measured(int width) const;
    const Line& line() const;
    Line lineFor(Measured key) const;
    QSize longSizeHint() const;
    QString toolTipText() const;

    Qt::TextElideMode mode_;
    bool wholeTextToolTipAlways_ = false;
    mutable Line line_;
    mutable LongHint longHint_;
};

// An eliding label of the text in a text style and colour, as plainLabel makes a plain one.
ElidedLabel* elidedLabel(const QString& text, TextStyle style, const QColor& color, QWidget* parent = nullptr,
                         std::optional<QFont::Weight> weight = std::nullopt,
                         Qt::TextElideMode mode = Qt::ElideRight);

// Lets the eliding labels inside `area` show their tooltips where the area takes the pointer
// in their place: labels made transparent for the mouse on a clickable row, or in a list.
void forwardElidedToolTips(QWidget* area);

} // namespace velmor::style
