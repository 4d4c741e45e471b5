// The editor's plain text rules, case by case.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QAbstractItemModelTester>
#include <optional>

#include "app/views/EntryList.h"
#include "gui/CodePageText.h"
#include "gui/Convert.h"
#include "gui/SliceClock.h"
#include "support/TestBuilder.h"

namespace {

std::optional<std::int32_t> Convert(const char *text) {
    try {
        return gui::StrToInt(QString::fromUtf8(text));
    } catch (const gui::EConvertError &) {
        return std::nullopt;
    }
}

TEST(StrToInt, AcceptsExactlyTheNumberForms) {
    struct Case {
        const char *text;
        std::optional<std::int32_t> value;
    };
    // clang-format off
    const Case cases[] = {
        {"0", 0}, {"12", 12}, {"  12", 12}, {"+7", 7}, {"-7", -7}, {"007", 7},
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
        {"$1F", 31}, {"x1f", 31}, {"X1F", 31}, {"0x1f", 31}, {"0X1F", 31}, {"  $10", 16},
        {"$FFFFFFFF", -1}, {"$80000000", INT32_MIN}, {"$7fffffff", 2147483647},
        {"", std::nullopt}, {" ", std::nullopt}, {"-", std::nullopt}, {"+", std::nullopt},
        {"12a", std::nullopt}, {"1.5", std::nullopt}, {"12 ", std::nullopt},
        {"2147483648", std::nullopt}, {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$", std::nullopt}, {"0x", std::nullopt}, {"$123456789", std::nullopt},
        {"-$1", std::nullopt}, {"+0x1", std::nullopt}, {"$1G", std::nullopt},
        {"\t1", std::nullopt}, {"1 2", std::nullopt}, {"\xd9\xa3", std::nullopt},  // Arabic-Indic 3
    };
    // clang-format on
    for (const Case &c : cases) EXPECT_EQ(Convert(c.text), c.value) << '"' << c.text << '"';
}

TEST(ChangeExtToTlk, ReplacesOnlyTheFileNamesExtension) {
    struct Case {
        const char *in, *out;
    };
    // clang-format off
    const Case cases[] = {
        {"/d/name", "/d/name.tlk"},
        {"/d/name.tlk", "/d/name.tlk"},
        {"/d/name.txt", "/d/name.tlk"},
        {"/d/name.a", "/d/name.tlk"},
        {"/d/name.", "/d/name.tlk"},
        {"/d/a.b.c", "/d/a.b.tlk"},
        {"/d.dir/name", "/d.dir/name.tlk"},
        {"/d.dir/name.TLK", "/d.dir/name.tlk"},
        {"name", "name.tlk"},
        {".hidden", ".tlk"},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(gui::ChangeExtToTlk(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ReplaceCrLf, TurnsEachPairIntoOneLineFeed) {
    struct Case {
        const char *in, *out;
    };
    // clang-format off
    const Case cases[] = {
        {"a\r\nb", "a\nb"}, {"a\nb", "a\nb"}, {"a\rb", "a\rb"}, {"a\r\n", "a\n"},
        {"\r\r\n", "\r\n"}, {"\r\n\r\n", "\n\n"}, {"\n\r", "\n\r"}, {"", ""},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(gui::ReplaceCrLf(QString::fromLatin1(c.in)), QString::fromLatin1(c.out));
}

TEST(Excerpt, OneLineWithinTheLimitCutWithAnEllipsis) {
    struct Case {
        const char *in;
        int max;
        const char *out;
    };
    // clang-format off
    const Case cases[] = {
        {"", 5, ""}, {"abcde", 5, "abcde"}, {"abcdef", 5, "abcd\u2026"},
        {"a\r\nb\rc\nd", 10, "a\u21B5b\u21B5c\u21B5d"},  // every line break drawn once
        {"\r\n\r\n\r\n\r\nxyz", 3, "\u21B5\u21B5\u2026"},
        {"a\tb", 5, "a b"},
        {"ab\U0001F409cd", 4, "ab\u2026"},  // a surrogate pair stays whole or goes
        {"ab\U0001F409cd", 5, "ab\U0001F409\u2026"},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(gui::Excerpt(QString::fromUtf8(c.in), c.max), QString::fromUtf8(c.out))
            << c.in << " " << c.max;
}

TEST(CodePageText, EveryByteComesBackAsItself) {
    const platform::CodePage page = testing_tlk::LoadPage("windows-1252");
    for (int b = 1; b < 256; ++b) {
        const char bytes[2] = {static_cast<char>(b), 0};
        const QString shown = gui::ToQString(page, bytes);
        ASSERT_EQ(shown.size(), 1) << b;
        QByteArray back;
        ASSERT_TRUE(gui::FromQString(page, shown, &back)) << b;
        EXPECT_EQ(back, QByteArray(bytes, 1)) << b;
    }
    // Byte 0 ends a text in memory, but converts on its own as well.
    const char zero = 0;
    QByteArray back;
    ASSERT_TRUE(gui::FromQString(page, gui::ToQString(page, &zero, 1), &back));
    EXPECT_EQ(back, QByteArray(1, '\0'));

    // The whole page in one text, and the Windows-1252 characters that show it is
    // that page: 0x80 the euro sign, 0xE9 e acute, 0x9F Y diaeresis, 0xA0 no-break space.
    QByteArray all;
    for (int b = 1; b < 256; ++b) all.append(static_cast<char>(b));
    const QString text = gui::ToQString(page, all.constData());
    EXPECT_EQ(text.at(0x80 - 1), QChar(0x20AC));
    EXPECT_EQ(text.at(0xE9 - 1), QChar(0x00E9));
    EXPECT_EQ(text.at(0x9F - 1), QChar(0x0178));
    EXPECT_EQ(text.at(0xA0 - 1), QChar(0x00A0));
    ASSERT_TRUE(gui::FromQString(page, text, &back));
    EXPECT_EQ(back, all);
    EXPECT_EQ(gui::ToQString(page, nullptr), QString());
}

TEST(CodePageText, ACharacterThePageCannotHoldIsNamedNotReplaced) {
    const platform::CodePage page = testing_tlk::LoadPage("windows-1252");
    struct Case {
        QString text;
        char32_t unmapped;
    };
    const Case cases[] = {
        {QStringLiteral("ab\u0100c"), 0x0100},
        {QString::fromUtf8("x\xF0\x9F\x90\x89"), 0x1F409},  // a character beyond 16 bits
        {QString(QChar(0xD800)), 0xD800},                   // half a surrogate pair
    };
    for (const Case &c : cases) {
        QByteArray out("untouched");
        char32_t unmapped = 0;
        EXPECT_FALSE(gui::FromQString(page, c.text, &out, &unmapped));
        EXPECT_EQ(unmapped, c.unmapped);
        EXPECT_EQ(out, QByteArray("untouched"));
    }
    EXPECT_EQ(gui::DescribeCharacter(0x0100), QStringLiteral("\"\u0100\" (U+0100)"));
}

TEST(EntryListModel, KeepsTheRulesOfAnItemModelWhileItsCountChanges) {
    TEntryListModel model;
    int asked = 0;
    model.SetCellSource([&asked](int row, int column) {
        ++asked;
        return QVariant(QStringLiteral("%1/%2").arg(row).arg(column));
    });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetCount(5);
    model.SetCount(100000);
    model.SetCount(3);
    model.SetCount(0);
    model.SetCount(2);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.index(1, 2).data().toString(), QStringLiteral("1/2"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Index");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Misc.");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Text");
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_GT(asked, 0);
}

// Slices due in one turn of the event loop share the turn's time: once it is spent, a new
// slice ends after its first step, whatever its own time; the loop waking for its next
// turn brings it back.
TEST(SliceClock, TheSlicesOfOneTurnShareItsTime) {
    constexpr qint64 Second = 1'000'000'000;
    const gui::SliceClock first(Second);
    while (!first.Over()) {
    }
    const gui::SliceClock second(Second);
    EXPECT_TRUE(second.Over());
    // What the loop says as it wakes for a turn (said here, rather than by a turn of the
    // loop, which may find earlier tests' events to handle).
    Q_EMIT QAbstractEventDispatcher::instance()->awake();
    const gui::SliceClock third(Second);
    EXPECT_FALSE(third.Over());
}

}  // namespace
