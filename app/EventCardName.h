#pragma once

#include <QLabel>
#include <QStringList>

namespace velmor {

// An event's name on its card, title-3 bold over as many lines as wrapping at word boundaries
// gives it at the card's width. A word too long for a line is broken where the line ends,
// and when the name then needs more lines than that, the last one ends in "…" and the whole
// name is its tool tip. Each line is drawn in the name's own direction. text() stays the whole
// name; shownLines() is what it draws.
class EventCardName : public QLabel {
    Q_OBJECT
public:
    explicit EventCardName(const QString& name, QWidget* parent = nullptr);

    QStringList shownLines() const;
    bool isElided() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Lines {
        QStringList shown;
        bool elided = false;
    };
    Lines lines() const;
};

} // namespace velmor
