/*
 * Fills a QListWidget with navigation rows from MacAppState and keeps its current row in step with
 * the state's sidebar selection in both directions. Selectable rows carry a SidebarItem under
 * valueRole; headers, the not-loaded line, the New Event button row and the gap carry none and
 * take no item flags. Any change to the events, the sign-in or the load failure clears and
 * rebuilds the whole list, and rebuild ends by calling showSelection to mark the selected row
 * again. The updatingSelection_ flag keeps the list's own currentItemChanged, fired while
 * clearing, rebuilding or marking, from writing back into the state.
 */
#include "app/SidebarView.h"

#include "app/SignInPromptView.h"
#include "appstate/MacAppState.h"
#include "platform/style/Buttons.h"
#include "platform/style/Colors.h"
#include "platform/style/ElidedLabel.h"
#include "platform/style/Spinner.h"
#include "platform/style/StyleSheets.h"
#include "platform/style/Symbol.h"
#include "platform/style/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// The role under which each selectable row stores its SidebarItem; itemValue reads it back, and
// showSelection compares by it.
constexpr int valueRole = Qt::UserRole + 1;

// Appends one selectable row. An empty symbol leaves the row without an icon. The size hint fixes
// only the height at 30; width 0 leaves the width to the list.
QListWidgetItem* entry(QListWidget* list, const QString& symbol, const QString& title, const QFont& font,
                       const SidebarItem& value) {
    auto* item = new QListWidgetItem(list);
    item->setText(title);
    item->setFont(font);
    if (!symbol.isEmpty()) {
        item->setIcon(style::symbolIcon(symbol, style::color::tint(), 16));
    }
    item->setData(valueRole, QVariant::fromValue(value));
    item->setSizeHint(QSize(0, 30));
    return item;
}

} // namespace

SidebarView::SidebarView(MacAppState& appState, AppleAuth& appleAuth, QWidget* parent)
    : QWidget(parent), appState_(appState), appleAuth_(appleAuth) {
    using namespace style;
    setMinimumWidth(220);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The navigation title with its toolbar item: the small progress indicator while busy.
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(14, 12, 14, 8);
    titleRow->addWidget(plainLabel(u"Velmor DJ Host"_s, TextStyle::Headline, color::secondary(), this));
    titleRow->addStretch(1);
    spinner_ = new Spinner(12, this);
    // Starts from the current loading state, because isLoadingChanged only reports later changes.
    spinner_->setVisible(appState_.isLoading());
    titleRow->addWidget(spinner_);
    column->addLayout(titleRow);

    list_ = new QListWidget(this);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setIconSize(QSize(16, 16));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setSpacing(1);
    list_->setStyleSheet(sidebarListSheet());
    // The entries' labels let the clicks through to the list; their tooltips come through it.
    forwardElidedToolTips(list_->viewport());
    column->addWidget(list_, 1);

    // Only a change made by the DJ reaches the state: the flag is up during rebuild and
    // showSelection, and a null current item, as after clear(), is ignored.
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current) {
        if (updatingSelection_ || !current) {
            return;
        }
        if (auto value = itemValue(current)) {
            appState_.setSidebarSelection(*value);
        }
    });
    // A selection change only marks the matching row again; content changes rebuild the list,
    // which also ends by marking the row.
    connect(&appState_, &MacAppState::sidebarSelectionChanged, this, &SidebarView::showSelection);
    connect(&appState_, &MacAppState::myEventsChanged, this, &SidebarView::rebuild);
    connect(&appState_, &MacAppState::isSignedInChanged, this, &SidebarView::rebuild);
    connect(&appState_, &MacAppState::eventsLoadFailedChanged, this, &SidebarView::rebuild);
    connect(&appState_, &MacAppState::isLoadingChanged, this,
            [this] { spinner_->setVisible(appState_.isLoading()); });
    // Builds the first content at once, before any of the signals above has fired.
    rebuild();
}

std::optional<SidebarItem> SidebarView::itemValue(const QListWidgetItem* item) {
    const QVariant value = item->data(valueRole);
    // Rows that never got data give an invalid QVariant, so headers, the button row and the gap
    // read as none.
    if (!value.canConvert<SidebarItem>() || !value.isValid()) {
        return std::nullopt;
    }
    return value.value<SidebarItem>();
}

void SidebarView::addHeader(const QString& title, const QFont& font) {
    auto* item = new QListWidgetItem(list_);
    item->setFlags(Qt::NoItemFlags);
    auto* label = style::plainLabel(title, font, style::color::primary());
    label->setContentsMargins(8, 4, 0, 4);
    // The row is 8 pixels taller than the label's hint, which already includes its 4-pixel margins
    // top and bottom.
    item->setSizeHint(label->sizeHint() + QSize(0, 8));
    list_->setItemWidget(item, label);
}

// Over the events last received, the word that they are not kept up to date now.
void SidebarView::addNotLoadedLine() {
    auto* item = new QListWidgetItem(list_);
    item->setFlags(Qt::NoItemFlags);
    notLoadedLine_ = style::plainLabel(u"Events cannot be loaded right now. Trying again…"_s,
                                       style::TextStyle::Caption, style::color::orange());
    notLoadedLine_->setObjectName(u"eventsNotLoadedLine"_s);
    notLoadedLine_->setWordWrap(true);
    notLoadedLine_->setContentsMargins(8, 2, 8, 4);
    // As tall as the narrowest sidebar needs; a wider one leaves a little room below.
    item->setSizeHint(QSize(0, notLoadedLine_->heightForWidth(minimumWidth() - 20) + 6));
    list_->setItemWidget(item, notLoadedLine_);
}

