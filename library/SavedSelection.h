#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace velmor {

// The DJ's chosen file for one request of one event.
struct SavedSelection {
    QString requestId;
    QString eventId; // the event's join code
    QString filePath;
    QDateTime savedAt;
};

// The stored JSON form: field names as keys, savedAt as seconds since 2001-01-01.
QJsonObject toJson(const SavedSelection& selection);
std::optional<SavedSelection> savedSelectionFromJson(const QJsonObject& object);

// What a stored array of saved choices holds: every element that decodes, in order, and
// whether anything did not (an element, or the array's own text).
struct DecodedSelections {
    QList<SavedSelection> selections;
    bool damaged = false;
};

// The value under "SavedExportSelections": the compact UTF-8 bytes of one JSON array.
// Decoding keeps each element that reads; text that is not well-formed is salvaged around
// the damage.
QByteArray encodeSavedSelections(const QList<SavedSelection>& selections);
DecodedSelections decodeSavedSelections(const QByteArray& json);

} // namespace velmor
