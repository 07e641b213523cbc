/*
 * Builds a widget's tool tip text only when Qt is about to show a tool tip, through an event
 * filter owned by the widget that calls the given function at each ToolTip event.
 */
#include "platform/style/ToolTipWhenShown.h"

#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace velmor::style {

namespace {

class ToolTipMaker final : public QObject {
public:
    // Parented to the widget, so the filter and its function are deleted with the widget.
    ToolTipMaker(QWidget* widget, std::function<QString()> make)
        : QObject(widget), widget_(widget), make_(std::move(make)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != widget_ || event->type() != QEvent::ToolTip)
            return false;
        const QString text = make_();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, widget_);
        // Returning true consumes the ToolTip event, so the widget's own tool tip handling never
        // runs after this one.
        return true;
    }

private:
    QWidget* widget_;
    std::function<QString()> make_;
};

} // namespace

void setToolTipWhenShown(QWidget* widget, std::function<QString()> make) {
    widget->installEventFilter(new ToolTipMaker(widget, std::move(make)));
}

} // namespace velmor::style
