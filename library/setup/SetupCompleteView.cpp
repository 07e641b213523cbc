#include "library/setup/SetupCompleteView.h"

#include "library/MusicLibraryScanner.h"
#include "library/setup/SetupLayout.h"
#include "platform/style/Colors.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/Text.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

using setup::centred;
using setup::centredColumn;
using setup::largeButton;

SetupCompleteView::SetupCompleteView(std::function<void()> onContinue, MusicLibraryScanner& scanner,
                                     QWidget* parent)
    : QWidget(parent), scanner_(scanner) {
    using namespace style;
    auto* column = centredColumn(this, 24);
    column->addWidget(new SymbolLabel(u"checkmark.circle.fill"_s, color::green(), 64, this), 0,
                      Qt::AlignHCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(12);
    texts->addWidget(
        centred(plainLabel(u"Setup Complete!"_s, TextStyle::Title2, color::primary(), this, QFont::Bold)));
    count_ = centred(plainLabel(QString(), TextStyle::Callout, color::secondary(), this));
    // Its line is kept while it is hidden, so the step is laid out for the count it shows
    // once the scan has made the library.
    count_->setMinimumHeight(count_->fontMetrics().height());
    QSizePolicy countPolicy = count_->sizePolicy();
    countPolicy.setRetainSizeWhenHidden(true);
    count_->setSizePolicy(countPolicy);
    texts->addWidget(count_);
    error_ = centred(plainLabel(QString(), TextStyle::Caption, color::red(), this));
    error_->setWordWrap(true);
    error_->setFixedWidth(500);
    error_->hide();
    texts->addWidget(error_, 0, Qt::AlignHCenter);
    column->addLayout(texts);
    button_ = largeButton(u"Get Started"_s, this);
    button_->setMinimumWidth(160);
    connect(button_, &QPushButton::clicked, this, [onContinue = std::move(onContinue)] { onContinue(); });
    column->addWidget(button_, 0, Qt::AlignHCenter);
    auto* manage = centred(plainLabel(u"You can manage your music library in Settings anytime"_s,
                                      TextStyle::Caption, color::secondary(), this));
    manage->setContentsMargins(0, 8, 0, 0);
    column->addWidget(manage);

    connect(&scanner_, &MusicLibraryScanner::cacheChanged, this, &SetupCompleteView::refresh);
    refresh();
}

void SetupCompleteView::setError(const QString& error) {
    error_->setText(error);
    // Every line of it counts in the sheet's height.
    error_->setMinimumHeight(error_->heightForWidth(error_->width()));
    refresh();
    // Laid out now, on screen or not, so the sheet fits the new lines at once.
    layout()->activate();
}

void SetupCompleteView::refresh() {
    const auto& cache = scanner_.cache();
    const bool failed = !error_->text().isEmpty();
    error_->setVisible(failed);
    // Without a library the reason takes the count's line.
    QSizePolicy countPolicy = count_->sizePolicy();
    countPolicy.setRetainSizeWhenHidden(!failed);
    count_->setSizePolicy(countPolicy);
    count_->setVisible(cache != nullptr);
    if (cache) {
        count_->setText(u"Found "_s + QString::number(cache->totalFiles) + u" tracks in your library"_s);
    }
}

} // namespace velmor
