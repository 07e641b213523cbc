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

// The value under "SavedExportSelections": the compact UTF-8 bytes of one JSON array.
// Decoding rejects the whole array when any element is faulty.
QByteArray encodeSavedSelections(const QList<SavedSelection>& selections);
std::optional<QList<SavedSelection>> decodeSavedSelections(const QByteArray& json);

} // namespace velmor
