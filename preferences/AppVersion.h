#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace velmor {

// The version document ("version.json"): the newest release and where to get it. Every
// key is a required string; other keys are ignored.
struct AppVersion {
    QString latestVersion;
    QString downloadURL;
    QString releaseNotes;
    QString minimumVersion; // read by nothing
    QString releaseDate;    // read by nothing

    // The JSON keys, one per field, in field order.
    static const QStringList& codingKeys();

    // Throws the decoding DomainError when the body is not a JSON object or a key is
    // missing, null or not a string.
    static AppVersion decode(const QByteArray& body);
    QJsonObject encode() const;

    friend bool operator==(const AppVersion&, const AppVersion&) = default;
};

} // namespace velmor
