#include "workspace/EventHeaderView.h"

#include "platform/style/AlertMessage.h"
#include "platform/style/Buttons.h"
#include "platform/style/Colors.h"
#include "platform/style/DeleteConfirmation.h"
#include "platform/style/ElidedLabel.h"
#include "platform/style/StyleSheets.h"
#include "platform/style/Symbol.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/SymbolTextButton.h"
#include "platform/style/Text.h"
#include "workspace/ChoicesNotSavedLine.h"
#include "workspace/CleanFilterToggle.h"
#include "workspace/EventDetailViewModel.h"
#include "workspace/EventHeaderModel.h"
#include "workspace/EventTypePicker.h"
#include "workspace/ImportTracksMenu.h"
#include "workspace/PlaylistExportService.h"
#include "workspace/QRCodeWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

constexpr int title3Symbol = 17;

// The deletion removes the event from the DJ's list and keeps its document and requests
// in the database, so the confirmation says exactly that much.
QString deletionMessage(const QString& name) {
    return u"Are you sure you want to delete '"_s + name +
           u"'? The event will be removed from your events. This action cannot be undone."_s;
}

QPushButton* labelledButton(const QString& text, const QString& symbol, QWidget* parent) {
    return style::symbolTextButton(text, symbol, style::ControlSize::Regular, parent);
}

} // namespace

