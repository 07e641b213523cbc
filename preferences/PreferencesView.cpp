/*
 * The preferences screen: a centred fixed-size panel with an exclusive row of tab buttons, a
 * divider, and a slot below that holds the current page. Clicking a tab or calling
 * setSelectedTab() ends in showTab(), which checks the matching button, discards the old page and
 * builds a fresh one from the environment.
 */
#include "preferences/PreferencesView.h"

#include "platform/style/Colors.h"
#include "platform/style/StyleSheets.h"
#include "platform/style/SymbolTextButton.h"
#include "platform/style/Text.h"
#include "preferences/AboutPreferences.h"
#include "preferences/AccountPreferences.h"
#include "preferences/MusicLibraryPreferences.h"
#include "preferences/PreferencesEnvironment.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

struct Tab {
    QString title;
    QString symbol;
};
// A tab's index here is its button id and its case number in showTab(); reordering means changing
// both.
const Tab tabs[] = {{u"Music Library"_s, u"music.note"_s},
                    {u"Account"_s, u"person.circle"_s},
                    {u"About"_s, u"info.circle"_s}};

// The screen's own size; the layout centres it and shrinks it only when it must.
class Panel : public QWidget {
public:
    using QWidget::QWidget;
    // Also used as the panel's maximum, so it never grows past 750 by 650.
    QSize sizeHint() const override { return {750, 650}; }
};

} // namespace

PreferencesView::PreferencesView(MacAppState& appState, PreferencesEnvironment& environment, QWidget* parent)
    : QWidget(parent), appState_(appState), environment_(environment) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    panel_ = new Panel(this);
    panel_->setMaximumSize(panel_->sizeHint());
    // Below the 750 by 650 hint the panel may shrink to 560 by 420 when the window is smaller.
    panel_->setMinimumSize(560, 420);
    // Stretch factor 1 gives the panel all spare room, and AlignCenter keeps it in the middle of
    // that room rather than filling it.
    outer->addWidget(panel_, 1, Qt::AlignCenter);
    auto* column = new QVBoxLayout(panel_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* picker = new QHBoxLayout;
    picker->setContentsMargins(20, 12, 20, 8);
    // One pixel between segments so they read as a single segmented control.
    picker->setSpacing(1);
    picker->addStretch(1);
    tabs_ = new QButtonGroup(this);
    tabs_->setExclusive(true);
    const int count = static_cast<int>(std::size(tabs));
    for (int i = 0; i < count; ++i) {
        auto* segment = new QToolButton(panel_);
        segment->setText(tabs[i].title);
        segment->setIcon(style::spacedSymbol(tabs[i].symbol));
        segment->setIconSize(style::spacedSymbolSize());
        segment->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        segment->setCheckable(true);
        segment->setFont(style::textFont(style::TextStyle::Body));
        // The flags mark the ends of the row: with three tabs, tab 0 gets (true, false), tab 1
        // (false, false), tab 2 (false, true).
        segment->setStyleSheet(style::pageSegmentSheet(i == 0, i == count - 1));
        segment->setCursor(Qt::PointingHandCursor);
        tabs_->addButton(segment, i);
        picker->addWidget(segment);
    }
    picker->addStretch(1);
    column->addLayout(picker);
    column->addWidget(style::divider(Qt::Horizontal, panel_));
    slot_ = new QVBoxLayout;
    slot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(slot_, 1);

    // idClicked hands over the id given in addButton, which is the tab's index.
    connect(tabs_, &QButtonGroup::idClicked, this, &PreferencesView::setSelectedTab);
    // Builds the first page, for tab 0.
    showTab();
}

QAbstractButton* PreferencesView::tabButton(int tab) const {
    return tabs_->button(tab);
}

void PreferencesView::setSelectedTab(int tab) {
    // Clicking the current tab keeps its page; content_ is a QPointer, so if the page was
    // destroyed it reads null and a new one is built.
    if (tab == selectedTab_ && content_)
        return;
    selectedTab_ = tab;
    showTab();
}

void PreferencesView::showTab() {
    // An unknown tab has no button. An exclusive group will not uncheck its checked button
    // directly, so exclusivity is dropped for the moment of unchecking.
    if (QAbstractButton* segment = tabs_->button(selectedTab_)) {
        segment->setChecked(true);
    } else if (QAbstractButton* checked = tabs_->checkedButton()) {
        tabs_->setExclusive(false);
        checked->setChecked(false);
        tabs_->setExclusive(true);
    }
    if (content_) {
        // Later: the old page may be running the handler that switched the tab.
        content_->hide();
        content_->deleteLater();
    }
    // Each page gets only the parts of the environment it uses.
    PreferencesEnvironment& e = environment_;
    switch (selectedTab_) {
    case 0:
        content_ = new MusicLibraryPreferences(e.preferences, e.scanner, e.folderImporter, panel_);
        break;
    case 1:
        content_ = new AccountPreferences(e.appleAuth, e.auth, e.accountDeletion, panel_);
        break;
    case 2:
        content_ = new AboutPreferences(e.updateService, e.updateCheck, e.siteUrl, e.openUrl, panel_);
        break;
    default:
        // The fallback for any id other than 0, 1 or 2.
        content_ = new QWidget(panel_);
        break;
    }
    // Each new page goes into the slot, which takes the panel's remaining height.
    slot_->addWidget(content_);
}

} // namespace velmor
