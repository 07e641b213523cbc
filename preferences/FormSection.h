#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace velmor {

// One section of a grouped form: an optional header, a rounded panel of rows separated by
// thin lines, and an optional footer. Rows of label and value show the label in Title 3
// on the leading side and the value on the trailing side.
class FormSection : public QWidget {
    Q_OBJECT
public:
    explicit FormSection(QWidget* parent, const QString& header = {}, const QString& footer = {});

    // A full-width row.
    void addRow(QWidget* row);
    void addRow(QLayout* row);
    // A label (Title 3) with the value beside it on the trailing side.
    void addLabeledRow(const QString& label, QWidget* value);
    // The value of a labelled row in the shared style: Title 3, secondary colour.
    static QLabel* valueLabel(const QString& text, QWidget* parent);

    QLabel* footer() const { return footer_; }

private:
    void addSeparatorIfNeeded();

    QVBoxLayout* rows_;
    QLabel* footer_ = nullptr;
};

} // namespace velmor
