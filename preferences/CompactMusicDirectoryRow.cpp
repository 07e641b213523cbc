#include "preferences/CompactMusicDirectoryRow.h"

#include "library/UserPreferences.h"
#include "platform/style/Buttons.h"
#include "platform/style/Colors.h"
#include "platform/style/ElidedLabel.h"
#include "platform/style/PathText.h"
#include "platform/style/PlainToolTip.h"
#include "platform/style/Symbol.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/Text.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

CompactMusicDirectoryRow::CompactMusicDirectoryRow(const QUrl& url, UserPreferences& preferences,
                                                   QWidget* parent)
    : QWidget(parent), url_(url), preferences_(preferences) {
    using namespace style;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(12);
    row->addWidget(new SymbolLabel(u"folder.fill"_s, color::blue(), 20, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString path = UserPreferences::folderPath(url);
    texts->addWidget(
        elidedLabel(QFileInfo(path).fileName(), TextStyle::Body, color::primary(), this, QFont::DemiBold));
    // One line: a long path is shortened in its middle, so that its start and the folder's
    // parents beside its name stay in sight; the whole of it is in the tool tip.
    auto* fullPath =
        elidedLabel(path, TextStyle::Callout, color::secondary(), this, std::nullopt, Qt::ElideMiddle);
    fullPath->setToolTip(plainToolTip(pathText(path)));
    texts->addWidget(fullPath);
    row->addLayout(texts, 1);
    remove_ = new QPushButton(this);
    remove_->setIcon(symbolIcon(u"trash"_s, color::red(), 14));
    remove_->setIconSize(QSize(14, 14));
    remove_->setToolTip(u"Remove"_s);
    remove_->setAccessibleName(u"Remove "_s + path);
    remove_->setAutoDefault(false);
    applyPlain(remove_);
    // No confirmation: the folder leaves the list, the library stays as it is.
    connect(remove_, &QPushButton::clicked, this, [this] { preferences_.removeDirectory(url_); });
    row->addWidget(remove_);
}

} // namespace velmor
