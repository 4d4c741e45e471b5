#pragma once
// Talk-table texts are bytes of a single-byte code page; the widgets hold Unicode.
// Every crossing goes through these two functions, so that each of the 256 byte
// values shows as one character and comes back as the same byte.
#include <QByteArray>
#include <QString>

namespace gui {

// The text up to its zero byte; a null pointer is the empty text.
QString ToQString(const char *text);
QString ToQString(const char *text, qsizetype length);

// The bytes of text in the active code page. A character the page cannot hold is
// not replaced: the result is false, *out is left alone and *unmapped names it.
bool FromQString(const QString &text, QByteArray *out, char32_t *unmapped = nullptr);

// A character as a user reads it in a message: "Ā" (U+0100).
QString DescribeCharacter(char32_t cp);

}  // namespace gui
