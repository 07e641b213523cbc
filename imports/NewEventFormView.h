#pragma once

#include <QWidget>

class QAbstractButton;
class QComboBox;
class QLineEdit;

namespace velmor {

class CleanOnlyField;
class NewEventImportViewModel;

// The new event's form of a sheet that creates one from a playlist: its name, its optional
// event type and its clean-only switch, each bound both ways to the sheet's state. None of
// them is ever disabled, not even while the event is being created and filled.
class NewEventFormView : public QWidget {
    Q_OBJECT

public:
    NewEventFormView(NewEventImportViewModel& model, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return name_; }
    QComboBox* typePicker() const { return type_; }
    QAbstractButton* cleanOnlySwitch() const;

private:
    void refresh();

    NewEventImportViewModel& model_;
    QLineEdit* name_;
    QComboBox* type_;
    CleanOnlyField* clean_;
};

} // namespace velmor
