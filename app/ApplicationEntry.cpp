#include "app/ApplicationEntry.h"

#include "app/QuitCommand.h"
#include "app/VelmorDJHostApp.h"
#include "appstate/HostedServices.h"
#include "platform/errors/ErrorText.h"
#include "platform/log/Log.h"
#include "platform/log/Redaction.h"
#include "platform/process/TerminationSignals.h"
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
    // From here a desktop logout, kill or Ctrl+C ends the program the way File ▸ Quit does; the
    // same one again while it is ending ends it at once. Once the event loop is over, however
    // it was asked to end, a signal is part of that end: it must not end the waits below.
    bool ending = false;
    const process::TerminationSignals termination([&ending] {
        if (!ending)
            quitProgram();
    });
    const int exitCode = app.exec();
    ending = true;
    // However it was asked for, the end: a sign-in still on its way to the keychain, then the
    // description with what its services leave to write (the user defaults' and the match
    // cache's waiting writes).
    description->hostedServices().finish();
    description.reset();
    return exitCode;
}

} // namespace velmor
