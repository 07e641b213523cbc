/*
 * Loads, saves and replaces the DJ's saved file choices under a user-defaults key, leaving byte
 * encoding to encodeSavedSelections and decodeSavedSelections and storage, damaged copies and
 * write retries to settings::UserDefaults. replaceSelection reads the stored array, drops entries
 * for the same request and event, appends the new choice and writes the whole array back.
 */
#include "workspace/UserDefaultsActor.h"

#include "platform/instance/SharedInstance.h"
#include "platform/settings/UserDefaults.h"

using namespace Qt::StringLiterals;

namespace velmor {

UserDefaultsActor& UserDefaultsActor::shared() {
    return SharedInstance<UserDefaultsActor>::get(u"UserDefaultsActor");
}

DecodedSelections UserDefaultsActor::readSelections(const QString& key) const {
    // Bytes decode to whatever elements read; an absent key gives an empty list that is not marked
    // damaged.
    if (const auto bytes = defaults_.data(key))
        return decodeSavedSelections(*bytes);
    // Present but not bytes: whatever it holds is not to be saved over unkept.
    return DecodedSelections{{}, defaults_.contains(key)};
}

QList<SavedSelection> UserDefaultsActor::loadSelections(const QString& key) const {
    return readSelections(key).selections;
}

void UserDefaultsActor::saveSelections(const QList<SavedSelection>& selections, const QString& key) {
    defaults_.setData(key, encodeSavedSelections(selections));
}

void UserDefaultsActor::replaceSelection(const SavedSelection& selection, const QString& key) {
    DecodedSelections stored = readSelections(key);
    // If the damaged value cannot be kept as a copy, nothing is written and the stored value stays
    // as it was.
    if (stored.damaged &&
        !defaults_.keepDamagedCopy(u"the saved file choices under \""_s + key + u"\" did not read whole"_s))
        return;
    QList<SavedSelection>& selections = stored.selections;
    // Every stored entry with the same request and event pair goes, so after the append exactly
    // one remains, at the end.
    selections.removeIf([&](const SavedSelection& kept) {
        return kept.requestId == selection.requestId && kept.eventId == selection.eventId;
    });
    selections.append(selection);
    saveSelections(selections, key);
}

void UserDefaultsActor::retryFailedSave() {
    defaults_.retryFailedWrite();
}

const files::WriteFailures& UserDefaultsActor::saveFailures() const {
    return defaults_.writeFailures();
}

} // namespace velmor
