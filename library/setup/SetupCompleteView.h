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

    // Why the scan made no library, shown instead of the count; empty: none.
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
