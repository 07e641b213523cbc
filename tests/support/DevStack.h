#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace velmor::test {

// A user of the Authentication emulator, with the tokens the services accept.
struct EmulatorUser {
    QString uid;
    QString idToken;
    QString refreshToken;
    bool anonymous = true;
};

// The test profile of the local service stack (devstack/stack.sh), as the test run's
// environment names it.
namespace devstack {

QString firestoreHost();  // "127.0.0.1:18085"
QString authHost();       // "127.0.0.1:19099"
QString functionsHost();  // "127.0.0.1:15001"
QString webStandInHost(); // "127.0.0.1:18095"
QString projectId();      // the stack's own project (the Functions emulator writes there)

// The music services stand-in (token service, catalog, Spotify accounts and Web API),
// "127.0.0.1:18090".
QString musicStandInHost();

// A project id no other test uses: an empty database of its own, so tests can run in
// parallel against one emulator.
QString freshProjectId();
// Deletes every document of the project's default database.
void resetFirestore(const QString& projectId);
// A document of the stack's own project (as the backend and the guests write there) by its
// path ("events/E/requests/r1"), and the header that reads and writes it as the owner.
QUrl documentUrl(const QString& path);
extern const QList<QPair<QByteArray, QByteArray>> asOwner;
// Sets the document's fields (Firestore REST form) as the owner; a refusal fails the test.
void writeDocument(const QString& path, const QJsonObject& fields);

EmulatorUser signUpAnonymous();
// A signed-in Apple-ID user (unsigned Apple ID token, which the emulator accepts).
EmulatorUser signInWithApple(const QString& appleSubject, const QString& email = {});
// Deletes the user at the Authentication emulator, as the DJ's other device would: the
// program still holds its tokens.
void deleteUser(const QString& idToken);
// An unsigned ID token the Firestore emulator takes as request.auth.
QString unsignedIdToken(const QString& uid, const QString& signInProvider = QStringLiteral("apple.com"));
// An unsigned Apple ID token for the given subject, nonce (already hashed) and e-mail.
QString unsignedAppleIdToken(const QString& subject, const QString& hashedNonce, const QString& email = {});

} // namespace devstack
} // namespace velmor::test
