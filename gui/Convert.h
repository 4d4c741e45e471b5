#pragma once
// Small text rules of the editor's commands, kept apart from the widgets so they
// can be checked case by case.
#include <QString>
#include <cstdint>
#include <stdexcept>

namespace gui {

// A text that is not a number; the only error the number boxes catch.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A signed 32-bit number from the whole text. Accepted: leading spaces, then either
// an optional + or - and decimal digits within the 32-bit range, or, without a sign,
// one to eight hexadecimal digits behind "$", "x", "X", "0x" or "0X" (taken as the
// 32-bit pattern, so $FFFFFFFF is -1). Nothing may follow. Anything else throws.
std::int32_t StrToInt(const QString &text);

// Every CR LF pair, scanned left to right without overlaps, becomes one LF.
// A lone CR or LF stays.
QString ReplaceCrLf(const QString &text);

// The name a Save As writes to: the file-name part (after the last directory
// separator) gains ".tlk" when it has no dot; otherwise everything after its last
// dot is replaced by "tlk".
QString ChangeExtToTlk(const QString &path);

// A text quoted on one line within maxChars characters (maxChars > 1): each line break
// (LF, CR or CR LF) drawn as a return arrow, as the list draws it, a tab as a space, and
// a longer text cut with an ellipsis, never inside a surrogate pair.
QString Excerpt(const QString &text, int maxChars);

}  // namespace gui
