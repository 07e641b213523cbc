#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace velmor {

// A page laid out as a grouped form: sections one under the other with the standard
// margin on every side, scrolling when the page is shorter than its content.
class GroupedForm : public QScrollArea {
    Q_OBJECT
public:
    explicit GroupedForm(QWidget* parent = nullptr);

    // The widget the sections are children of.
    QWidget* body() const { return widget(); }
    void addSection(QWidget* section);

private:
    QVBoxLayout* column_;
};

} // namespace velmor
