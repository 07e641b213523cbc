#pragma once

#include "platform/style/Card.h"

#include <functional>

namespace velmor {

// A large row button of the new-event chooser: symbol, title, one-line description and a
// chevron; the background is tinted while the pointer is over it, the outline always drawn.
class OptionButton : public style::Card {
    Q_OBJECT
public:
    OptionButton(QString icon, QString title, QString description, QColor color, std::function<void()> action,
                 QWidget* parent = nullptr);

    QString icon() const { return icon_; }
    QString title() const { return title_; }
    QString description() const { return description_; }
    QColor color() const { return color_; }
    bool isHovering() const { return isHighlighted(); }

    void click();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString icon_;
    QString title_;
    QString description_;
    QColor color_;
    std::function<void()> action_;
};

} // namespace velmor
