/*
 * Turns a ScanProblem into the DJ's sentences and into the log line of a stopped scan. The folder
 * is named as the caller passes it.
 */
#include "library/ScanProblem.h"

using namespace Qt::StringLiterals;

namespace velmor {

QString ScanProblem::message(const QString& shownFolder) const {
    const QString folder = u"\u201C"_s + shownFolder + u"\u201D"_s;
    // The kept sentence is used for storageFailed and folderEmpty only; notSaved ignores
    // libraryKept.
    const QString kept = libraryKept ? u" Your previous library is kept."_s : QString();
    switch (kind) {
    case Kind::storageFailed:
        // A folder that went away gets reconnect advice, and the storage's reason is then left
        // out.
        if (folderGone)
            return folder + u" went away during the scan."_s + kept +
                   u" Reconnect the drive or share, then scan again."_s;
        return folder + u" stopped responding during the scan ("_s + reason + u")."_s + kept +
               u" Check the drive or share, then scan again."_s;
    case Kind::folderEmpty:
        return u"No music files were found in "_s + folder + u"; is its drive or share connected?"_s + kept +
               u" If you emptied this folder, remove it from your folders in Settings."_s;
    case Kind::notSaved:
        return u"Your library couldn\u2019t be saved ("_s + reason +
               u"). It stays in use until you quit; free up disk space, then scan again to keep it."_s;
    }
    // Reached only for a value outside the three kinds, which gives empty text.
    return {};
}

QString ScanProblem::stopLine(const QString& why) const {
    // folderEmpty is logged as a warning, the other kinds as a failure, with why between the
    // prefix and the closing clause.
    return (kind == Kind::folderEmpty ? u"⚠️ Scan stopped, "_s : u"❌ Scan stopped, "_s) + why +
           u"; the library stays as it was"_s;
}

} // namespace velmor
