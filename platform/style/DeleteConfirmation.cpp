/*
 * Builds the warning box and keeps pointers to it and to its Delete button, whose object name lets
 * others find it; nothing is shown here.
 */
#include "platform/style/DeleteConfirmation.h"

#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace velmor::style {

DeleteConfirmation::DeleteConfirmation(QWidget* parent, const QString& title, const QString& explanation)
    : box(new QMessageBox(parent)) {
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    // Plain text, so a title holding markup characters shows as typed.
    box->setTextFormat(Qt::PlainText);
    box->setText(title);
    box->setInformativeText(explanation);
    remove = box->addButton(u"Delete"_s, QMessageBox::DestructiveRole);
    remove->setObjectName(u"confirmDelete"_s);
    QPushButton* cancel = box->addButton(u"Cancel"_s, QMessageBox::RejectRole);
    cancel->setObjectName(u"cancelDelete"_s);
    // Cancel is both the default and the Escape button, so neither Enter nor Escape confirms the
    // deletion.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // After the box closes, the box and remove pointers held here no longer refer to live objects.
    box->setAttribute(Qt::WA_DeleteOnClose);
}

} // namespace velmor::style
