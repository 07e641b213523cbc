#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QLocalServer;

namespace velmor::websession {

// The per-user local socket through which a second start of the program hands its
// arguments to the running one: a callback address of the application's URL scheme
// (the browser starts the program with it), or a plain request to come forward.
//
// The socket lives in $XDG_RUNTIME_DIR (private to the user) when set, else in the
// temporary folder with user-only access.
QString instanceSocketPath();

// Called early by the program's main: when another instance of the program runs, hands
// it the URL argument (or asks it to come forward) and returns true: the caller exits
// then. Returns false when no instance answers.
bool forwardToRunningInstance(int argc, char** argv);

// The running instance's end of the channel. Delivers every address it is handed;
// whether one is accepted is the waiting sign-in's business.
class InstanceChannel final : public QObject {
    Q_OBJECT
public:
    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Starts listening; false when the socket cannot be taken (another instance holds it).
    bool listen(const QString& socketPath = instanceSocketPath());

Q_SIGNALS:
    void urlReceived(const QUrl& url);
    // A second start without an address: the DJ wants the running window.
    void activationRequested();

private:
    void readConnection();
    QLocalServer* server_ = nullptr;
};

} // namespace velmor::websession
