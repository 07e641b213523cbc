#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <functional>

namespace velmor {

// Presents a sheet while a flag is true: a fresh sheet each time the flag turns true, the
// flag set back to false when the sheet closes (by its own action or by the DJ), and the
// sheet closed when the flag turns false elsewhere. Call sync() whenever the flag may have changed.
class SheetPresenter : public QObject {
    Q_OBJECT
public:
    using Flag = std::function<bool()>;
    using SetFlag = std::function<void(bool)>;
    // None: there is no such sheet here, and the flag is set back at once.
    using MakeSheet = std::function<QDialog*(QWidget* parent)>;

    SheetPresenter(QWidget* host, Flag flag, SetFlag setFlag, MakeSheet makeSheet);
    ~SheetPresenter() override;

    void sync();
    QDialog* sheet() const { return sheet_; }

private:
    void sheetClosed(QDialog* sheet);

    QWidget* host_;
    Flag flag_;
    SetFlag setFlag_;
    MakeSheet makeSheet_;
    QPointer<QDialog> sheet_;
};

} // namespace velmor
