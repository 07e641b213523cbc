#pragma once

#include <QStringList>

namespace velmor::test {

// A megabyte of a guest's text (the longest title the request callable takes) in each kind of
// writing that is laid out differently: words, one word without a break, right-to-left words,
// ideographs, colour emoji.
QStringList megabyteTexts();

} // namespace velmor::test
