#include "gui/CodePageText.h"

#include <cstring>

#include "platform/CodePage.h"

namespace gui {

QString ToQString(const char *text) {
    if (text == nullptr) return QString();
    return ToQString(text, static_cast<qsizetype>(std::strlen(text)));
}

QString ToQString(const char *text, qsizetype length) {
    const platform::CodePage &page = platform::CodePage::Active();
    QString out;
    out.reserve(length);
    for (qsizetype i = 0; i < length; ++i) {
        const char32_t cp = page.ToUnicode(static_cast<std::uint8_t>(text[i]));
        if (cp < 0x10000) {
            out.append(QChar(static_cast<char16_t>(cp)));
        } else {
            const char32_t units[1] = {cp};
            out.append(QString::fromUcs4(units, 1));
        }
    }
    return out;
}

bool FromQString(const QString &text, QByteArray *out, char32_t *unmapped) {
    const platform::CodePage &page = platform::CodePage::Active();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text.at(i).unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            cp = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        }
        std::uint8_t byte = 0;
        if (!page.FromUnicode(cp, &byte)) {
            if (unmapped != nullptr) *unmapped = cp;
            return false;
        }
        bytes.append(static_cast<char>(byte));
    }
    *out = bytes;
    return true;
}

QString DescribeCharacter(char32_t cp) {
    const char32_t units[1] = {cp};
    const QString hex = QString::number(static_cast<uint>(cp), 16).toUpper().rightJustified(4, '0');
    return QStringLiteral("\"%1\" (U+%2)").arg(QString::fromUcs4(units, 1), hex);
}

}  // namespace gui
