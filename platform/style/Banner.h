#pragma once

#include <QWidget>

class QLabel;
class QHBoxLayout;

namespace velmor::style {

// A full-width strip with a symbol and a message; actions can be added on the right.
class Banner : public QWidget {
    Q_OBJECT
public:
    Banner(const QString& symbol, const QColor& accent, const QString& message, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;
    void addAction(QWidget* action);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor accent_;
    QLabel* message_;
    QHBoxLayout* row_;
};

} // namespace velmor::style
