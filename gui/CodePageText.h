#pragma once
// Talk-table texts are bytes of a single-byte code page; the widgets hold Unicode.
// Every crossing goes through these functions, which call the code page's own
// conversion, so that each of the 256 byte values shows as one character and comes
// back as the same byte.
#include <QByteArray>
#include <QString>

#include "platform/CodePage.h"

namespace gui {

// The text up to its zero byte; a null pointer is the empty text. Every table is read
// in a page of its own, so the page is always named.
QString ToQString(const platform::CodePage &page, const char *text);
QString ToQString(const platform::CodePage &page, const char *text, qsizetype length);

// The bytes of text in the code page. A character the page cannot hold is not
// replaced: the result is false, *out is left alone and *unmapped names it.
bool FromQString(const platform::CodePage &page, const QString &text, QByteArray *out,
                 char32_t *unmapped = nullptr);

// A character as a user reads it in a message: "Ā" (U+0100).
QString DescribeCharacter(char32_t cp);

}  // namespace gui
