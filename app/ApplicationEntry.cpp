#include "app/ApplicationEntry.h"

#include "app/MainWindow.h"
#include "app/VelmorDJHostApp.h"
#include "appstate/HostedServices.h"
#include "platform/errors/ErrorText.h"
#include "platform/log/Log.h"
#include "platform/log/Redaction.h"
#include "platform/process/TerminationSignals.h"
#include "platform/style/Look.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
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
    // From here a desktop logout, kill or Ctrl+C ends the program through File ▸ Quit; the same
    // one again while it is ending ends it at once. The command makes one quit at a time: once a
    // quit is under way, or the event loop is over however it was asked to end, a signal or the
    // key is part of that end and does not end the waits below. (The action goes with the main
    // window, before the description's own end is over.)
    const QPointer<QAction> quit = description->mainWindow()->quitAction();
    const process::TerminationSignals termination([quit] {
        if (quit)
            quit->trigger();
    });
    const int exitCode = app.exec();
    // However it was asked for, the end: a sign-in still on its way to the keychain, then the
    // description with what its services leave to write (the user defaults' and the match
    // cache's waiting writes).
    description->hostedServices().finish();
    description.reset();
    return exitCode;
}

} // namespace velmor
