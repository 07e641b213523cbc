#include "library/SavedSelection.h"

#include "platform/json/StrictJson.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace velmor {

QJsonObject toJson(const SavedSelection& selection) {
    return QJsonObject{{u"requestId"_s, selection.requestId},
                       {u"eventId"_s, selection.eventId},
                       {u"filePath"_s, selection.filePath},
                       {u"savedAt"_s, strictjson::toReferenceSeconds(selection.savedAt)}};
}

std::optional<SavedSelection> savedSelectionFromJson(const QJsonObject& object) {
    bool ok = true;
    SavedSelection selection{
        strictjson::text(object, u"requestId"_s, ok), strictjson::text(object, u"eventId"_s, ok),
        strictjson::text(object, u"filePath"_s, ok), strictjson::referenceDate(object, u"savedAt"_s, ok)};
    if (!ok)
        return std::nullopt;
    return selection;
}

QByteArray encodeSavedSelections(const QList<SavedSelection>& selections) {
    QJsonArray array;
    for (const SavedSelection& selection : selections)
        array.append(toJson(selection));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<SavedSelection>> decodeSavedSelections(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<SavedSelection> selections;
    for (const QJsonValue& element : document.array()) {
        if (!element.isObject())
            return std::nullopt;
        auto selection = savedSelectionFromJson(element.toObject());
        if (!selection)
            return std::nullopt;
        selections.append(std::move(*selection));
    }
    return selections;
}

} // namespace velmor
