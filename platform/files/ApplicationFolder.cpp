/*
 * Resolves the user's data folder and the application folder inside it; only
 * ensureApplicationFolder creates anything.
 */
#include "platform/files/ApplicationFolder.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace velmor::files {

QString userDataFolder() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME such as "data" is ignored, falling back to $HOME/.local/share.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::cleanPath(QDir::homePath() + u"/.local/share"_s);
}

QString applicationFolderPath() {
    return userDataFolder() + u'/' + QString::fromUtf16(applicationFolderName);
}

QString ensureApplicationFolder(const QString& relative) {
    const QString path = relative.isEmpty() ? applicationFolderPath()
                                            : QDir::cleanPath(applicationFolderPath() + u'/' + relative);
    QDir().mkpath(path);
    return path;
}

} // namespace velmor::files
