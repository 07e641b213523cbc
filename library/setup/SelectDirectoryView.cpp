/*
 * Builds the folder-choice step: a centred column of title, hint, a large button, a hidden red
 * error line and a row of location tips. Pressing the button runs the injected chooser against the
 * top-level window and hands any chosen folder to the callback. The owner reports a failed scan
 * back through setError, which shows or hides the error line and lays the view out again at once.
 */
#include "library/setup/SelectDirectoryView.h"

#include "library/setup/SetupLayout.h"
#include "platform/style/Colors.h"
#include "platform/style/Symbol.h"
#include "platform/style/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

using setup::centred;
using setup::centredColumn;
using setup::largeButton;

SelectDirectoryView::SelectDirectoryView(std::function<void(QUrl)> onSelectDirectory, FolderChooser chooser,
                                         QWidget* parent)
    : QWidget(parent), onSelectDirectory_(std::move(onSelectDirectory)), chooser_(std::move(chooser)) {
    using namespace style;
    auto* column = centredColumn(this, 24);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(12);
    texts->addWidget(centred(
        plainLabel(u"Select Your Music Folder"_s, TextStyle::Title2, color::primary(), this, QFont::Bold)));
    auto* hint = centred(plainLabel(u"Choose the folder containing your DJ music library"_s,
                                    TextStyle::Callout, color::secondary(), this));
    hint->setWordWrap(true);
    texts->addWidget(hint);
    column->addLayout(texts);

    button_ = largeButton(u"Choose Music Folder"_s, this);
    button_->setIcon(symbolIcon(u"folder.badge.plus"_s, Qt::white, 16));
    connect(button_, &QPushButton::clicked, this, &SelectDirectoryView::chooseFolder);
    column->addWidget(button_, 0, Qt::AlignHCenter);

    // The error line starts hidden and fixed at 500 pixels wide, so heightForWidth in setError
    // measures its wrapped lines against a known width.
    error_ = centred(plainLabel(QString(), TextStyle::Caption, color::red(), this));
    error_->setWordWrap(true);
    error_->setFixedWidth(500);
    error_->hide();
    column->addWidget(error_, 0, Qt::AlignHCenter);

    auto* tips = new QVBoxLayout;
    tips->setSpacing(8);
    tips->setContentsMargins(0, 8, 0, 0);
    tips->addWidget(
        centred(plainLabel(u"Tip: Common locations"_s, TextStyle::Caption, color::secondary(), this)));
    auto* tipRow = new QHBoxLayout;
    tipRow->setSpacing(16);
    tipRow->addStretch(1);
    for (const QString& tip : {u"• ~/Music"_s, u"• External Drives"_s, u"• Dropbox/Cloud"_s}) {
        tipRow->addWidget(plainLabel(tip, TextStyle::Caption2, color::secondary(), this));
    }
    tipRow->addStretch(1);
    tips->addLayout(tipRow);
    column->addLayout(tips);
}

void SelectDirectoryView::chooseFolder() {
    // An empty optional, as when the chooser is dismissed, leaves the callback uncalled and the
    // step unchanged.
    if (std::optional<QUrl> folder = chooser_(window())) {
        onSelectDirectory_(*folder);
    }
}

void SelectDirectoryView::setError(const QString& error) {
    error_->setText(error);
    // Every line of it counts in the sheet's height.
    error_->setMinimumHeight(error.isEmpty() ? 0 : error_->heightForWidth(error_->width()));
    error_->setVisible(!error.isEmpty());
    // Activating now applies the new minimum height at once, so a caller that measures the layout
    // right after this call sees the error's lines counted.
    layout()->activate();
}

} // namespace velmor