EventHeaderView::EventHeaderView(Event event, std::shared_ptr<EventDetailViewModel> viewModel,
                                 EventDetailViewEnvironment environment, QWidget* parent)
    : QWidget(parent), event_(std::move(event)), environment_(std::move(environment)),
      model_(new EventHeaderModel(std::move(viewModel), environment_.savePanel, environment_.deleteEvent,
                                  this)) {
    setObjectName(u"eventHeader"_s);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(20, 20, 20, 20);
    rows->setSpacing(12);
    row_ = new QHBoxLayout;
    row_->setSpacing(20);
    rows->addLayout(row_);

    // The event, its code and its settings.
    identity_ = new QVBoxLayout;
    identity_->setSpacing(8);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    nameRow->addWidget(style::plainLabel(u"Event:"_s, style::TextStyle::Title, style::color::secondary(),
                                         this, QFont::Bold));
    // The name asks for its whole width and takes what the column has once the rest of the
    // header has its natural size, and the room beside the column on its own line (widenName);
    // shorter, it ends in "…".
    name_ = style::elidedLabel(event_.name, style::TextStyle::Title2, style::color::primary(), this,
                               QFont::DemiBold);
    name_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    name_->setObjectName(u"eventName"_s);
    nameRow->addWidget(name_);
    nameRow->addStretch(1);
    identity_->addLayout(nameRow);

    auto* codeRow = new QHBoxLayout;
    codeRow->setSpacing(8);
    codeRow->addWidget(
        style::plainLabel(u"Code:"_s, style::TextStyle::Title, style::color::secondary(), this, QFont::Bold));
    code_ = style::plainLabel(event_.id,
                              style::monospaced(style::textFont(style::TextStyle::Title2, QFont::DemiBold)),
                              style::color::primary(), this);
    code_->setObjectName(u"eventCode"_s);
    code_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    codeRow->addWidget(code_);
    copy_ = new QPushButton(this);
    copy_->setIcon(style::symbolIcon(u"doc.on.doc"_s, style::color::primary(), title3Symbol));
    copy_->setIconSize(QSize(title3Symbol, title3Symbol));
    style::applyPlain(copy_);
    copy_->setToolTip(u"Copy code"_s);
    copy_->setAccessibleName(u"Copy code"_s);
    connect(copy_, &QPushButton::clicked, this, &EventHeaderView::copyEventCode);
    codeRow->addWidget(copy_);
    codeRow->addStretch(1);
    identity_->addLayout(codeRow);

    cleanFilter_ = new CleanFilterToggle(model_->settings(), this);
    identity_->addWidget(cleanFilter_, 0, Qt::AlignLeft);
    eventType_ = new EventTypePicker(model_->settings(), this);
    identity_->addWidget(eventType_, 0, Qt::AlignLeft);
    row_->addLayout(identity_);

    row_->addStretch(1);

    // The counts.
    counts_ = new QVBoxLayout;
    counts_->setSpacing(2);
    counts_->addStretch(1);
    auto* countRow = new QHBoxLayout;
    countRow->setSpacing(6);
    countRow->addStretch(1);
    countRow->addWidget(new style::SymbolLabel(u"music.note.list"_s, style::color::secondary(), 14, this));
    requestCount_ = style::plainLabel(QString(), style::TextStyle::Body, style::color::secondary(), this);
    requestCount_->setObjectName(u"requestCount"_s);
    countRow->addWidget(requestCount_);
    counts_->addLayout(countRow);
    status_ = style::plainLabel(QString(), style::TextStyle::Caption, style::color::orange(), this);
    status_->setObjectName(u"queueStatus"_s);
    counts_->addWidget(status_, 0, Qt::AlignRight);
    counts_->addStretch(1);
    row_->addLayout(counts_);

    // The event's actions, at their natural size: beside the counts, or on a row of their own.
    actions_ = new QWidget(this);
    actions_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    actionRow_ = new QHBoxLayout(actions_);
    actionRow_->setContentsMargins(0, 0, 0, 0);
    actionRow_->setSpacing(20);
    row_->addWidget(actions_);

    qrCode_ = labelledButton(u"Display QR Code"_s, u"qrcode"_s, actions_);
    connect(qrCode_, &QPushButton::clicked, this, &EventHeaderView::showQRCodeWindow);
    actionRow_->addWidget(qrCode_);

    export_ = new QToolButton(actions_);
    export_->setText(u"Export"_s);
    export_->setIcon(style::spacedSymbol(u"square.and.arrow.up"_s));
    export_->setIconSize(style::spacedSymbolSize());
    export_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    export_->setPopupMode(QToolButton::InstantPopup);
    style::applyBordered(export_);
    // The menu opens from the whole button; no separate arrow.
    export_->setStyleSheet(export_->styleSheet() + style::noMenuIndicatorSheet());
    auto* exportMenu = new QMenu(export_);
    for (ExportFormat format : PlaylistExportService::offeredFormats()) {
        QAction* entry = exportMenu->addAction(rawValue(format));
        connect(entry, &QAction::triggered, this, [this, format] { exportPlaylist(format); });
    }
    export_->setMenu(exportMenu);
    actionRow_->addWidget(export_);

    delete_ = new QPushButton(actions_);
    delete_->setIcon(style::symbolIcon(u"trash"_s, style::color::red(), 14, delete_->iconSize().width()));
    style::applyBordered(delete_);
    delete_->setToolTip(u"Delete event"_s);
    delete_->setAccessibleName(u"Delete event"_s);
    connect(delete_, &QPushButton::clicked, this, &EventHeaderView::confirmDeletion);
    actionRow_->addWidget(delete_);

    if (environment_.playlistSources) {
        // The imported tracks are submitted through the screen's one database gateway.
        const AddTracksServices imports{
            [service = model_->viewModel().service()]() -> FirestoreService& { return *service; },
            environment_.playlistSources, environment_.playlistFilePanel, environment_.network};
        importMenu_ = new ImportTracksMenu(event_, imports, this);
        setImportMenu(importMenu_);
    }

    // Above the rest while the DJ's choices cannot be saved.
    rows->insertWidget(0, new ChoicesNotSavedLine(model_->viewModel().shared_from_this(), this));

    connect(model_, &EventHeaderModel::countsChanged, this, &EventHeaderView::refreshCounts);
    connect(model_, &EventHeaderModel::exportFailed, this,
            [this](const QString& description) { showExportAlert(u"Export Failed"_s, description); });
    connect(model_, &EventHeaderModel::exportLeftFilesOut, this,
            [this](const QString& description) { showExportAlert(u"Export Incomplete"_s, description); });
    refreshCounts();
}

void EventHeaderView::setImportMenu(QWidget* menu) {
    menu->setParent(actions_);
    menu->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    actionRow_->insertWidget(actionRow_->indexOf(qrCode_), menu);
}

bool EventHeaderView::actionsOnOwnRow() const {
    return row_->indexOf(actions_) < 0;
}

int EventHeaderView::oneRowWidth() const {
    // The event's column at its natural width, its name whole: the actions leave the row before
    // the name has to be shortened for them.
    const QMargins margins = layout()->contentsMargins();
    return margins.left() + identity_->sizeHint().width() + row_->spacing() + counts_->sizeHint().width() +
           row_->spacing() + actions_->sizeHint().width() + margins.right();
}

