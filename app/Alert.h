#pragma once

#include <QMessageBox>

namespace velmor {

// A window-modal alert with a title, a message shown as plain text and one "OK" button.
// `onOk` runs when the DJ presses "OK".
class Alert : public QMessageBox {
    Q_OBJECT
public:
    Alert(const QString& title, QWidget* parent);

    void setMessage(const QString& message);
    QString message() const;
    QPushButton* okButton() const { return ok_; }

Q_SIGNALS:
    void okPressed();

private:
    QPushButton* ok_;
};

} // namespace velmor
