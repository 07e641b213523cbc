#pragma once

#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace velmor::json {

// Strict reading of a JSON document received from outside, one object at a time: a
// required key that is missing or null, or a key of another kind, throws a decoding
// DomainError (platform/errors/DecodingError.h) whose description names the key by its
// coding path ("tracks.items[3].track.id"). Optional keys read as absent when missing or
// null. Keys not asked for are ignored.
class JsonObjectReader {
public:
    // The document's top-level object; throws when the bytes are not a JSON object.
    static JsonObjectReader parse(QByteArrayView document);

    explicit JsonObjectReader(QJsonObject object, QString codingPath = {});

    QString text(const QString& key) const;
    std::optional<QString> optionalText(const QString& key) const;
    qint64 integer(const QString& key) const; // a whole number
    std::optional<qint64> optionalInteger(const QString& key) const;
    JsonObjectReader object(const QString& key) const;
    std::optional<JsonObjectReader> optionalObject(const QString& key) const;
    // An array whose every element is an object.
    QList<JsonObjectReader> objects(const QString& key) const;

    // True when the key is there and holds null.
    bool isNull(const QString& key) const;

    const QString& codingPath() const { return path_; }

private:
    QString pathOf(const QString& key) const;
    [[noreturn]] void fail(const QString& key, const QString& expected) const;

    QJsonObject object_;
    QString path_;
};

} // namespace velmor::json
