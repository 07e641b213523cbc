/*
 * A fixed-size modal dialog that collects a name, an optional type and a clean-only flag for a new
 * event. The Create button, Ctrl+Return and Ctrl+Enter all go through create. create checks
 * canCreate, raises the creating flag so the button disables, and starts a coroutine that awaits
 * the app state's createEvent. When that finishes, if the sheet still exists, the coroutine clears
 * the flag, emits creationFinished and accepts the dialog. refresh keeps the button's enabled
 * state in step with the name text and the creating flag.
 */
#include "app/CreateEventSheet.h"

#include "appstate/MacAppState.h"
#include "backend/EventType.h"
#include "imports/CleanOnlyField.h"
#include "platform/style/Buttons.h"
#include "platform/style/Colors.h"
#include "platform/style/Text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

constexpr int fieldWidth = 300;

// Returns its argument so the call can sit inside addWidget.
QWidget* fixedWidth(QWidget* widget) {
    widget->setFixedWidth(fieldWidth);
    return widget;
}

} // namespace

CreateEventSheet::CreateEventSheet(MacAppState& appState, QWidget* parent)
    : QDialog(parent), appState_(appState) {
    using namespace style;
    setWindowTitle(u"Create New Event"_s);
    setFixedSize(450, 360);
    setModal(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(20);
    column->setAlignment(Qt::AlignHCenter);

    auto* title = plainLabel(u"Create New Event"_s, TextStyle::Title2, color::primary(), this, QFont::Bold);
    column->addWidget(title, 0, Qt::AlignHCenter);

    name_ = new QLineEdit(this);
    name_->setPlaceholderText(u"Event Name"_s);
    column->addWidget(fixedWidth(name_), 0, Qt::AlignHCenter);

    auto* typeBox = fixedWidth(new QWidget(this));
    auto* typeColumn = new QVBoxLayout(typeBox);
    typeColumn->setContentsMargins(0, 0, 0, 0);
    typeColumn->setSpacing(8);
    typeColumn->addWidget(
        plainLabel(u"Event Type (Optional)"_s, TextStyle::Body, color::primary(), typeBox, QFont::Medium));
    type_ = new QComboBox(typeBox);
    type_->setAccessibleName(u"Event Type"_s);
    // The "None" entry carries no data, which is how selectedEventType reports no type. Each real
    // entry stores its raw value as both label and data.
    type_->addItem(u"None"_s);
    for (EventType type : allEventTypes) {
        type_->addItem(rawValue(type), rawValue(type));
    }
    typeColumn->addWidget(fixedWidth(type_));
    column->addWidget(typeBox, 0, Qt::AlignHCenter);

    auto* cleanBox = new CleanOnlyField(this);
    fixedWidth(cleanBox);
    // Only the switch is kept; cleanOnly reads its checked state.
    cleanOnly_ = cleanBox->toggle();
    column->addWidget(cleanBox, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(u"Cancel"_s, this);
    cancel_->setAutoDefault(false);
    create_ = new QPushButton(u"Create"_s, this);
    // Neither auto-default nor default, so Return can never press Create through the dialog's
    // default-button handling.
    create_->setAutoDefault(false);
    create_->setDefault(false);
    style::applyProminent(create_);
    buttons->addWidget(cancel_);
    buttons->addWidget(create_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // Cmd-Escape / Cmd-Return become Ctrl+Escape / Ctrl+Return; the name field has no
    // submit action of its own, so plain Return does nothing.
    auto* cancelShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Escape), this);
    connect(cancelShortcut, &QShortcut::activated, this, &QDialog::reject);
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* createShortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        // Shortcuts fire regardless of the button's enabled state, so the same check runs here.
        connect(createShortcut, &QShortcut::activated, this, [this] {
            if (canCreate()) {
                create();
            }
        });
    }

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(create_, &QPushButton::clicked, this, &CreateEventSheet::create);
    connect(name_, &QLineEdit::textChanged, this, &CreateEventSheet::refresh);
    // The first refresh disables Create, since the name starts empty.
    refresh();
}

QString CreateEventSheet::eventName() const {
    return name_->text();
}
bool CreateEventSheet::cleanOnly() const {
    return cleanOnly_->isChecked();
}

std::optional<QString> CreateEventSheet::selectedEventType() const {
    const QVariant type = type_->currentData();
    // Only the "None" entry has invalid data.
    if (!type.isValid()) {
        return std::nullopt;
    }
    return type.toString();
}

bool CreateEventSheet::canCreate() const {
    // Only emptiness is tested, so a name of spaces passes. The creating flag blocks a second
    // start while one is under way.
    return !name_->text().isEmpty() && !isCreating_;
}

void CreateEventSheet::refresh() {
    create_->setEnabled(canCreate());
}

void CreateEventSheet::setIsCreating(bool creating) {
    isCreating_ = creating;
    refresh();
}

void CreateEventSheet::create() {
    // Stops a repeated click or shortcut while a creation is running.
    if (!canCreate()) {
        return;
    }
    setIsCreating(true);
    // The returned task is not awaited: create returns at the coroutine's first suspension, with
    // the button already disabled.
    runCreate(eventName(), cleanOnly(), selectedEventType());
}

QCoro::Task<void> CreateEventSheet::runCreate(QString name, bool cleanOnly,
                                              std::optional<QString> eventType) {
    // The state outlives every sheet; the sheet may be gone (Cancel) when the creation ends.
    QPointer<CreateEventSheet> self(this);
    // Taken before the suspension, because reaching appState_ through this would be invalid once
    // the sheet is deleted. The arguments are held by value in the coroutine frame for the same
    // reason.
    MacAppState* state = &appState_;
    co_await state->createEvent(std::move(name), cleanOnly, std::move(eventType));
    // The sheet was destroyed during the wait, so there is nothing left to update.
    if (!self) {
        co_return;
    }
    self->setIsCreating(false);
    Q_EMIT self->creationFinished();
    // The await yields no result, so the dialog closes as Accepted whether or not the creation
    // succeeded.
    self->accept();
}

void CreateEventSheet::keyPressEvent(QKeyEvent* event) {
    // Return in a dialog would press a default button; this sheet has none.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        // Accepting the event keeps QDialog from handling plain Return or Enter. Every other key,
        // Escape included, still goes to QDialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace velmor
