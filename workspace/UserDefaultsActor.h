#pragma once

#include "library/SavedSelection.h"

#include <QList>
#include <QString>

namespace velmor {

namespace files {
class WriteFailures;
}
namespace settings {
class UserDefaults;
}

// The user-defaults key of the DJ's saved file choices (all events in one array).
inline constexpr char16_t savedSelectionsKey[] = u"SavedExportSelections";

// The serialising store through which the saved file choices are written. It runs on the
// main thread and none of its operations suspends, so each one, the read-replace-write of
// a save included, runs whole before any other. The user defaults write their file on a
// thread of their own: a save hands the write over and does not wait for it.
class UserDefaultsActor {
public:
    // The process-wide store (over the standard user defaults): the one the application's
    // composition root built.
    static UserDefaultsActor& shared();

    explicit UserDefaultsActor(settings::UserDefaults& defaults) : defaults_(defaults) {}
    UserDefaultsActor(const UserDefaultsActor&) = delete;
    UserDefaultsActor& operator=(const UserDefaultsActor&) = delete;

    // The stored array's elements that decode; empty when the key holds nothing or no bytes.
    QList<SavedSelection> loadSelections(const QString& key) const;
    void saveSelections(const QList<SavedSelection>& selections, const QString& key);

    // In one step: drops the stored choice of the same request and event, appends this one
    // at the end and writes the array back. When the stored value did not read whole, the
    // settings file is first kept as a damaged copy (and nothing is written without one),
    // so an element that could not be read is never lost to the save.
    void replaceSelection(const SavedSelection& selection, const QString& key);
    // A save whose write failed (a full disk) is tried again now: its workspace closes.
    void retryFailedSave();
    // Whether the saved choices cannot be written at the moment, and why.
    const files::WriteFailures& saveFailures() const;

private:
    DecodedSelections readSelections(const QString& key) const;

    settings::UserDefaults& defaults_;
};

} // namespace velmor
