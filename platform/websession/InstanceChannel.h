#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <sys/types.h>

class QLocalServer;

namespace velmor::websession {

// The per-user local socket through which a second start of the program hands its
// arguments to the running one: a callback address of the application's URL scheme
// (the browser starts the program with it, carrying the sign-in's identity token), or a
// plain request to come forward. Only the user's own processes take part: the socket
// lives in a folder only the user can reach, and each side checks the other's user id
// before anything is sent or taken.

// Whether a peer process runs as this program's user. Tests, which run as one user,
// replace it to play another.
using PeerCheck = std::function<bool(uid_t peerUid)>;
bool isOwnUser(uid_t uid);

// The socket's folder: $XDG_RUNTIME_DIR when it is private, else "<temporary
// folder>/Halvorn.Pelbrook.Mac-<uid>", made with mode 0700 when missing. Private means a
// real folder (a link in its place is refused, never followed), owned by the user, with
// no access for group or others. Empty, with a line logged, when neither is private.
QString instanceSocketFolder();
// The socket in that folder; empty when there is no private folder.
QString instanceSocketPath();

// Called early by the program's main: when another instance of the program runs as this
// user, hands it the URL argument (or asks it to come forward) and returns true: the
// caller exits then. Returns false when no instance answers, or when the socket's peer is
// another user (refused with a line logged, before anything is sent): the program then
// starts on its own.
bool forwardToRunningInstance(int argc, char** argv, const PeerCheck& ownUser = isOwnUser);

// The running instance's end of the channel. Delivers every address it is handed;
// whether one is accepted is the waiting sign-in's business.
class InstanceChannel final : public QObject {
    Q_OBJECT
public:
    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Starts listening; false (with a line logged) when the socket cannot be taken: no
    // private folder, or another instance of this user holds it. A socket of another user
    // in the way is replaced.
    bool listen(const QString& socketPath = instanceSocketPath());
    // Who may connect and who counts as this user's own instance (tests).
    void setPeerCheck(PeerCheck ownUser) { ownUser_ = std::move(ownUser); }

Q_SIGNALS:
    void urlReceived(const QUrl& url);
    // A second start without an address: the DJ wants the running window.
    void activationRequested();

private:
    void readConnection();
    QLocalServer* server_ = nullptr;
    PeerCheck ownUser_ = isOwnUser;
};

} // namespace velmor::websession
