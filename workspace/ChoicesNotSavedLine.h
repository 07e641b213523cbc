#pragma once

#include <QString>
#include <QWidget>
#include <memory>

class QLabel;

namespace velmor {

class EventDetailViewModel;

// The line at the top of the event's header while the DJ's choices cannot be saved (the
// event's match-cache file or the saved choices cannot be written): it says so, and why, for
// as long as it lasts, and goes once the writes succeed again. One line rather than an alert,
// so that a live event goes on undisturbed.
class ChoicesNotSavedLine : public QWidget {
    Q_OBJECT

public:
    explicit ChoicesNotSavedLine(std::shared_ptr<EventDetailViewModel> viewModel, QWidget* parent = nullptr);

    QString text() const;

private:
    void refresh();

    std::shared_ptr<EventDetailViewModel> viewModel_;
    QLabel* text_;
};

// The line's sentence for a write's failure ("Cannot write: No space left on device"): the
// system's reason, the part after its last ": ".
QString choicesNotSavedText(const QString& failure);

} // namespace velmor
