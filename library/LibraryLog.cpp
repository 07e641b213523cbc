#include "library/LibraryLog.h"

#include <cstdio>

namespace velmor {

void libraryLog(const QString& line) {
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    // One write per line keeps lines whole when several threads log.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace velmor