void SidebarView::rebuild() {
    using namespace style;
    // Raised before clear(), which itself changes the current item and emits currentItemChanged.
    updatingSelection_ = true;
    list_->clear();
    // Reset because the rows holding these widgets are gone; the accessors then return null until
    // a new row sets them again.
    newEvent_ = nullptr;
    notLoadedLine_ = nullptr;

    if (!appState_.isSignedIn()) {
        auto* item = new QListWidgetItem(list_);
        item->setFlags(Qt::NoItemFlags);
        // Created without a parent; setItemWidget gives it one.
        auto* prompt = new SignInPromptView(appleAuth_);
        item->setSizeHint(prompt->sizeHint());
        list_->setItemWidget(item, prompt);
    } else {
        addHeader(u"My Events"_s, textFont(TextStyle::Title, QFont::Bold));
        entry(list_, u"list.bullet"_s, u"All Events"_s, textFont(TextStyle::Title3),
              SidebarItem::allEvents());
        // The failure line sits between All Events and the events last received, which stay listed
        // below it.
        if (appState_.eventsLoadFailed())
            addNotLoadedLine();
        for (const Event& event : appState_.myEvents()) {
            auto* item = new QListWidgetItem(list_);
            // Event rows keep their default flags, so they can be selected; their value is the
            // selection for that event's id.
            item->setData(valueRole, QVariant::fromValue(SidebarItem::event(event.id)));
            // The visible text is in the cell widget, not the item, so assistive tools get the
            // event's name from this role.
            item->setData(Qt::AccessibleTextRole, event.name);
            auto* cell = new QWidget;
            // Mouse events pass through the cell, so a click reaches the list and selects the row
            // underneath.
            cell->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto* cellColumn = new QVBoxLayout(cell);
            cellColumn->setContentsMargins(8, 6, 8, 6);
            cellColumn->setSpacing(4);
            cellColumn->addWidget(
                elidedLabel(event.name, TextStyle::Body, color::primary(), cell, QFont::DemiBold));
            cellColumn->addWidget(
                plainLabel(event.id, monospaced(textFont(TextStyle::Callout)), color::secondary(), cell));
            // Again only the height is fixed, taken from the two-line cell.
            item->setSizeHint(QSize(0, cell->sizeHint().height()));
            list_->setItemWidget(item, cell);
        }

        auto* buttonItem = new QListWidgetItem(list_);
        buttonItem->setFlags(Qt::NoItemFlags);
        newEvent_ = new QPushButton(u"New Event"_s);
        newEvent_->setIcon(symbolIcon(u"plus.circle.fill"_s, color::tint(), 16));
        newEvent_->setFont(textFont(TextStyle::Title3, QFont::Bold));
        applyPlain(newEvent_);
        setButtonTextColor(newEvent_, color::newEventText(), u"text-align: left; padding: 6px 8px;"_s);
        // The button only raises the state's new-event flag; it neither selects a row nor changes
        // the selection.
        connect(newEvent_, &QPushButton::clicked, this, [this] { appState_.setShowNewEventOptions(true); });
        buttonItem->setSizeHint(QSize(0, newEvent_->sizeHint().height() + 8));
        list_->setItemWidget(buttonItem, newEvent_);

        addHeader(u"Velmor DJ Charts"_s, textFont(TextStyle::Title3, QFont::Bold));
        entry(list_, u"globe"_s, u"All Events Top 100"_s, textFont(TextStyle::Body),
              SidebarItem::top100Global());
        entry(list_, u"person"_s, u"My Events Top 100"_s, textFont(TextStyle::Body), SidebarItem::top100My());
        entry(list_, u"chart.bar.fill"_s, u"More Charts"_s, textFont(TextStyle::Body),
              SidebarItem::moreCharts());
    }
    // A 10-pixel spacer with no value, present in both the signed-in and the signed-out list.
    auto* gap = new QListWidgetItem(list_);
    gap->setFlags(Qt::NoItemFlags);
    gap->setSizeHint(QSize(0, 10));
    // Settings is the one entry shown whether or not the DJ is signed in.
    entry(list_, u"gearshape"_s, u"Settings"_s, textFont(TextStyle::Body), SidebarItem::settings());
    // Lowered before showSelection, which raises and lowers the flag itself.
    updatingSelection_ = false;
    showSelection();
}

void SidebarView::showSelection() {
    updatingSelection_ = true;
    // With no selection the loop never runs, and the list ends with no current row.
    const std::optional<SidebarItem>& selection = appState_.sidebarSelection();
    QListWidgetItem* match = nullptr;
    for (int i = 0; selection && i < list_->count(); ++i) {
        auto value = itemValue(list_->item(i));
        // The first row whose value equals the selection wins; rows without a value never match.
        if (value && *value == *selection) {
            match = list_->item(i);
            break;
        }
    }
    if (match) {
        list_->setCurrentItem(match);
    } else {
        // Both calls are needed: clearSelection removes the highlight, and setCurrentItem(nullptr)
        // removes the current row, so a later click on that same row still emits
        // currentItemChanged.
        list_->clearSelection();
        list_->setCurrentItem(nullptr);
    }
    updatingSelection_ = false;
}

} // namespace velmor
