/*
 * Both directions leave the mapping to the code page and only repackage its result as a Qt string
 * or byte array. The overload without a length measures the text and forwards to the one that
 * takes a length.
 */
#include "gui/CodePageText.h"

#include <cstring>

namespace gui {

QString ToQString(const platform::CodePage &page, const char *text) {
    if (text == nullptr) return QString();
    return ToQString(page, text, static_cast<qsizetype>(std::strlen(text)));
}

QString ToQString(const platform::CodePage &page, const char *text, qsizetype length) {
    const std::u16string utf16 = page.ToUtf16(text, static_cast<std::size_t>(length));
    return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}

bool FromQString(const platform::CodePage &page, const QString &text, QByteArray *out,
                 char32_t *unmapped) {
    // Converted into a local string first, so that a failure part-way cannot leave half a text in
    // the caller's array.
    std::string bytes;
    platform::TextError error;
    if (!page.FromUtf16(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                                            static_cast<std::size_t>(text.size())),
                        &bytes, &error)) {
        if (unmapped != nullptr) *unmapped = error.character;
        return false;
    }
    *out = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return true;
}

QString DescribeCharacter(char32_t cp) {
    const char32_t units[1] = {cp};
    // Four digits are a minimum: 0x41 gives U+0041, while 0x1F600 keeps all five of its digits.
    const QString hex = QString::number(static_cast<uint>(cp), 16).toUpper().rightJustified(4, '0');
    return QStringLiteral("\"%1\" (U+%2)").arg(QString::fromUcs4(units, 1), hex);
}

}  // namespace gui
