/*
 * Converts saved choices to and from their stored JSON. toJson and savedSelectionFromJson handle a
 * single choice. The array encoder and decoder build on them, and the decoder keeps each element
 * that reads while flagging any loss.
 */
#include "library/SavedSelection.h"

#include "platform/json/JsonSalvage.h"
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
    // One flag is passed to all four reads and checked once afterwards; a selection is returned
    // only while it is still true.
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

DecodedSelections decodeSavedSelections(const QByteArray& json) {
    DecodedSelections decoded;
    const strictjson::SalvagedJson document = strictjson::readDocument(json, QJsonValue::Array);
    // A fault reported by the salvaging read marks the result damaged even when elements were
    // recovered around it.
    decoded.damaged = !document.fault.isEmpty();
    const QJsonArray elements = document.value.toArray();
    for (const QJsonValue& element : std::as_const(elements)) {
        std::optional<SavedSelection> selection;
        // A non-object element and one that fails to decode are both skipped and mark the result
        // damaged: [good, 5, good] gives two selections and damaged true.
        if (element.isObject())
            selection = savedSelectionFromJson(element.toObject());
        if (selection)
            decoded.selections.append(std::move(*selection));
        else
            decoded.damaged = true;
    }
    return decoded;
}

} // namespace velmor
