// Every test of these suites runs with a home and XDG folders of its own, never the user's
// (the keychain, settings and data folders all hang off them).
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class OwnHome : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        const QDir root(home_.path());
        qputenv("HOME", home_.path().toUtf8());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QString folder = root.filePath(QString::fromLatin1(name).toLower());
            ASSERT_TRUE(QDir().mkpath(folder));
            qputenv(name, folder.toUtf8());
        }
    }

private:
    QTemporaryDir home_;
};

const testing::Environment* const ownHome = testing::AddGlobalTestEnvironment(new OwnHome);

} // namespace
