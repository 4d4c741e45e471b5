/*
 * Turns typed text into 32-bit numbers and rewrites strings for line breaks, file names and
 * one-line quotes. The functions share no state, so they can be called in any order. Only the
 * number parser refuses input, and each refusal goes through one helper that throws with the whole
 * text quoted.
 */
#include "gui/Convert.h"

namespace gui {

namespace {

[[noreturn]] void Invalid(const QString &text) {
    throw EConvertError(QStringLiteral("\"%1\" is not a valid number").arg(text).toStdString());
}

int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

bool IsSeparator(QChar c) {
#ifdef _WIN32
    return c == '/' || c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

}  // namespace

std::int32_t StrToInt(const QString &text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == ' ') ++i;
    if (i == n) Invalid(text);

    // Hexadecimal: "$", "x", "X", "0x" or "0X", then one to eight digits, no sign.
    qsizetype hexStart = -1;
    if (text.at(i) == '$' || text.at(i) == 'x' || text.at(i) == 'X') {
        hexStart = i + 1;
    } else if (text.at(i) == '0' && i + 1 < n && (text.at(i + 1) == 'x' || text.at(i + 1) == 'X')) {
        hexStart = i + 2;
    }
    if (hexStart >= 0) {
        const qsizetype digits = n - hexStart;
        // Eight digits fill exactly 32 bits, so the sum below cannot overflow. A bare "$" has no
        // digits and is refused.
        if (digits < 1 || digits > 8) Invalid(text);
        std::uint32_t value = 0;
        for (qsizetype k = hexStart; k < n; ++k) {
            const int d = HexDigit(text.at(k));
            if (d < 0) Invalid(text);
            value = value * 16 + static_cast<std::uint32_t>(d);
        }
        return static_cast<std::int32_t>(value);
    }

    bool negative = false;
    if (text.at(i) == '+' || text.at(i) == '-') {
        negative = text.at(i) == '-';
        ++i;
    }
    if (i == n) Invalid(text);
    // Up to 2^31 for a negative number, 2^31 - 1 otherwise.
    const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    std::uint64_t value = 0;
    for (; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < '0' || u > '9') Invalid(text);
        value = value * 10 + (u - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        // 2147483648 passes only behind a minus.
        if (value > limit) Invalid(text);
    }
    // Negated in 64 bits because 2147483648 does not fit the 32-bit type, though -2147483648 does.
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value))
                    : static_cast<std::int32_t>(value);
}

QString ReplaceCrLf(const QString &text) {
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return out;
}

QString ChangeExtToTlk(const QString &path) {
    qsizetype nameStart = path.size();
    while (nameStart > 0 && !IsSeparator(path.at(nameStart - 1))) --nameStart;
    const qsizetype dot = path.lastIndexOf('.');
    // Covers both a missing dot (-1) and a dot in a folder's name: in "a.b/file" the dot is at 1
    // and the name starts at 4, so the result is "a.b/file.tlk".
    if (dot < nameStart) return path + QStringLiteral(".tlk");
    return path.left(dot + 1) + QStringLiteral("tlk");
}

QString Excerpt(const QString &text, int maxChars) {
    // Two characters at most make one of the line, so this much is enough to tell.
    QString line = text.left(2 * static_cast<qsizetype>(maxChars) + 2);
    // Pairs go first, or each CR LF would end up as two arrows.
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    line.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    line.replace(QLatin1Char('\n'), QChar(0x21B5));
    line.replace(QLatin1Char('\t'), QLatin1Char(' '));
    if (line.size() <= maxChars) return line;
    // One place is kept for the ellipsis: with maxChars 5, "abcdefg" becomes "abcd" and the
    // ellipsis. A limit of 1 would make the next line read before the start.
    qsizetype keep = maxChars - 1;
    if (line.at(keep - 1).isHighSurrogate()) --keep;
    return line.left(keep) + QChar(0x2026);
}

}  // namespace gui
