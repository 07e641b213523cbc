#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

// Strict readers and writers shared by the JSON coding of the records: a key of the
// wrong kind is a decoding failure, a missing optional key reads as absent.
namespace velmor::recordjson {

QJsonValue fromDate(const QDateTime& date);
void putOptional(QJsonObject& object, const QString& key, const std::optional<QString>& text);

// Each sets ok to false when the key is missing or of another kind.
QString text(const QJsonObject& object, const QString& key, bool& ok);
bool boolean(const QJsonObject& object, const QString& key, bool& ok);
qint64 integer(const QJsonObject& object, const QString& key, bool& ok); // a whole number
double number(const QJsonObject& object, const QString& key, bool& ok);
QDateTime date(const QJsonObject& object, const QString& key, bool& ok); // ISO 8601 text
// Absent when the key is missing or null; a value of another kind sets ok to false.
std::optional<QString> optionalText(const QJsonObject& object, const QString& key, bool& ok);
std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& key, bool& ok);
std::optional<double> optionalNumber(const QJsonObject& object, const QString& key, bool& ok);

} // namespace velmor::recordjson
