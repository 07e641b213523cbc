#pragma once

#include <QString>

namespace velmor::style {

// How much of an outside text the look lays out, however long the text is (a guest's title can
// be a megabyte): laying a text out costs the main thread in proportion to its length, while a
// label or a tool tip shows far less of it. What is kept and exported stays whole.

// As much of a text as is read in a tool tip or a wrapped label: about six lines of 80
// characters, more than the longest real song title or artist name holds. Short enough that
// even a text of colour emoji, the slowest glyphs to lay out (about a tenth of a millisecond
// each), is laid out in a few milliseconds.
inline constexpr qsizetype readableLength = 500;

// The text's first `length` characters or fewer, cut between glyphs (never inside an emoji
// sequence or before a combining mark); the text itself when it is no longer.
QString textStart(const QString& text, qsizetype length);

// The text's start of `length` characters followed by "…" when it is longer; else the text.
QString readableStart(const QString& text, qsizetype length = readableLength);

} // namespace velmor::style
