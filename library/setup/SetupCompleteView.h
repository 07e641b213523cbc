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

    QLabel* countLine() const { return count_; }
    QPushButton* continueButton() const { return button_; }

private:
    void refresh();

    MusicLibraryScanner& scanner_;
    QLabel* count_;
    QPushButton* button_;
};

} // namespace velmor
