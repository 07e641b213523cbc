#include "app/Alert.h"

#include "platform/style/AlertMessage.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

namespace velmor {

Alert::Alert(const QString& title, QWidget* parent) : QMessageBox(parent) {
    setWindowTitle(title);
    setTextFormat(Qt::PlainText);
    setText(title);
    setIcon(QMessageBox::NoIcon);
    setWindowModality(Qt::WindowModal);
    ok_ = addButton(u"OK"_s, QMessageBox::AcceptRole);
    setDefaultButton(ok_);
    // Escape and the window's close button answer the one button too.
    connect(this, &QDialog::finished, this, &Alert::okPressed);
    setMessage(QString());
}

void Alert::setMessage(const QString& message) {
    // The message is outside text: never interpreted as markup.
    style::setAlertMessage(*this, message);
}

QString Alert::message() const {
    return informativeText();
}

} // namespace velmor
