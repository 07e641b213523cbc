#pragma once

#include <QDialog>
#include <optional>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QComboBox;
class QAbstractButton;
class QPushButton;

namespace velmor {

class MacAppState;

// The blank-event sheet: a name, an optional event type and the clean-only switch; Create
// hands them to the application state and closes the sheet when that returns, whatever
// the outcome (a failure reaches the DJ through the main window's alert).
class CreateEventSheet : public QDialog {
    Q_OBJECT
public:
    explicit CreateEventSheet(MacAppState& appState, QWidget* parent = nullptr);

    QString eventName() const;
    bool cleanOnly() const;
    std::optional<QString> selectedEventType() const;
    bool isCreating() const { return isCreating_; }
    bool canCreate() const;

    QLineEdit* nameField() const { return name_; }
    QComboBox* typePicker() const { return type_; }
    QAbstractButton* cleanOnlySwitch() const { return cleanOnly_; }
    QPushButton* createButton() const { return create_; }
    QPushButton* cancelButton() const { return cancel_; }

    // The Create action: starts the creation and returns at once.
    void create();

Q_SIGNALS:
    void creationFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<void> runCreate(QString name, bool cleanOnly, std::optional<QString> eventType);
    void setIsCreating(bool creating);
    void refresh();

    MacAppState& appState_;
    QLineEdit* name_;
    QComboBox* type_;
    QAbstractButton* cleanOnly_;
    QPushButton* cancel_;
    QPushButton* create_;
    bool isCreating_ = false;
};

} // namespace velmor