int EventHeaderView::twoRowWidth() const {
    const QMargins margins = layout()->contentsMargins();
    const int top = identity_->minimumSize().width() + row_->spacing() + counts_->sizeHint().width();
    return margins.left() + std::max(top, actions_->sizeHint().width()) + margins.right();
}

QSize EventHeaderView::minimumSizeHint() const {
    return {twoRowWidth(), layout()->minimumSize().height()};
}

void EventHeaderView::arrangeActions() {
    // Decided by the width alone, so moving the actions never undoes itself.
    const bool ownRow = width() < oneRowWidth();
    if (ownRow == actionsOnOwnRow())
        return;
    auto* rows = static_cast<QVBoxLayout*>(layout());
    if (ownRow) {
        row_->removeWidget(actions_);
        rows->addWidget(actions_, 0, Qt::AlignRight);
    } else {
        rows->removeWidget(actions_);
        row_->addWidget(actions_);
    }
    rows->activate();
}

void EventHeaderView::widenName() {
    // The layout gives the name its column's width, but the counts and the actions beside the
    // column are centred on it, lower than the name's line, or on a row of their own: the line
    // is free up to the header's edge, or up to whatever does reach it. The name takes that
    // room, up to its whole width, before it is shortened.
    const QRect at = name_->geometry();
    int end = rect().right() - layout()->contentsMargins().right();
    for (const QWidget* other : findChildren<QWidget*>()) {
        if (other == name_ || other->isWindow() || !other->isVisibleTo(this))
            continue;
        const QRect box(other->mapTo(this, QPoint()), other->size());
        if (box.left() > at.left() && box.top() <= at.bottom() && box.bottom() >= at.top())
            end = std::min(end, box.left() - row_->spacing() - 1);
    }
    const int width = std::max(at.width(), std::min(name_->sizeHint().width(), end - at.left() + 1));
    if (width != at.width())
        name_->setGeometry(at.x(), at.y(), width, at.height());
}

bool EventHeaderView::event(QEvent* event) {
    // A child's natural size changed (a longer status line, a spinner): the rows may change.
    // The layout has placed the children anew by now.
    if (event->type() == QEvent::LayoutRequest) {
        arrangeActions();
        widenName();
    }
    return QWidget::event(event);
}

void EventHeaderView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeActions();
    widenName();
}

QueueCounts EventHeaderView::counts() const {
    return model_->counts();
}

ExportFormat EventHeaderView::selectedFormat() const {
    return model_->selectedFormat();
}

void EventHeaderView::refreshCounts() {
    const bool ready = model_->counts().isReadyToExport;
    requestCount_->setText(model_->requestCountText());
    status_->setVisible(model_->isStatusShown());
    status_->setText(model_->statusText());
    style::setTextColor(status_, ready ? style::color::green() : style::color::orange());
    export_->setEnabled(ready);
}

void EventHeaderView::copyEventCode() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Plain text only: no rich or other forms of the code.
    auto* plain = new QMimeData;
    plain->setText(event_.id);
    clipboard->setMimeData(plain);
}

void EventHeaderView::showQRCodeWindow() {
    // Every click opens one more window; nobody keeps it, its close button ends it.
    openQRCodeWindow(event_.id, environment_.joinPageBaseAddress);
}

void EventHeaderView::exportPlaylist(ExportFormat format) {
    model_->setSelectedFormat(format);
    // The menu returns at once; the panel and the writer run right after it closed.
    QTimer::singleShot(0, this, [this, format] { model_->runExport(format, window()); });
}

void EventHeaderView::showExportAlert(const QString& title, const QString& description) {
    if (exportAlert_)
        exportAlert_->close();
    auto* alert = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::Ok, window());
    alert->setTextFormat(Qt::PlainText);
    style::setAlertMessage(*alert, description);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    exportAlert_ = alert;
    alert->open();
}

void EventHeaderView::confirmDeletion() {
    if (deleteConfirmation_)
        return;
    const style::DeleteConfirmation confirmation(window(), u"Delete Event"_s, deletionMessage(event_.name));
    QMessageBox* dialog = confirmation.box;
    QPushButton* remove = confirmation.remove;
    connect(dialog, &QMessageBox::buttonClicked, this, [this, dialog, remove](QAbstractButton* button) {
        deleteConfirmation_ = nullptr;
        if (button == remove)
            deleteEvent();
        dialog->close();
    });
    deleteConfirmation_ = dialog;
    dialog->open();
}

void EventHeaderView::deleteEvent() {
    model_->deleteEvent();
}

} // namespace velmor
