/*
 * Prepares an answer body for a log line, hiding the values of the given secret keys in a
 * top-level JSON object.
 */
#include "sources/LoggedBody.h"

#include "sources/Utf8Text.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace velmor {

std::optional<QString> bodyForLog(QByteArrayView body, const QStringList& secretKeys) {
    std::optional<QString> text = strictUtf8(body);
    // A body that is not valid UTF-8 gives nothing; with no secret keys the text goes out as it
    // came.
    if (!text || secretKeys.isEmpty())
        return text;
    QJsonDocument document = QJsonDocument::fromJson(body.toByteArray());
    if (!document.isObject())
        return text;
    QJsonObject object = document.object();
    bool redacted = false;
    for (const QString& key : secretKeys) {
        if (object.contains(key)) {
            object.insert(key, u"<redacted>"_s);
            redacted = true;
        }
    }
    // With no secret key present the original text is kept; otherwise the object is written again
    // compactly, which can change its spacing and key order.
    if (!redacted)
        return text;
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace velmor
