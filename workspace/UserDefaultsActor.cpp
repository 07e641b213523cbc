#include "workspace/UserDefaultsActor.h"

#include "platform/instance/SharedInstance.h"
#include "platform/settings/UserDefaults.h"

namespace velmor {

UserDefaultsActor& UserDefaultsActor::shared() {
    return SharedInstance<UserDefaultsActor>::get(u"UserDefaultsActor");
}

QList<SavedSelection> UserDefaultsActor::loadSelections(const QString& key) const {
    const auto bytes = defaults_.data(key);
    if (!bytes)
        return {};
    return decodeSavedSelections(*bytes).value_or(QList<SavedSelection>{});
}

void UserDefaultsActor::saveSelections(const QList<SavedSelection>& selections, const QString& key) {
    defaults_.setData(key, encodeSavedSelections(selections));
}

void UserDefaultsActor::replaceSelection(const SavedSelection& selection, const QString& key) {
    QList<SavedSelection> selections = loadSelections(key);
    selections.removeIf([&](const SavedSelection& stored) {
        return stored.requestId == selection.requestId && stored.eventId == selection.eventId;
    });
    selections.append(selection);
    saveSelections(selections, key);
}

} // namespace velmor
