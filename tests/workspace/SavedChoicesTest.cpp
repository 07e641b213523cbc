#include "platform/settings/UserDefaults.h"
#include "workspace/UserDefaultsActor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

class SavedChoices : public ::testing::Test {
protected:
    SavedChoices() : defaults(dir.path() + u"/defaults.json"_s), store(defaults) {}

    void save(const QString& requestId, const QString& eventId, const QString& path) {
        store.replaceSelection(SavedSelection{requestId, eventId, path, QDateTime::currentDateTimeUtc()},
                               key);
    }
    QStringList pairs() const {
        QStringList result;
        for (const SavedSelection& selection : store.loadSelections(key))
            result.append(selection.requestId + u'@' + selection.eventId + u'=' + selection.filePath);
        return result;
    }

    const QString key = QString::fromUtf16(savedSelectionsKey);
    QTemporaryDir dir;
    settings::UserDefaults defaults;
    UserDefaultsActor store;
};

} // namespace

// One element per request and event, the latest save at the end; other events untouched.
TEST_F(SavedChoices, SavingReplacesThePairsElementAndAppendsIt) {
    save(u"r1"_s, u"E1"_s, u"/m/a.mp3"_s);
    save(u"r2"_s, u"E1"_s, u"/m/b.mp3"_s);
    save(u"r1"_s, u"E2"_s, u"/m/c.mp3"_s);
    save(u"r1"_s, u"E1"_s, u"/m/d.mp3"_s);
    EXPECT_EQ(pairs(), (QStringList{u"r2@E1=/m/b.mp3"_s, u"r1@E2=/m/c.mp3"_s, u"r1@E1=/m/d.mp3"_s}));
}

// The stored value is one compact JSON array of bytes with the four keys and reference-date seconds.
TEST_F(SavedChoices, StoresOneJsonArrayAsBytes) {
    const QDateTime savedAt(QDate(2001, 1, 1), QTime(0, 1, 40), Qt::UTC);
    store.replaceSelection(SavedSelection{u"r1"_s, u"E1"_s, u"/m/a.mp3"_s, savedAt}, key);
    const auto bytes = defaults.data(key);
    ASSERT_TRUE(bytes);
    const QJsonArray array = QJsonDocument::fromJson(*bytes).array();
    ASSERT_EQ(array.size(), 1);
    EXPECT_EQ(array[0].toObject(), (QJsonObject{{u"requestId"_s, u"r1"_s},
                                                {u"eventId"_s, u"E1"_s},
                                                {u"filePath"_s, u"/m/a.mp3"_s},
                                                {u"savedAt"_s, 100.0}}));
}

// A store holding something that is not an array of choices reads as empty, and the next save
// replaces it with a one-element array.
TEST_F(SavedChoices, UndecodableStoreStartsAfresh) {
    for (const QByteArray& junk : {QByteArray("not json"), QByteArray("{\"requestId\":\"r1\"}"),
                                   QByteArray("[{\"requestId\":\"r1\",\"eventId\":\"E1\"}]")}) {
        defaults.setData(key, junk);
        EXPECT_TRUE(store.loadSelections(key).isEmpty()) << junk.constData();
        save(u"r9"_s, u"E9"_s, u"/m/z.mp3"_s);
        EXPECT_EQ(pairs(), QStringList{u"r9@E9=/m/z.mp3"_s});
    }
    defaults.setString(key, u"[]"_s);
    EXPECT_TRUE(store.loadSelections(key).isEmpty());
}
