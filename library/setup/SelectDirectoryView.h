#pragma once

#include "library/setup/FolderChooser.h"

#include <QUrl>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace velmor {

// The first step of the first-run setup: choose the music folder.
class SelectDirectoryView : public QWidget {
    Q_OBJECT
public:
    SelectDirectoryView(std::function<void(QUrl)> onSelectDirectory, FolderChooser chooser,
                        QWidget* parent = nullptr);

    void chooseFolder();
    // The line under the button telling why the last folder could not be scanned.
    void setError(const QString& error);
    QLabel* errorLine() const { return error_; }
    QPushButton* chooseButton() const { return button_; }

private:
    std::function<void(QUrl)> onSelectDirectory_;
    FolderChooser chooser_;
    QPushButton* button_;
    QLabel* error_;
};

} // namespace velmor
