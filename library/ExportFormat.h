#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace velmor {

// The playlist formats offered for export; the raw value is the display text and the id.
enum class ExportFormat { csv, m3u8, serato, rekordbox };

// Every case, in declaration order.
QList<ExportFormat> allExportFormats();
QString rawValue(ExportFormat format);
// The case whose raw value equals the text exactly (case and every character), else none.
std::optional<ExportFormat> exportFormatFromRawValue(const QString& text);

} // namespace velmor
