#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace velmor::settings {

// The form of the user-defaults file: one JSON object whose members each hold one value in
// an object naming its kind: {"text": "…"}, {"list": ["…"]}, {"data": "<Base64>"},
// {"date": "<ISO 8601 UTC>"}, {"bool": true}, {"integer": 1}, {"number": 0.5}. A member
// that could not be read once is written back as {"unreadable": <what was found>}, so the
// key stays present (a present key is never a first run) and nothing found is dropped.
//
// Reading keeps what can be read, key by key and, in a list, element by element; text that
// is not well-formed JSON is salvaged around the damage.
class UserDefaultsFile {
public:
    struct Content {
        // Readable values by key, as QString, QStringList, QByteArray, QDateTime, bool,
        // qint64 or double.
        QMap<QString, QVariant> values;
        // Keys present whose value could not be read, with what was found for them.
        QMap<QString, QJsonValue> unreadable;
        // What did not read, one line each; empty when the file read whole.
        QStringList faults;

        friend bool operator==(const Content&, const Content&) = default;
    };

    static Content decode(const QByteArray& bytes);
    // Pretty-printed, so that damage stays on its line. Values of other types are left out.
    static QByteArray encode(const QMap<QString, QVariant>& values,
                             const QMap<QString, QJsonValue>& unreadable);
};

} // namespace velmor::settings
