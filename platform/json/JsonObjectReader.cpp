/*
 * Reads typed values out of a JSON object, leaving the kind checks for texts and integers to
 * strictjson and turning each rejection into a decoding error. Every accessor that rejects a value
 * goes through fail, which looks at the key again to choose between a missing-value and a
 * type-mismatch error. Nested readers carry a dotted coding path, so an error names the value's
 * full location.
 */
#include "platform/json/JsonObjectReader.h"

#include "platform/errors/DecodingError.h"
#include "platform/json/StrictJson.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace velmor::json {

namespace {

// QJsonObject::value returns undefined for a missing key, so both a missing key and a null count
// as absent.
bool isAbsent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

} // namespace

JsonObjectReader JsonObjectReader::parse(QByteArrayView document) {
    QJsonParseError error{};
    const QJsonDocument parsed =
        QJsonDocument::fromJson(QByteArray::fromRawData(document.data(), document.size()), &error);
    // The message carries the parser's description and its offset into the bytes; a well-formed
    // array or scalar document still fails below as not an object.
    if (error.error != QJsonParseError::NoError)
        throw corruptedData(u"not JSON ("_s + error.errorString() + u" at offset "_s +
                            QString::number(error.offset) + u')');
    if (!parsed.isObject())
        throw corruptedData(u"the document is not a JSON object"_s);
    return JsonObjectReader(parsed.object());
}

JsonObjectReader::JsonObjectReader(QJsonObject object, QString codingPath)
    : object_(std::move(object)), path_(std::move(codingPath)) {}

QString JsonObjectReader::pathOf(const QString& key) const {
    // At the top level the path is the bare key; nested under "tracks", the key "items" gives
    // "tracks.items".
    return path_.isEmpty() ? key : path_ + u'.' + key;
}

void JsonObjectReader::fail(const QString& key, const QString& expected) const {
    // A missing or null key becomes missingValue; any other value of the wrong kind becomes
    // typeMismatch naming the expected kind. Both branches throw.
    if (isAbsent(object_.value(key)))
        throw missingValue(pathOf(key));
    throw typeMismatch(pathOf(key), expected);
}

QString JsonObjectReader::text(const QString& key) const {
    bool ok = true;
    // ok starts true and is cleared by strictjson on a rejected value; the returned value is then
    // never used, because fail throws.
    QString value = strictjson::text(object_, key, ok);
    if (!ok)
        fail(key, u"a text"_s);
    return value;
}

std::optional<QString> JsonObjectReader::optionalText(const QString& key) const {
    bool ok = true;
    std::optional<QString> value = strictjson::optionalText(object_, key, ok);
    if (!ok)
        fail(key, u"a text"_s);
    return value;
}

qint64 JsonObjectReader::integer(const QString& key) const {
    bool ok = true;
    const qint64 value = strictjson::integer(object_, key, ok);
    if (!ok)
        fail(key, u"a whole number"_s);
    return value;
}

std::optional<qint64> JsonObjectReader::optionalInteger(const QString& key) const {
    bool ok = true;
    const std::optional<qint64> value = strictjson::optionalInteger(object_, key, ok);
    if (!ok)
        fail(key, u"a whole number"_s);
    return value;
}

JsonObjectReader JsonObjectReader::object(const QString& key) const {
    const QJsonValue value = object_.value(key);
    if (!value.isObject())
        fail(key, u"an object"_s);
    return JsonObjectReader(value.toObject(), pathOf(key));
}

std::optional<JsonObjectReader> JsonObjectReader::optionalObject(const QString& key) const {
    // Missing or null yields nothing, but any other value that is not an object still throws a
    // type mismatch through object().
    if (isAbsent(object_.value(key)))
        return std::nullopt;
    return object(key);
}

QList<JsonObjectReader> JsonObjectReader::objects(const QString& key) const {
    const QJsonValue value = object_.value(key);
    if (!value.isArray())
        fail(key, u"an array"_s);
    const QJsonArray array = value.toArray();
    QList<JsonObjectReader> elements;
    elements.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        // The path appends the index, for example "items[3]", so readers made from the element
        // report paths like "tracks.items[3].track.id".
        const QString elementPath = pathOf(key) + u'[' + QString::number(i) + u']';
        // A null element is an error, not skipped; one bad element fails the whole array.
        if (isAbsent(element))
            throw missingValue(elementPath);
        if (!element.isObject())
            throw typeMismatch(elementPath, u"an object"_s);
        elements.append(JsonObjectReader(element.toObject(), elementPath));
    }
    return elements;
}

bool JsonObjectReader::isNull(const QString& key) const {
    // A missing key reads as undefined, not null, so this is false for an absent key.
    return object_.value(key).isNull();
}

} // namespace velmor::json
