#include "app/SettingsWindow.h"

#include "app/Screens.h"
#include "app/WindowList.h"

#include <QAction>
#include <QVBoxLayout>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace velmor {

SettingsWindow::SettingsWindow(const Screens& screens, QWidget* parent)
    : QWidget(parent, Qt::Window), screens_(screens) {
    setWindowTitle(u"Settings"_s);
    setMinimumSize(640, 480);
    resize(750, 650); // the preferences screen's own size
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    // Closed from the keyboard as desktop preference windows are.
    auto* closeWindow = new QAction(this);
    closeWindow->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)});
    connect(closeWindow, &QAction::triggered, this, &QWidget::close);
    addAction(closeWindow);
}

void SettingsWindow::present() {
    // A fresh screen on each opening, so it starts on its first page.
    if (content_) {
        content_->deleteLater();
    }
    content_ = screens_.preferences(this);
    layout()->addWidget(content_);
    show();
    if (windowHandle()) {
        makeKeyAndOrderFront(windowHandle());
    }
}

} // namespace velmor
