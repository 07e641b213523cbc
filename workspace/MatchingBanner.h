#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace velmor {

// The progress strip over the top of the request list while matching runs.
class MatchingBanner : public QWidget {
    Q_OBJECT

public:
    explicit MatchingBanner(QWidget* parent = nullptr);
    void setProgress(int current, int total);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* text_;
};

} // namespace velmor
