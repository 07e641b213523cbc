#pragma once

#include <QString>
#include <ostream>

// Texts in test failures as text, not as lists of UTF-16 units.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
