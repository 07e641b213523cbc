/*
 * Converts the user-defaults file between bytes and a Content of typed values, unreadable members
 * and fault lines. decode salvages the text into a JSON object and passes each member to
 * decodeMember. decodeMember either stores a QVariant under values or stores what it found under
 * unreadable, adding a fault line. encode wraps unreadable entries in the "unreadable" kind, then
 * writes each value through encodeValue. Members written as unreadable read back into unreadable
 * with no new fault, so they survive any number of round trips.
 */
#include "platform/settings/UserDefaultsFile.h"

#include "platform/json/JsonSalvage.h"
#include "platform/json/StrictJson.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace velmor::settings {

namespace {

// The kind under which encode wraps an unreadable member, and which decodeMember recognises on the
// way back in.
const QString unreadableKind = u"unreadable"_s;

// Picks the kind by the variant's exact meta type. Any other type, int and float included, gives
// Undefined, which encode then leaves out. Dates are converted to UTC and written with
// milliseconds.
QJsonValue encodeValue(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return QJsonObject{{u"text"_s, value.toString()}};
    case QMetaType::QStringList:
        return QJsonObject{{u"list"_s, QJsonArray::fromStringList(value.toStringList())}};
    case QMetaType::QByteArray:
        return QJsonObject{{u"data"_s, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QDateTime:
        return QJsonObject{{u"date"_s, value.toDateTime().toUTC().toString(Qt::ISODateWithMs)}};
    case QMetaType::Bool:
        return QJsonObject{{u"bool"_s, value.toBool()}};
    case QMetaType::LongLong:
        return QJsonObject{{u"integer"_s, value.toLongLong()}};
    case QMetaType::Double:
        return QJsonObject{{u"number"_s, value.toDouble()}};
    default:
        return QJsonValue::Undefined;
    }
}

// One member into the content: its value, or the key as unreadable, with a line for each
// fault found.
void decodeMember(const QString& key, const QJsonValue& stored, UserDefaultsFile::Content& content) {
    const auto unreadable = [&](const QString& why) {
        // An Undefined value is kept as null, so the key still has a value to write back under the
        // unreadable kind.
        content.unreadable.insert(key, stored.isUndefined() ? QJsonValue(QJsonValue::Null) : stored);
        content.faults.append(u"\""_s + key + u"\": "_s + why);
    };
    const QJsonObject object = stored.toObject();
    // A non-object converts to an empty object, so its size also fails the check. For example,
    // {"text": "a", "bool": true} has two members and is unreadable.
    if (!stored.isObject() || object.size() != 1)
        return unreadable(u"not an object naming one kind"_s);
    const QString kind = object.begin().key();
    const QJsonValue value = object.begin().value();
    if (kind == unreadableKind) {
        // Found unreadable before, and moved aside then: kept as it is, no new fault.
        content.unreadable.insert(key, value.isUndefined() ? QJsonValue(QJsonValue::Null) : value);
        return;
    }
    QVariant decoded;
    if (kind == u"text" && value.isString()) {
        decoded = value.toString();
    } else if (kind == u"list" && value.isArray()) {
        QStringList list;
        const QJsonArray elements = value.toArray();
        // Each element that is not text is dropped with its own fault, while the others are kept.
        // For example, ["a", 2, "b"] gives the list a, b and one fault for element 1.
        for (qsizetype i = 0; i < elements.size(); ++i) {
            if (elements[i].isString())
                list.append(elements[i].toString());
            else
                content.faults.append(u"\""_s + key + u"\": element "_s + QString::number(i) +
                                      u" is not text"_s);
        }
        decoded = list;
    } else if (kind == u"data" && value.isString()) {
        const QByteArray text = value.toString().toLatin1();
        // The value is only kept without a fault when the strict decoder accepts the text.
        if (std::optional<QByteArray> bytes = strictjson::strictBase64(text)) {
            decoded = *bytes;
        } else {
            // Characters outside the alphabet are passed over, as a stray one should be.
            decoded = QByteArray::fromBase64(text);
            content.faults.append(u"\""_s + key + u"\": damaged Base64"_s);
        }
    } else if (kind == u"date" && value.isString()) {
        // Only a date that its stored form, in UTC, can give back (years 1 to 9999).
        const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        // The parsed date is encoded again and read back. If the result differs, decoded stays
        // invalid, and the check below turns the member into unreadable.
        if (date.isValid() && QDateTime::fromString(encodeValue(date).toObject().value(u"date"_s).toString(),
                                                    Qt::ISODateWithMs) == date)
            decoded = date;
    } else if (kind == u"bool" && value.isBool()) {
        decoded = value.toBool();
    } else if (kind == u"integer" && strictjson::isInteger(value)) {
        // This is reached only after isInteger accepted the value. It is stored as qint64, so
        // encode writes the integer kind again.
        decoded = QVariant::fromValue<qint64>(value.toInteger());
    } else if (kind == u"number" && strictjson::isFiniteNumber(value)) {
        decoded = value.toDouble();
    }
    // A kind whose JSON type does not match, an unknown kind, or a failed date check all arrive
    // here invalid. For example, {"bool": "yes"} becomes unreadable with this fault.
    if (!decoded.isValid())
        return unreadable(u"no readable value of kind \""_s + kind + u'"');
    content.values.insert(key, decoded);
}

} // namespace

UserDefaultsFile::Content UserDefaultsFile::decode(const QByteArray& bytes) {
    Content content;
    // Empty or whitespace-only input reads as an empty file, with no values and no faults.
    if (bytes.trimmed().isEmpty())
        return content;
    // The salvage fault is recorded, but whatever object could be recovered is still decoded
    // member by member.
    const strictjson::SalvagedJson document = strictjson::readDocument(bytes, QJsonValue::Object);
    if (!document.fault.isEmpty())
        content.faults.append(document.fault);
    const QJsonObject root = document.value.toObject();
    for (auto it = root.begin(); it != root.end(); ++it)
        decodeMember(it.key(), it.value(), content);
    return content;
}

QByteArray UserDefaultsFile::encode(const QMap<QString, QVariant>& values,
                                    const QMap<QString, QJsonValue>& unreadable) {
    QJsonObject root;
    // Unreadable entries go in first, so a key that is also in values is overwritten by its
    // readable value when that value can be encoded.
    for (auto it = unreadable.begin(); it != unreadable.end(); ++it)
        root.insert(it.key(), QJsonObject{{unreadableKind, it.value()}});
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QJsonValue value = encodeValue(it.value());
        if (!value.isUndefined())
            root.insert(it.key(), value);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace velmor::settings
