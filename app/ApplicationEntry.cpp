#include "app/ApplicationEntry.h"

#include "app/VelmorDJHostApp.h"
#include "platform/errors/ErrorText.h"
#include "platform/log/Log.h"
#include "platform/log/Redaction.h"
#include "platform/style/Look.h"

#include <QApplication>
#include <exception>

using namespace Qt::StringLiterals;

namespace velmor {

int runApplication(int argc, char** argv) {
    // Qt's own warnings name the addresses they concern (a browser that could not be found
    // for the sign-in page): never with their query.
    redactQtMessages();
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Velmor DJ Host"_s);
    QApplication::setApplicationDisplayName(u"Velmor DJ Host"_s);
    QApplication::setOrganizationDomain(u"Halvorn.Pelbrook.Mac"_s);
    QApplication::setDesktopFileName(u"Halvorn.Pelbrook.Mac"_s);
    style::applyDarkAppearance(app);

    std::unique_ptr<VelmorDJHostApp> description;
    try {
        description = std::make_unique<VelmorDJHostApp>();
    } catch (const std::exception& error) {
        // The shipped configuration file is required.
        logLine(u"❌ Cannot start: "_s + errorDescription(error));
        return 1;
    }
    description->start();
    return app.exec();
}

} // namespace velmor
