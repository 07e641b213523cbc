#include "platform/log/Log.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// systemd hands a unit's standard output to the journal and names that stream in
// JOURNAL_STREAM as "<device>:<inode>"; only then do priority prefixes mean anything.
bool outputIsJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream)
        return false;
    struct stat status {};
    if (fstat(STDOUT_FILENO, &status) != 0)
        return false;
    unsigned long long device = 0, inode = 0;
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2)
        return false;
    return device == static_cast<unsigned long long>(status.st_dev) &&
           inode == static_cast<unsigned long long>(status.st_ino);
}

// The syslog priority a line's leading mark stands for (sd-daemon's "<N>" prefixes).
const char* journalPrefix(const QString& line) {
    if (line.startsWith(u"❌"_s))
        return "<3>";
    if (line.startsWith(u"⚠️"_s))
        return "<4>";
    return "<6>";
}

} // namespace

void logLine(const QString& line) {
    static const bool toJournal = outputIsJournal();
    QByteArray bytes;
    if (toJournal)
        bytes = journalPrefix(line);
    bytes += line.toUtf8();
    bytes += '\n';
    // One write per line keeps lines whole when several threads log.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace velmor
