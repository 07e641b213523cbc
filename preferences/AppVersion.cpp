#include "preferences/AppVersion.h"

#include "platform/errors/DomainError.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <array>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

const QString decodingDomain = u"VersionDocument"_s;

enum DecodingCode { dataCorrupted = 1, keyNotFound = 2, valueNotFound = 3, typeMismatch = 4 };

QString required(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        throw DomainError(decodingDomain, keyNotFound, u"The version document has no \""_s + key + u"\"."_s);
    if (value.isNull())
        throw DomainError(decodingDomain, valueNotFound,
                          u"\""_s + key + u"\" in the version document is null."_s);
    if (!value.isString())
        throw DomainError(decodingDomain, typeMismatch,
                          u"\""_s + key + u"\" in the version document is not text."_s);
    return value.toString();
}

} // namespace

const QStringList& AppVersion::codingKeys() {
    static const QStringList keys{u"latestVersion"_s, u"downloadURL"_s, u"releaseNotes"_s,
                                  u"minimumVersion"_s, u"releaseDate"_s};
    return keys;
}

AppVersion AppVersion::decode(const QByteArray& body) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw DomainError(decodingDomain, dataCorrupted,
                          u"The version document is not valid JSON ("_s + parseError.errorString() +
                              u" at offset "_s + QString::number(parseError.offset) + u")."_s);
    if (!document.isObject())
        throw DomainError(decodingDomain, typeMismatch, u"The version document is not a JSON object."_s);
    const QJsonObject object = document.object();
    const QStringList& keys = codingKeys();
    AppVersion version;
    std::array<QString*, 5> fields{&version.latestVersion, &version.downloadURL, &version.releaseNotes,
                                   &version.minimumVersion, &version.releaseDate};
    for (qsizetype i = 0; i < keys.size(); ++i)
        *fields[static_cast<size_t>(i)] = required(object, keys.at(i));
    return version;
}

QJsonObject AppVersion::encode() const {
    const QStringList& keys = codingKeys();
    return QJsonObject{{keys.at(0), latestVersion},
                       {keys.at(1), downloadURL},
                       {keys.at(2), releaseNotes},
                       {keys.at(3), minimumVersion},
                       {keys.at(4), releaseDate}};
}

} // namespace velmor
