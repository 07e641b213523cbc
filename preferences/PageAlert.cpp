/*
 * A window-modal alert with one OK button that tells its page when the DJ dismissed it. The
 * finished handler and closeQuietly() share the quiet_ flag, which decides whether closing emits
 * dismissed().
 */
#include "preferences/PageAlert.h"

#include "platform/style/AlertMessage.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

namespace velmor {

PageAlert::PageAlert(const QString& title, const QString& message, QWidget* page) : QMessageBox(page) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    // Plain text, so a title or message holding markup characters is shown as typed.
    setTextFormat(Qt::PlainText);
    setText(title);
    setMessage(message);
    ok_ = addButton(u"OK"_s, QMessageBox::AcceptRole);
    setDefaultButton(ok_);
    setEscapeButton(ok_);
    setAttribute(Qt::WA_DeleteOnClose);
    // Every way of finishing (OK, Escape, close) comes through here.
    connect(this, &QDialog::finished, this, [this] {
        if (!quiet_)
            Q_EMIT dismissed();
    });
}

void PageAlert::setMessage(const QString& message) {
    style::setAlertMessage(*this, message);
}

void PageAlert::closeQuietly() {
    // Set before close(), so the finished handler that may run from it emits nothing.
    quiet_ = true;
    close();
}

} // namespace velmor
