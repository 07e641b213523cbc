/*
 * Checks that the saved-selection store keeps one element per request and event, writes them as
 * one compact JSON byte array, and recovers from a damaged stored value at the next save. The
 * fixture builds a settings file in a temporary folder and a UserDefaultsActor over it; save() and
 * pairs() both go through that actor under the same key, so each test reads back exactly what it
 * wrote.
 */
#include "platform/files/AtomicFile.h"
#include "platform/settings/UserDefaults.h"
#include "workspace/UserDefaultsActor.h"

#include <QDir>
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
    // The settings file sits inside the temporary folder, so each test starts from an empty store.
    SavedChoices() : defaults(dir.path() + u"/defaults.json"_s), store(defaults) {}

    void save(const QString& requestId, const QString& eventId, const QString& path) {
        // Every save is stamped with the current UTC time; only the stored order and the three ids
        // matter to these tests.
        store.replaceSelection(SavedSelection{requestId, eventId, path, QDateTime::currentDateTimeUtc()},
                               key);
    }
    // Renders each stored selection as "request@event=path" in stored order, so a comparison
    // checks both content and order.
    QStringList pairs() const {
        QStringList result;
        for (const SavedSelection& selection : store.loadSelections(key))
            result.append(selection.requestId + u'@' + selection.eventId + u'=' + selection.filePath);
        return result;
    }

    const QString key = QString::fromUtf16(savedSelectionsKey);
    // Must stay declared before defaults: members are built in declaration order, and the
    // constructor passes dir.path() to defaults.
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
    // The second r1@E1 save removes the first one and appends itself at the end, leaving r2@E1,
    // r1@E2, r1@E1.
    save(u"r1"_s, u"E1"_s, u"/m/d.mp3"_s);
    EXPECT_EQ(pairs(), (QStringList{u"r2@E1=/m/b.mp3"_s, u"r1@E2=/m/c.mp3"_s, u"r1@E1=/m/d.mp3"_s}));
}

// The stored value is one compact JSON array of bytes with the four keys and reference-date seconds.
TEST_F(SavedChoices, StoresOneJsonArrayAsBytes) {
    // One minute and forty seconds past the reference instant gives the 100.0 seconds expected in
    // savedAt below.
    const QDateTime savedAt(QDate(2001, 1, 1), QTime(0, 1, 40), Qt::UTC);
    store.replaceSelection(SavedSelection{u"r1"_s, u"E1"_s, u"/m/a.mp3"_s, savedAt}, key);
    const auto bytes = defaults.data(key);
    // An empty optional means nothing was stored under the key, so the test stops here rather than
    // parse nothing.
    ASSERT_TRUE(bytes);
    const QJsonArray array = QJsonDocument::fromJson(*bytes).array();
    ASSERT_EQ(array.size(), 1);
    EXPECT_EQ(array[0].toObject(), (QJsonObject{{u"requestId"_s, u"r1"_s},
                                                {u"eventId"_s, u"E1"_s},
                                                {u"filePath"_s, u"/m/a.mp3"_s},
                                                {u"savedAt"_s, 100.0}}));
}

// A damaged store on disk, then the DJ's next pick: every element that reads is kept with the
// new one at the end, and the settings file as it was is kept beside as a damaged copy.
TEST_F(SavedChoices, DamagedStoreKeepsWhatReadsAtTheNextSave) {
    // Two well-formed elements with no brackets, spliced into each damaged case so the readable
    // part is the same everywhere.
    const QByteArray good = R"({"requestId":"r1","eventId":"E1","filePath":"/m/a.mp3","savedAt":100})"
                            R"(,{"requestId":"r2","eventId":"E1","filePath":"/m/b.mp3","savedAt":200})";
    const struct {
        const char* name;
        QVariant stored;
        QStringList afterSave;
    } cases[] = {
        {"one element without a date",
         QByteArray("[" + good + R"(,{"requestId":"r3","eventId":"E1","filePath":"/m/c.mp3"}])"),
         {u"r1@E1=/m/a.mp3"_s, u"r2@E1=/m/b.mp3"_s, u"r9@E9=/m/z.mp3"_s}},
        {"a number among the elements",
         QByteArray("[7," + good + "]"),
         {u"r1@E1=/m/a.mp3"_s, u"r2@E1=/m/b.mp3"_s, u"r9@E9=/m/z.mp3"_s}},
        {"a date beyond the calendar",
         QByteArray("[" + good +
                    R"(,{"requestId":"r3","eventId":"E1","filePath":"/m/c.mp3","savedAt":1e300}])"),
         {u"r1@E1=/m/a.mp3"_s, u"r2@E1=/m/b.mp3"_s, u"r9@E9=/m/z.mp3"_s}},
        {"a stray character",
         QByteArray("[" + QByteArray(good).insert(good.indexOf("},{") + 1, '#') + "]"),
         {u"r1@E1=/m/a.mp3"_s, u"r2@E1=/m/b.mp3"_s, u"r9@E9=/m/z.mp3"_s}},
        {"not an array", QByteArray(R"({"requestId":"r1"})"), {u"r9@E9=/m/z.mp3"_s}},
        {"text, not bytes", u"[]"_s, {u"r9@E9=/m/z.mp3"_s}},
    };
    // Each case gets its own folder, so the single damaged copy it expects cannot come from
    // another case.
    for (const auto& c : cases) {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"defaults.json"_s);
        settings::UserDefaults onDisk(path);
        UserDefaultsActor actor(onDisk);
        // The "text, not bytes" case stores a string where bytes are expected; every other case
        // stores bytes.
        if (c.stored.metaType().id() == QMetaType::QString)
            onDisk.setString(key, c.stored.toString());
        else
            onDisk.setData(key, c.stored.toByteArray());
        // Waits for the value to reach the file, so the snapshot below holds the damaged content
        // and can be compared with the copy set aside.
        onDisk.waitForPendingWrites();
        const QByteArray before = *files::readWholeFile(path);

        testing::internal::CaptureStdout();
        actor.replaceSelection(
            SavedSelection{u"r9"_s, u"E9"_s, u"/m/z.mp3"_s, QDateTime::currentDateTimeUtc()}, key);
        const std::string log = testing::internal::GetCapturedStdout();
        // Searches rather than compares, since the warning is followed by the copy's name and
        // possibly other lines.
        EXPECT_NE(log.find("⚠️ Moved aside a damaged file: " + path.toStdString()), std::string::npos)
            << c.name;

        onDisk.waitForPendingWrites();
        // A fresh settings object over the same file proves the repaired list reached disk and not
        // just memory.
        settings::UserDefaults reread(path);
        QStringList stored;
        for (const SavedSelection& selection : UserDefaultsActor(reread).loadSelections(key))
            stored.append(selection.requestId + u'@' + selection.eventId + u'=' + selection.filePath);
        EXPECT_EQ(stored, c.afterSave) << c.name;
        const QStringList copies = QDir(folder.path()).entryList({u"defaults.json.damaged-*"_s}, QDir::Files);
        ASSERT_EQ(copies.size(), 1) << c.name;
        EXPECT_EQ(files::readWholeFile(folder.filePath(copies[0])), before) << c.name;

        // The store now reads whole: the next pick makes no further copy.
        actor.replaceSelection(
            SavedSelection{u"r8"_s, u"E9"_s, u"/m/y.mp3"_s, QDateTime::currentDateTimeUtc()}, key);
        // After one repair the store reads whole, so a further save must not add a second damaged
        // copy.
        EXPECT_EQ(QDir(folder.path()).entryList({u"defaults.json.damaged-*"_s}, QDir::Files).size(), 1)
            << c.name;
    }
}
