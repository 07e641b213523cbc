#include "platform/settings/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;

// Values keep their kinds across a reload: a one-element list stays a list, bytes stay bytes.
TEST(UserDefaultsTest, KindsSurviveReload) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"defaults.json"_s);
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, QTimeZone::utc());
    {
        settings::UserDefaults defaults(path);
        defaults.setStringArray(u"list"_s, {u"/one"_s});
        defaults.setStringArray(u"empty"_s, {});
        defaults.setData(u"bytes"_s, QByteArray("\x00\x01{}", 4));
        defaults.setString(u"text"_s, u"Ünïcode"_s);
        defaults.setDate(u"date"_s, when);
        defaults.setInteger(u"count"_s, 7);
    }
    settings::UserDefaults defaults(path);
    EXPECT_EQ(defaults.stringArray(u"list"_s), QStringList{u"/one"_s});
    EXPECT_EQ(defaults.stringArray(u"empty"_s), QStringList{});
    EXPECT_EQ(defaults.data(u"bytes"_s), QByteArray("\x00\x01{}", 4));
    EXPECT_EQ(defaults.string(u"text"_s), u"Ünïcode"_s);
    EXPECT_EQ(defaults.date(u"date"_s), when);
    EXPECT_EQ(defaults.integer(u"count"_s), 7);
    // A value read as another kind is absent.
    EXPECT_FALSE(defaults.data(u"text"_s));
    EXPECT_FALSE(defaults.stringArray(u"text"_s));
    EXPECT_FALSE(defaults.string(u"missing"_s));
    defaults.remove(u"text"_s);
    EXPECT_FALSE(settings::UserDefaults(path).contains(u"text"_s));
}
