#include "platform/files/DamagedFile.h"

#include "platform/log/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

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

// A name for a copy made within the same millisecond as earlier ones that sorts after all of
// them, even after the oldest were pruned (reusing a free lower name would make the newest
// copy the first to go).
QString freshCopyName(const QFileInfo& original, const QString& base) {
    const QString baseName = QFileInfo(base).fileName();
    const QStringList same =
        original.absoluteDir().entryList({baseName + u'*'}, QDir::Files | QDir::Hidden | QDir::System);
    if (same.isEmpty())
        return base;
    int highest = 1;
    for (const QString& name : same) {
        const QString suffix = name.sliced(baseName.size()); // "" or "-NNN"
        bool ok = false;
        const int n = suffix.startsWith(u'-') ? suffix.sliced(1).toInt(&ok) : 0;
        if (ok)
            highest = std::max(highest, n);
    }
    // Zero-padded, so the names keep sorting by age as text.
    return base + u'-' + QString::number(highest + 1).rightJustified(3, u'0');
}

} // namespace

QString moveAsideDamaged(const QString& path, const QString& reason) {
    const QFileInfo original(path);
    if (!original.exists() && !original.isSymLink())
        return {};
    const QString stamp = QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd'T'HHmmsszzz'Z'"_s);
    const QString copy = freshCopyName(original, path + damagedMark + stamp);
    if (!QFile::rename(path, copy)) {
        logLine(u"❌ Could not move aside a damaged file: "_s + path + u" ("_s + reason + u')');
        return {};
    }
    logLine(u"⚠️ Moved aside a damaged file: "_s + path + u" ("_s + reason + u')');
    pruneOldCopies(original);
    return copy;
}

} // namespace velmor::files
