#pragma once

#include <QUrl>
#include <QWidget>

class QPushButton;

namespace velmor {

class UserPreferences;

// One music folder in the music-library page's list: a folder symbol, the folder's name
// over its full path, and a button that removes it from the list at once.
class CompactMusicDirectoryRow : public QWidget {
    Q_OBJECT
public:
    CompactMusicDirectoryRow(const QUrl& url, UserPreferences& preferences, QWidget* parent = nullptr);

    const QUrl& url() const { return url_; }
    QPushButton* removeButton() const { return remove_; }

private:
    QUrl url_;
    UserPreferences& preferences_;
    QPushButton* remove_;
};

} // namespace velmor
