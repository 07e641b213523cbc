#include "app/ApplicationEntry.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

namespace velmor {

int runApplication(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Velmor DJ Host"));
    window.setMinimumSize(900, 600);
    auto* label = new QLabel(QStringLiteral("Velmor DJ Host"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.show();
    return app.exec();
}

} // namespace velmor
