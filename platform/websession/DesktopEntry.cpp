/*
 * Writes a per-user desktop entry that runs the given executable with the callback address (%u)
 * and declares it the handler of x-scheme-handler/<scheme>. It then records that entry as the
 * scheme's default in a mimeapps.list. Both files are written whole through QSaveFile. Without a
 * dataHome, the entry goes under the standard data location and the list under the config
 * location; with one, both go into dataHome/applications.
 */
#include "platform/websession/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace velmor::websession {

namespace {

// One Exec argument. Quoted only when it holds a character the desktop-entry format
// reserves: plain arguments are what every launcher reads alike (xdg-open's own fallback
// takes quotes literally). Inside the quotes '"', '`', '$' and '\\' take a backslash, '%'
// is doubled, and the value's own escaping then doubles every backslash.
QString execArgument(const QString& argument) {
    // Any one of these characters, space included, forces quoting.
    static const QString reserved = u" \t\n\"'\\><~|&;$*?#()`"_s;
    const bool needsQuotes =
        std::any_of(argument.begin(), argument.end(), [](QChar ch) { return reserved.contains(ch); });
    if (!needsQuotes)
        return QString(argument).replace(u"%"_s, u"%%"_s);
    QString quoted;
    for (const QChar ch : argument) {
        if (ch == u'"' || ch == u'`' || ch == u'$' || ch == u'\\')
            quoted += u'\\';
        if (ch == u'%')
            quoted += u'%';
        quoted += ch;
    }
    // Doubles every backslash, including those just added. Example: the argument a"b becomes a\"b
    // in the loop, then a\\"b here, and is returned as "a\\"b".
    quoted.replace(u"\\"_s, u"\\\\"_s);
    return u'"' + quoted + u'"';
}

bool writeFile(const QString& path, const QByteArray& content) {
    // The result of mkpath is not checked; a missing folder shows up as the open failing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    // commit replaces the target only when every write succeeded. Otherwise it returns false, and
    // the old file stays as it was.
    return file.commit();
}

// Sets "<mime>=<entry>" under [Default Applications] of mimeapps.list, keeping the rest.
bool setDefaultHandler(const QString& listPath, const QString& mime, const QString& entry) {
    QStringList lines;
    QFile file(listPath);
    // A missing or unreadable list starts empty, so a new file holding only this section is
    // written.
    if (file.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(file.readAll()).split(u'\n');
    file.close();
    // Trailing blank lines are dropped so that repeated runs do not pile them up; one newline is
    // added back when writing.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    const QString line = mime + u'=' + entry;
    // The header must match the whole line exactly. A header written with spaces around it is not
    // found, and a second section is appended.
    qsizetype section = lines.indexOf(u"[Default Applications]"_s);
    if (section < 0) {
        lines << QString() << u"[Default Applications]"_s << line;
    } else {
        qsizetype i = section + 1;
        bool replaced = false;
        // Looks only until the next section header. It compares the key before the first '=' after
        // trimming, so "x-scheme-handler/foo = old.desktop" is replaced whole by the new line.
        for (; i < lines.size() && !lines[i].startsWith(u'['); ++i) {
            if (lines[i].section(u'=', 0, 0).trimmed() == mime) {
                lines[i] = line;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            lines.insert(section + 1, line);
    }
    return writeFile(listPath, (lines.join(u'\n') + u'\n').toUtf8());
}

} // namespace

QString desktopEntryName() {
    return u"Halvorn.Pelbrook.Mac.desktop"_s;
}

bool installSchemeHandler(const QString& scheme, const QString& executablePath, const QString& dataHome) {
    const QString data = !dataHome.isEmpty()
                             ? dataHome
                             : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString entry = u"[Desktop Entry]\n"
                          u"Type=Application\n"
                          u"Name=Velmor DJ Host\n"
                          u"Exec="_s +
                          execArgument(executablePath) +
                          u" %u\n"
                          u"Terminal=false\n"
                          u"Categories=AudioVideo;Audio;\n"
                          u"MimeType=x-scheme-handler/"_s +
                          scheme + u";\n"_s;
    if (!writeFile(QDir(data).filePath(u"applications/"_s + desktopEntryName()), entry.toUtf8()))
        return false;
    // This is chosen by whether dataHome was passed, not by data: with an explicit dataHome, the
    // list goes beside the entry.
    const QString list = dataHome.isEmpty()
                             ? QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                                   .filePath(u"mimeapps.list"_s)
                             : QDir(data).filePath(u"applications/mimeapps.list"_s);
    // The entry may already be written when writing the list fails; false is returned either way.
    return setDefaultHandler(list, u"x-scheme-handler/"_s + scheme, desktopEntryName());
}

} // namespace velmor::websession
