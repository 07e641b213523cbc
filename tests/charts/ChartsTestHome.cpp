// The suite runs in a home of its own: HOME and the XDG folders point into a temporary
// folder from before the application object exists, so nothing reads or writes the user's.

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

namespace {

struct TestHome {
    QTemporaryDir root;
    TestHome() {
        const QString base = root.path();
        for (const char* sub : {"home", "data", "config", "cache", "state"})
            QDir(base).mkpath(QString::fromLatin1(sub));
        qputenv("HOME", (base + QStringLiteral("/home")).toUtf8());
        qputenv("XDG_DATA_HOME", (base + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (base + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_CACHE_HOME", (base + QStringLiteral("/cache")).toUtf8());
        qputenv("XDG_STATE_HOME", (base + QStringLiteral("/state")).toUtf8());
    }
};

const TestHome testHome;

} // namespace
