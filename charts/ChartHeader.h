#pragma once

#include <QFont>
#include <QString>

class QBoxLayout;
class QLabel;
class QWidget;

namespace velmor {

// The title block of a chart screen's header: a title above a subtitle in the body font
// and the secondary colour, added to `row`; the labels come back through the pointers.
void addChartTitleBlock(QBoxLayout* row, const QString& title, const QFont& titleFont,
                        const QString& subtitle, QWidget* parent, QLabel** titleLabel = nullptr,
                        QLabel** subtitleLabel = nullptr);

// The standard margins of a chart screen's header.
inline constexpr int chartHeaderMargin = 16;

} // namespace velmor
