#pragma once

#include <QList>
#include <QWidget>

namespace velmor {

// A grid whose columns adapt to the width: as many columns of at least `minimumColumnWidth`
// as fit (never fewer than one), sharing the width equally, with fixed gaps.
class AdaptiveGrid : public QWidget {
    Q_OBJECT
public:
    AdaptiveGrid(int minimumColumnWidth, int columnSpacing, int rowSpacing, QWidget* parent = nullptr);

    void setItems(QList<QWidget*> items); // takes ownership; deletes the previous items
    const QList<QWidget*>& items() const { return items_; }

    // Columns for a content width.
    static int columnCount(int width, int minimumColumnWidth, int spacing);
    int columnCount() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int layoutItems(int width, bool apply) const;

    int minimumColumnWidth_;
    int columnSpacing_;
    int rowSpacing_;
    QList<QWidget*> items_;
};

} // namespace velmor
