#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace velmor {

class AppUpdateService;

// The release notes of an offered version, as plain text in a scrolling area between a
// header with the title and a close button and a footer with "Download Update". Fixed at
// 500 by 400.
class ReleaseNotesSheet : public QDialog {
    Q_OBJECT
public:
    ReleaseNotesSheet(const QString& version, const QString& notes, AppUpdateService& updateService,
                      QWidget* parent);

    QString title() const;
    QLabel* notesLabel() const { return notes_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* downloadButton() const { return download_; }

private:
    QLabel* title_;
    QLabel* notes_;
    QPushButton* close_;
    QPushButton* download_;
};

} // namespace velmor
