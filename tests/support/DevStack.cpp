#include "tests/support/DevStack.h"

#include "tests/support/HttpJson.h"

#include <QDateTime>
#include <QJsonObject>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace velmor::test::devstack {

namespace {

QString env(const char* name, const char* fallback) {
    // An unset variable and an empty one both fall back to the default.
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? QString::fromUtf8(fallback) : QString::fromUtf8(value);
}

QByteArray base64Url(const QByteArray& bytes) {
    // JWT segments use the URL-safe alphabet without trailing '=' padding.
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString unsignedJwt(const QJsonObject& payload) {
    const QByteArray header =
        base64Url(QJsonDocument(QJsonObject{{u"alg"_s, u"none"_s}, {u"typ"_s, u"JWT"_s}})
                      .toJson(QJsonDocument::Compact));
    const QByteArray body = base64Url(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    // The trailing dot leaves the signature segment empty, matching alg none.
    return QString::fromLatin1(header + '.' + body + '.');
}

EmulatorUser userFrom(const HttpResponse& response, bool anonymous) {
    // A refused call is reported, but the fields are still read, giving empty strings where the
    // reply lacks them.
    EXPECT_EQ(response.status, 200) << response.body.toStdString();
    const QJsonObject object = response.json().object();
    return EmulatorUser{object.value(u"localId"_s).toString(), object.value(u"idToken"_s).toString(),
                        object.value(u"refreshToken"_s).toString(), anonymous};
}

QUrl authUrl(const QString& method) {
    return QUrl(u"http://"_s + authHost() + u"/identitytoolkit.googleapis.com/v1/accounts:"_s + method +
                u"?key=fake-api-key"_s);
}

} // namespace

QString firestoreHost() {
    return env("VELMOR_FIRESTORE_EMULATOR", "127.0.0.1:18085");
}
QString authHost() {
    return env("VELMOR_AUTH_EMULATOR", "127.0.0.1:19099");
}
QString functionsHost() {
    return env("VELMOR_FUNCTIONS_EMULATOR", "127.0.0.1:15001");
}
QString webStandInHost() {
    return env("VELMOR_WEB_STANDIN", "127.0.0.1:18095");
}
QString musicStandInHost() {
    return env("VELMOR_MUSIC_STANDIN", "127.0.0.1:18090");
}
QString projectId() {
    return env("VELMOR_PROJECT_ID", "demo-velmor");
}

QString freshProjectId() {
    // Id128 prints the UUID as 32 hex digits without braces or dashes, and the first 16 of them
    // follow the "demo-t-" prefix.
    return u"demo-t-"_s + QUuid::createUuid().toString(QUuid::Id128).left(16);
}

void resetFirestore(const QString& project) {
    const auto response =
        httpCall("DELETE", QUrl(u"http://"_s + firestoreHost() + u"/emulator/v1/projects/"_s + project +
                                u"/databases/(default)/documents"_s));
    // ASSERT_EQ leaves only this function on failure.
    ASSERT_EQ(response.status, 200) << response.body.toStdString();
}

const QList<QPair<QByteArray, QByteArray>> asOwner{{"Authorization", "Bearer owner"}};

QUrl documentUrl(const QString& path) {
    return QUrl(u"http://"_s + firestoreHost() + u"/v1/projects/"_s + projectId() +
                u"/databases/(default)/documents/"_s + path);
}

void writeDocument(const QString& path, const QJsonObject& fields) {
    // PATCH without an update mask replaces the document's fields wholesale, and it creates the
    // document if it does not exist.
    const auto response = httpCall("PATCH", documentUrl(path),
                                   QJsonDocument(QJsonObject{{u"fields"_s, fields}}).toJson(), asOwner);
    ASSERT_EQ(response.status, 200) << response.body.toStdString();
}

EmulatorUser signUpAnonymous() {
    return userFrom(httpCall("POST", authUrl(u"signUp"_s), R"({"returnSecureToken":true})"), true);
}

QString unsignedAppleIdToken(const QString& subject, const QString& hashedNonce, const QString& email) {
    // The token is issued now and valid for one hour: exp is iat plus 3600 seconds.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QJsonObject payload{{u"iss"_s, u"https://appleid.apple.com"_s},
                        {u"aud"_s, u"Halvorn.Pelbrook.Mac"_s},
                        {u"sub"_s, subject},
                        {u"iat"_s, now},
                        {u"exp"_s, now + 3600}};
    // An empty nonce or e-mail leaves that claim out of the token.
    if (!hashedNonce.isEmpty())
        payload.insert(u"nonce"_s, hashedNonce);
    if (!email.isEmpty())
        payload.insert(u"email"_s, email);
    return unsignedJwt(payload);
}

EmulatorUser signInWithApple(const QString& appleSubject, const QString& email) {
    // The Apple token goes form-encoded inside postBody, with no nonce.
    const QString postBody =
        u"id_token="_s + unsignedAppleIdToken(appleSubject, {}, email) + u"&providerId=apple.com"_s;
    const QJsonObject request{{u"postBody"_s, postBody},
                              {u"requestUri"_s, u"http://localhost"_s},
                              {u"returnSecureToken"_s, true},
                              {u"returnIdpCredential"_s, true}};
    return userFrom(httpCall("POST", authUrl(u"signInWithIdp"_s), QJsonDocument(request).toJson()), false);
}

void deleteUser(const QString& idToken) {
    const auto response =
        httpCall("POST", authUrl(u"delete"_s), QJsonDocument(QJsonObject{{u"idToken"_s, idToken}}).toJson());
    EXPECT_EQ(response.status, 200) << response.body.toStdString();
}

QString unsignedIdToken(const QString& uid, const QString& signInProvider) {
    // The uid fills both sub and user_id, and the provider goes into the firebase claim as
    // sign_in_provider.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return unsignedJwt(QJsonObject{{u"sub"_s, uid},
                                   {u"user_id"_s, uid},
                                   {u"iat"_s, now},
                                   {u"exp"_s, now + 3600},
                                   {u"firebase"_s, QJsonObject{{u"sign_in_provider"_s, signInProvider}}}});
}

} // namespace velmor::test::devstack
