/*
 * Maps each export format to its display text, which also serves as its stored identifier, and
 * maps text back to a format.
 */
#include "library/ExportFormat.h"

using namespace Qt::StringLiterals;

namespace velmor {

QList<ExportFormat> allExportFormats() {
    return {ExportFormat::csv, ExportFormat::m3u8, ExportFormat::serato, ExportFormat::rekordbox};
}

QString rawValue(ExportFormat format) {
    switch (format) {
    case ExportFormat::csv:
        return u"CSV Spreadsheet"_s;
    case ExportFormat::m3u8:
        return u"M3U8 Playlist (VirtualDJ)"_s;
    case ExportFormat::serato:
        return u"Serato Crate"_s;
    case ExportFormat::rekordbox:
        return u"rekordbox XML"_s;
    }
    // Reached only by a value outside the four enumerators, since every listed case returns.
    return {};
}

// A linear search that compares the raw value of each case. Text matching none of them yields
// nothing.
std::optional<ExportFormat> exportFormatFromRawValue(const QString& text) {
    for (ExportFormat format : allExportFormats()) {
        if (rawValue(format) == text)
            return format;
    }
    return std::nullopt;
}

} // namespace velmor
