/*
 * Implements the strict readers. Each one returns the value when the key holds the expected kind;
 * otherwise it clears ok and returns an empty or zero value. No reader sets ok back to true, so
 * one flag collects the failures across a whole record.
 */
#include "backend/RecordJson.h"

#include <QTimeZone>

namespace velmor::recordjson {

QJsonValue fromDate(const QDateTime& date) {
    // Dates are stored as UTC ISO text with milliseconds, the same form date() parses.
    return date.toUTC().toString(Qt::ISODateWithMs);
}

void putOptional(QJsonObject& object, const QString& key, const std::optional<QString>& text) {
    if (text)
        object.insert(key, *text);
}

QString text(const QJsonObject& object, const QString& key, bool& ok) {
    const QJsonValue value = object.value(key);
    if (!value.isString()) {
        ok = false;
        return {};
    }
    return value.toString();
}

bool boolean(const QJsonObject& object, const QString& key, bool& ok) {
    const QJsonValue value = object.value(key);
    if (!value.isBool()) {
        ok = false;
        return false;
    }
    return value.toBool();
}

qint64 integer(const QJsonObject& object, const QString& key, bool& ok) {
    const QJsonValue value = object.value(key);
    // toInteger gives its default for a fractional number, so two defaults tell it apart.
    if (!value.isDouble() || value.toInteger(0) != value.toInteger(1)) {
        ok = false;
        return 0;
    }
    return value.toInteger();
}

QDateTime date(const QJsonObject& object, const QString& key, bool& ok) {
    const QJsonValue value = object.value(key);
    QDateTime parsed;
    if (value.isString())
        parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    // A missing key, a wrong kind and unparseable text all leave parsed invalid, so this one check
    // covers all three.
    if (!parsed.isValid()) {
        ok = false;
        return {};
    }
    return parsed.toUTC();
}

std::optional<QString> optionalText(const QJsonObject& object, const QString& key, bool& ok) {
    const QJsonValue value = object.value(key);
    // Null counts as absent here, whereas text() fails on null.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString()) {
        ok = false;
        return std::nullopt;
    }
    return value.toString();
}

} // namespace velmor::recordjson
