#include "platform/settings/UserDefaults.h"

#include <QDir>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <mutex>

using namespace Qt::StringLiterals;

namespace velmor::settings {

namespace {

// On disk: one JSON object; each value is an object with one member naming its kind,
// {"text": "…"}, {"list": ["…"]}, {"data": "<Base64>"}, {"date": "<ISO 8601 UTC>"},
// {"bool": true}, {"integer": 1}, {"number": 0.5}.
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

QVariant decodeValue(const QJsonValue& stored) {
    const QJsonObject object = stored.toObject();
    if (object.size() != 1)
        return {};
    const QString kind = object.begin().key();
    const QJsonValue value = object.begin().value();
    if (kind == u"text" && value.isString())
        return value.toString();
    if (kind == u"list" && value.isArray()) {
        QStringList list;
        for (const QJsonValue& element : value.toArray()) {
            if (!element.isString())
                return {};
            list.append(element.toString());
        }
        return list;
    }
    if (kind == u"data" && value.isString())
        return QByteArray::fromBase64(value.toString().toLatin1());
    if (kind == u"date" && value.isString())
        return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (kind == u"bool" && value.isBool())
        return value.toBool();
    if (kind == u"integer" && value.isDouble())
        return QVariant::fromValue<qint64>(value.toInteger());
    if (kind == u"number" && value.isDouble())
        return value.toDouble();
    return {};
}

bool readJson(QIODevice& device, QSettings::SettingsMap& map) {
    const QByteArray bytes = device.readAll();
    if (bytes.trimmed().isEmpty())
        return true;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject root = document.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        QVariant value = decodeValue(it.value());
        if (value.isValid())
            map.insert(it.key(), value);
    }
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map) {
    QJsonObject root;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QJsonValue value = encodeValue(it.value());
        if (!value.isUndefined())
            root.insert(it.key(), value);
    }
    return device.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) >= 0;
}

QSettings::Format jsonFormat() {
    static std::once_flag once;
    static QSettings::Format format = QSettings::InvalidFormat;
    std::call_once(once, [] { format = QSettings::registerFormat(u"json"_s, readJson, writeJson); });
    return format;
}

} // namespace

UserDefaults::UserDefaults(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, jsonFormat())) {}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard() {
    // Process-wide and never destroyed, like the platform's standard defaults.
    static auto* instance = new UserDefaults(standardFilePath());
    return *instance;
}

QString UserDefaults::standardFilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + u"/.config"_s;
    return QDir::cleanPath(base) + u"/Halvorn.Pelbrook.Mac/Halvorn.Pelbrook.Mac.json"_s;
}

QString UserDefaults::filePath() const {
    return settings_->fileName();
}

bool UserDefaults::contains(const QString& key) const {
    return settings_->contains(key);
}

namespace {

template <typename T>
std::optional<T> typed(const QSettings& settings, const QString& key, QMetaType::Type type) {
    const QVariant value = settings.value(key);
    if (value.metaType().id() != type)
        return std::nullopt;
    return value.value<T>();
}

} // namespace

std::optional<QString> UserDefaults::string(const QString& key) const {
    return typed<QString>(*settings_, key, QMetaType::QString);
}
std::optional<QStringList> UserDefaults::stringArray(const QString& key) const {
    return typed<QStringList>(*settings_, key, QMetaType::QStringList);
}
std::optional<QByteArray> UserDefaults::data(const QString& key) const {
    return typed<QByteArray>(*settings_, key, QMetaType::QByteArray);
}
std::optional<QDateTime> UserDefaults::date(const QString& key) const {
    return typed<QDateTime>(*settings_, key, QMetaType::QDateTime);
}
std::optional<bool> UserDefaults::boolean(const QString& key) const {
    return typed<bool>(*settings_, key, QMetaType::Bool);
}
std::optional<qint64> UserDefaults::integer(const QString& key) const {
    return typed<qint64>(*settings_, key, QMetaType::LongLong);
}
std::optional<double> UserDefaults::number(const QString& key) const {
    return typed<double>(*settings_, key, QMetaType::Double);
}

void UserDefaults::set(const QString& key, const QVariant& value) {
    settings_->setValue(key, value);
    settings_->sync();
}

void UserDefaults::setString(const QString& key, const QString& value) {
    set(key, value);
}
void UserDefaults::setStringArray(const QString& key, const QStringList& value) {
    set(key, value);
}
void UserDefaults::setData(const QString& key, const QByteArray& value) {
    set(key, value);
}
void UserDefaults::setDate(const QString& key, const QDateTime& value) {
    set(key, value);
}
void UserDefaults::setBoolean(const QString& key, bool value) {
    set(key, value);
}
void UserDefaults::setInteger(const QString& key, qint64 value) {
    set(key, QVariant::fromValue<qint64>(value));
}
void UserDefaults::setNumber(const QString& key, double value) {
    set(key, value);
}

void UserDefaults::remove(const QString& key) {
    settings_->remove(key);
    settings_->sync();
}

} // namespace velmor::settings
