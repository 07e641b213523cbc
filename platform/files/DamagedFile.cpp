#include "platform/files/DamagedFile.h"

#include "platform/log/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace velmor::files {

namespace {

const QString damagedMark = u".damaged-"_s;

// Removes all but the newest copies; the time in their names sorts as text.
void pruneOldCopies(const QFileInfo& original) {
    QDir folder = original.absoluteDir();
    QStringList copies = folder.entryList({original.fileName() + damagedMark + u'*'},
                                          QDir::Files | QDir::Hidden, QDir::Name | QDir::Reversed);
    for (qsizetype i = keptDamagedCopies; i < copies.size(); ++i)
        folder.remove(copies.at(i));
}

} // namespace

QString moveAsideDamaged(const QString& path, const QString& reason) {
    const QFileInfo original(path);
    if (!original.exists() && !original.isSymLink())
        return {};
    const QString stamp = QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd'T'HHmmsszzz'Z'"_s);
    QString copy = path + damagedMark + stamp;
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = path + damagedMark + stamp + u'-' + QString::number(n);
    if (!QFile::rename(path, copy)) {
        logLine(u"❌ Could not move aside a damaged file: "_s + path + u" ("_s + reason + u')');
        return {};
    }
    logLine(u"⚠️ Moved aside a damaged file: "_s + path + u" ("_s + reason + u')');
    pruneOldCopies(original);
    return copy;
}

} // namespace velmor::files
