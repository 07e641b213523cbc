/*
 * Adds a vertical block to row holding the title label above the subtitle label; both labels are
 * parented to parent.
 */
#include "charts/ChartHeader.h"

#include "platform/style/Colors.h"
#include "platform/style/Text.h"

#include <QBoxLayout>
#include <QLabel>

namespace velmor {

void addChartTitleBlock(QBoxLayout* row, const QString& title, const QFont& titleFont,
                        const QString& subtitle, QWidget* parent, QLabel** titleLabel,
                        QLabel** subtitleLabel) {
    auto* block = new QVBoxLayout;
    block->setSpacing(4);
    QLabel* titleText = style::plainLabel(title, titleFont, style::color::primary(), parent);
    QLabel* subtitleText =
        style::plainLabel(subtitle, style::TextStyle::Body, style::color::secondary(), parent);
    block->addWidget(titleText);
    block->addWidget(subtitleText);
    row->addLayout(block);
    // The out pointers are optional: a null pointer is skipped, and the labels exist either way.
    if (titleLabel)
        *titleLabel = titleText;
    if (subtitleLabel)
        *subtitleLabel = subtitleText;
}

} // namespace velmor
