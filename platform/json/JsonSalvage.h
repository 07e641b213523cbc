#pragma once

#include <QByteArrayView>
#include <QJsonValue>
#include <QString>

namespace velmor::strictjson {

// What could be read of JSON text that does not parse: the readers of the files the
// program keeps fall back on it, so that one stray or missing character costs the member
// or element it sits in, not the whole file.
struct SalvagedJson {
    QJsonValue value;      // undefined when nothing could be read
    qsizetype skipped = 0; // characters and tokens passed over
    QString fault;         // readDocument: why the strict reading failed; empty when it did not
};

// Reads UTF-8 JSON text leniently: characters that cannot start or continue what is
// expected are passed over, a string ends at a raw line break (the files are written one
// member per line, so the next line reads again), a value cut off at the end keeps what
// came before. Well-formed text reads as the strict parser reads it.
SalvagedJson salvageJson(QByteArrayView text);

// The document of a kept file: read strictly when it is well-formed and of the expected
// kind (object or array), else salvaged, with `fault` saying why. The value is then of the
// expected kind, empty when nothing of it could be read.
SalvagedJson readDocument(const QByteArray& text, QJsonValue::Type expected);

} // namespace velmor::strictjson
