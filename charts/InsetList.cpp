/*
 * Builds a vertically scrolling area whose content holds a rounded card panel above a stretch;
 * callers add rows to the returned layout.
 */
#include "charts/InsetList.h"

#include "platform/style/Card.h"
#include "platform/style/Colors.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace velmor {

QScrollArea* verticalScrollArea(QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // A resizable widget follows the viewport's width, so with the horizontal bar off, rows get
    // narrower instead of scrolling sideways.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

InsetList insetList(QWidget* parent, const QMargins& inset) {
    QScrollArea* area = verticalScrollArea(parent);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(inset);
    auto* panel = new style::Card(content);
    panel->setCornerRadius(10);
    panel->setFill(style::color::controlBackground());
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 6, 0, 6);
    rows->setSpacing(0);
    outer->addWidget(panel);
    // The stretch takes the spare height, so a short list keeps its card at the top at its natural
    // height.
    outer->addStretch(1);
    area->setWidget(content);
    return {area, rows};
}

} // namespace velmor
