#pragma once

#include <QLabel>
#include <QStringList>

namespace velmor {

// An event's name on its card, title-3 bold over as many lines as wrapping at word boundaries
// gives it at the card's width. A word too long for a line is broken where the line ends,
// and when the name then needs more lines than that, the last one ends in "…". text() stays
// the whole name; shownLines() is what it draws.
class EventCardName : public QLabel {
    Q_OBJECT
public:
    explicit EventCardName(const QString& name, QWidget* parent = nullptr);

    QStringList shownLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmor
