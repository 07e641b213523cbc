#pragma once

#include <QByteArray>
#include <QStringView>
#include <QtGlobal>

// Pieces of JSON text written straight into a buffer, for the large files the program keeps
// (whose artwork is copied in as it lies rather than built into a document first).
namespace velmor::jsontext {

// A string as UTF-8 JSON: quotes, backslashes and control characters escaped; text without
// a UTF-8 form (a lone surrogate) is replaced as QString::toUtf8 replaces it.
void appendString(QByteArray& out, QStringView text);
// A finite number in its shortest form that reads back the same.
void appendNumber(QByteArray& out, double value);
void appendInteger(QByteArray& out, qint64 value);

} // namespace velmor::jsontext
