/*
 * Decodes and encodes the version document through one ordered key list. decode parses the body,
 * requires a JSON object, then walks codingKeys alongside an array of field pointers in the same
 * order, taking each value through required. encode writes the same keys by index. Reordering
 * codingKeys without the pointer array and the encode indices would put values into the wrong
 * fields.
 */
#include "preferences/AppVersion.h"

#include "platform/errors/DecodingError.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <array>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

QString required(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    // Absent and null both count as missing; a number or boolean is a type mismatch and is not
    // converted to text.
    if (value.isUndefined() || value.isNull())
        throw missingValue(key);
    if (!value.isString())
        throw typeMismatch(key, u"text"_s);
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
    // The error text carries the parser's message and the byte offset where parsing stopped.
    if (parseError.error != QJsonParseError::NoError)
        throw corruptedData(u"not JSON ("_s + parseError.errorString() + u" at offset "_s +
                            QString::number(parseError.offset) + u')');
    if (!document.isObject())
        throw corruptedData(u"not a JSON object"_s);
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
