#include "library/VisiblePath.h"

namespace velmor {

QString visiblePath(const QByteArray& path) {
    QString shown;
    qsizetype at = 0;
    while (at < path.size()) {
        // The character whose UTF-8 form starts here, one to four bytes long; none when no
        // character's form starts with this byte.
        qsizetype length = 0;
        for (qsizetype size = 1; size <= 4 && at + size <= path.size(); ++size) {
            const QByteArrayView piece(path.constData() + at, size);
            if ((size == 1 ? static_cast<unsigned char>(piece.front()) < 0x80 : true) &&
                piece.isValidUtf8()) {
                length = size;
                break;
            }
        }
        if (length == 0) {
            shown += QString::asprintf("\\x%02X", static_cast<unsigned char>(path.at(at)));
            ++at;
            continue;
        }
        shown += QString::fromUtf8(path.constData() + at, length);
        at += length;
    }
    return shown;
}

} // namespace velmor
