#pragma once

#include <QWidget>

class QLabel;

namespace velmor::style {

// The centred placeholder for missing content: a large symbol, a title and a description.
class ContentUnavailableView : public QWidget {
    Q_OBJECT
public:
    ContentUnavailableView(const QString& symbol, const QString& title, const QString& description,
                           QWidget* parent = nullptr);

    QString title() const;
    QString description() const;
    QString symbol() const { return symbol_; }

private:
    QString symbol_;
    QLabel* title_;
    QLabel* description_;
};

} // namespace velmor::style
