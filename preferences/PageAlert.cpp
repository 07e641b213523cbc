#include "preferences/PageAlert.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace velmor {

PageAlert::PageAlert(const QString& title, const QString& message, QWidget* page) : QMessageBox(page) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    setTextFormat(Qt::PlainText);
    setText(title);
    setInformativeText(message);
    // The message may hold what a server sent: shown character for character.
    if (auto* informative = findChild<QLabel*>(u"qt_msgbox_informativelabel"_s))
        informative->setTextFormat(Qt::PlainText);
    ok_ = addButton(u"OK"_s, QMessageBox::AcceptRole);
    setDefaultButton(ok_);
    setEscapeButton(ok_);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(this, &QDialog::finished, this, [this] {
        if (!quiet_)
            Q_EMIT dismissed();
    });
}

void PageAlert::closeQuietly() {
    quiet_ = true;
    close();
}

} // namespace velmor
