#pragma once

#include <QMessageBox>

namespace velmor {

// A window-modal alert over a page: a title, a message shown as plain text and one "OK".
// dismissed() tells that the DJ closed it (with "OK" or Escape); closeQuietly() takes it
// away without that, when what it shows is gone. Deletes itself once closed.
class PageAlert : public QMessageBox {
    Q_OBJECT
public:
    PageAlert(const QString& title, const QString& message, QWidget* page);

    QPushButton* okButton() const { return ok_; }
    // The message below the title, as plain text.
    void setMessage(const QString& message);
    void closeQuietly();

Q_SIGNALS:
    void dismissed();

private:
    QPushButton* ok_;
    bool quiet_ = false;
};

} // namespace velmor
