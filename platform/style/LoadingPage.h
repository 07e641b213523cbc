#pragma once

#include <QWidget>

class QLabel;

namespace velmor::style {

// A page that says its content is on its way: the progress indicator over a line of text,
// centred in the page.
class LoadingPage : public QWidget {
    Q_OBJECT
public:
    explicit LoadingPage(const QString& text, QWidget* parent = nullptr);

    QLabel* label() const { return label_; }

private:
    QLabel* label_;
};

} // namespace velmor::style
