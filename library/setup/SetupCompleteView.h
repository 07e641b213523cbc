#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace velmor {

class MusicLibraryScanner;

// The last step of the first-run setup: the result and "Get Started".
class SetupCompleteView : public QWidget {
    Q_OBJECT
public:
    SetupCompleteView(std::function<void()> onContinue, MusicLibraryScanner& scanner,
                      QWidget* parent = nullptr);

    // The folders the scan could not read, one line each: under the count, or in its place
    // when the scan made no library; empty: none.
    void setError(const QString& error);
    QLabel* countLine() const { return count_; }
    QLabel* errorLine() const { return error_; }
    QPushButton* continueButton() const { return button_; }

private:
    void refresh();

    MusicLibraryScanner& scanner_;
    QLabel* count_;
    QLabel* error_;
    QPushButton* button_;
};

} // namespace velmor
