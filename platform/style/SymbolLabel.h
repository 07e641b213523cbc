#pragma once

#include <QColor>
#include <QLabel>

namespace velmor::style {

// A system symbol in one colour at a fixed size.
class SymbolLabel : public QLabel {
    Q_OBJECT
public:
    SymbolLabel(const QString& symbol, const QColor& color, int size, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol, const QColor& color);
    QString symbol() const { return symbol_; }

private:
    QString symbol_;
    int size_;
};

} // namespace velmor::style
