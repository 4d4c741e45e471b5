/*
 * Checks how a TTLK table reads its file, which error texts and types it raises, and what state it
 * is left in afterwards. Most tests put a file together from header, record and text bytes, open
 * it and then look inside through TTLKTestAccess. Loading has two stages: the first access to a
 * count or record reads the header and records, and the first access to a text reads all texts. A
 * failure in the first stage leaves nothing loaded, while a failure in the second keeps the
 * records, and the next access tries again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/SysError.h"
#include "support/TestBuilder.h"
#include "tlk/TTLK.h"

using namespace testing_tlk;
using A = TTLKTestAccess;

namespace {

const std::string NotTlk = "ETLKError raised in TTLK::LoadTable\nReason: this is a not TLK file!";

// A rejected table object isn't spoiled: once its file is replaced by a good one, the same object
// reads it.
TEST(Load, RejectsWhatIsNotATalkTable) {
    ScratchDir dir;
    // A header takes 20 bytes, so with no records the texts would start at 20.
    const std::string good = HeaderBytes(0, 20);
    struct Case {
        const char *name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty file", ""},
        {"lower-case signature", HeaderBytes(0, 20, "tlk v3.0")},
        {"other version", HeaderBytes(0, 20, "TLK V3.1")},
        {"reserved not zero", HeaderBytes(0, 20, "TLK V3.0", 1)},
        {"signature cut short", "TLK V3."},
        {"text of another format", "RIFF....WAVEfmt "},
    };
    for (const Case &c : cases) {
        const std::string path = dir.Write("bad.tlk", c.bytes);
        TTLK table(path.c_str());
        // The constructor doesn't read the file, so the error appears only with this first access.
        EXPECT_EQ(ErrorText([&] { table.GetCount(); }), NotTlk) << c.name;
        EXPECT_FALSE(A::TableLoaded(table)) << c.name;
        // Nothing is remembered: the next access reads the file again.
        dir.Write("bad.tlk", good);
        EXPECT_EQ(table.GetCount(), 0u) << c.name;
    }
    TTLK lower(Fixture("lowercase.tlk"));
    EXPECT_EQ(ErrorText([&] { lower.LoadData(); }), NotTlk);
}

// The file ends after the 8 signature bytes; the rest of the header reads as zeros, which gives no
// entries and a data offset of 0.
TEST(Load, SignatureAloneIsAnEmptyTable) {
    ScratchDir dir;
    const std::string path = dir.Write("sig.tlk", "TLK V3.0");
    TTLK table(path.c_str());
    EXPECT_EQ(table.GetCount(), 0u);
    EXPECT_EQ(A::Header(table).DataOffset, 0u);
    EXPECT_EQ(table.FindText("", 0), NotFound);
}

TEST(Load, MissingFileOrNameFailsAndRetries) {
    ScratchDir dir;
    const std::string path = dir.File("later.tlk");
    TTLK table(path.c_str());
    // Asking for changes doesn't open the file, or it would fail here.
    EXPECT_FALSE(table.IsModified());
    const std::string missing =
        "EWin32Error raised by CreateFile in {91F0641D-B6CD-4eda-9F9A-74E0A62F0DE6}\n"
        "Reason: " +
        platform::SystemErrorText(platform::ErrorFileNotFound);
    // Starts false and must come back true, so that the exception's type is checked along with its
    // text.
    bool right = false;
    EXPECT_EQ(ErrorText<GlobalExceptions::EWin32Error>([&] { table.GetCount(); }, &right), missing);
    EXPECT_TRUE(right);
    EXPECT_FALSE(A::TableLoaded(table));
    dir.Write("later.tlk", TableBuilder().Entry("x").Bytes());
    EXPECT_EQ(table.GetCount(), 1u);

    // A table that was never given a name fails exactly as one whose file is missing.
    TTLK unnamed;
    EXPECT_EQ(ErrorText([&] { unnamed.GetCount(); }), missing);
    unnamed.SetFileName(dir.File("nothing-here.tlk").c_str());  // accepted; fails on access
    EXPECT_EQ(ErrorText([&] { unnamed.GetText(0); }), missing);
}

// POSIX opens a folder and fails at the first read; Windows refuses to open it.
TEST(Load, AFolderFailsWithTheSystemsReason) {
    ScratchDir dir;
    TTLK table(dir.Path().c_str());
    const std::string reason = "\nReason: " + platform::SystemErrorText(platform::ErrorNotAFile);
    const std::string error = ErrorText([&] { table.LoadData(); });
    // The location in the message depends on which call failed, so both are accepted as long as
    // the reason is the same.
    EXPECT_TRUE(
        error ==
            "EWin32Error raised by ReadFile in {D80F9E13-A923-4f9e-A4ED-8402FC188A2A}" + reason ||
        error ==
            "EWin32Error raised by CreateFile in {91F0641D-B6CD-4eda-9F9A-74E0A62F0DE6}" + reason)
        << error;
    EXPECT_FALSE(A::TableLoaded(table));
}

TEST(Load, ReadsEveryField) {
    ScratchDir dir;
    // Four records of 40 bytes behind the 20-byte header put the texts at 180. The strings with a
    // zero byte inside are given their length, because they would end at that byte otherwise.
    const std::string bytes = HeaderBytes(4, 180) + RecordBytes(7, "greeting", 0, 5, -12) +
                              RecordBytes(6, "exactly_twenty_two_ch!", 0, 0, 2147483647) +
                              RecordBytes(5, std::string("ab\0junk", 7), 0, 4, 3, 0x1234) +
                              RecordBytes(0, "", 0, 0, 0) + "Hello" + std::string("a\0bc", 4);
    const std::string path = dir.Write("t.tlk", bytes);
    TTLK table(path.c_str());
    ASSERT_EQ(table.GetCount(), 4u);
    EXPECT_STREQ(table.GetMisc(0), "greeting");
    EXPECT_STREQ(table.GetMisc(1), "exactly_twenty_two_ch!");  // 22 characters, no terminator
    EXPECT_STREQ(table.GetMisc(2), "ab");                      // up to the first zero byte
    EXPECT_EQ(table.GetUnk1(0), 7);
    EXPECT_EQ(table.GetUnk1(2), 5);  // any value is kept
    EXPECT_EQ(table.GetUnk2(0), -12);
    EXPECT_EQ(table.GetUnk2(1), 2147483647);
    EXPECT_EQ(A::Entry(table, 2).Null, 0x1234);
    // Has to stand before the first GetText, which loads the texts.
    EXPECT_FALSE(A::DataLoaded(table));  // the getters above need the records only
    EXPECT_STREQ(table.GetText(0), "Hello");
    EXPECT_STREQ(table.GetText(2), "a");  // shown up to the zero byte
    // The bytes behind the zero are kept in the buffer; only reading it as a C string stops early.
    EXPECT_EQ(std::string(table.GetText(2), 4), std::string("a\0bc", 4));
    // A loaded empty text has a 1-byte buffer.
    ASSERT_NE(table.GetText(1), nullptr);
    EXPECT_STREQ(table.GetText(1), "");
    EXPECT_EQ(A::BufSize(table, 1), 1u);
    // Five characters and the closing zero byte.
    EXPECT_EQ(A::BufSize(table, 0), 6u);
    EXPECT_EQ(A::Capacity(table), 4u + CapacitySlack);
    EXPECT_FALSE(table.IsModified());
    EXPECT_FALSE(A::LayoutChanged(table));
}

TEST(Load, TextsAreReadInSequenceFromDataOffset) {
    ScratchDir dir;
    // Offsets point elsewhere; the reader takes the next Size bytes each time.
    const std::string bytes =
        HeaderBytes(2, 100) + RecordBytes(7, "", 3, 3, 0) + RecordBytes(7, "", 0, 3, 0) + "onetwo";
    TTLK table(dir.Write("t.tlk", bytes).c_str());
    EXPECT_STREQ(table.GetText(0), "one");
    EXPECT_STREQ(table.GetText(1), "two");

    TTLK gap(Fixture("gap.tlk"));
    EXPECT_STREQ(gap.GetText(0), "First line\nsecond");
    EXPECT_STREQ(gap.GetText(2), "Caf\xE9 cr\xE8me");
}

TEST(Load, ShortFilesReadAsZeros) {
    ScratchDir dir;
    // Three records announced, one present; the text runs past the end of the file.
    const std::string bytes = HeaderBytes(3, 60) + RecordBytes(7, "m", 0, 10, 9) + "abc";
    // The second record would start at byte 60, where "abc" stands, so the checks below use the
    // third. It starts at 100, behind the end of the file at 63, and is all zeros. The first text
    // gets the three bytes that exist and seven zeros.
    TTLK table(dir.Write("t.tlk", bytes).c_str());
    ASSERT_EQ(table.GetCount(), 3u);
    EXPECT_EQ(std::string(table.GetText(0), 10), std::string("abc\0\0\0\0\0\0\0", 10));
    EXPECT_STREQ(table.GetMisc(2), "");
    EXPECT_EQ(A::Entry(table, 2).Size, 0u);
    EXPECT_STREQ(table.GetText(2), "");

    // A DataOffset beyond the end of the file is no error: the texts find no bytes.
    TTLK beyond(dir.Write("b.tlk", HeaderBytes(1, 5000) + RecordBytes(7, "", 0, 4, 0)).c_str());
    EXPECT_EQ(std::string(beyond.GetText(0), 4), std::string(4, '\0'));
}

// 0x80000000 is one more than a signed 32-bit number can hold and turns negative as a file
// position.
TEST(Load, DataOffsetPast2GiBCannotBePositioned) {
    ScratchDir dir;
    const std::string bytes = HeaderBytes(1, 0x80000000u) + RecordBytes(7, "", 0, 1, 0);
    TTLK table(dir.Write("t.tlk", bytes).c_str());
    const std::string error =
        "EWin32Error raised by SetFilePointer in {03BBC4FB-971B-48f2-A2BB-C2165FF88B09}\n"
        "Reason: " +
        platform::SystemErrorText(platform::ErrorNegativeSeek);
    EXPECT_EQ(ErrorText([&] { table.LoadData(); }), error);
    // The records were read before the failing seek and remain usable.
    EXPECT_TRUE(A::TableLoaded(table));
    EXPECT_FALSE(A::DataLoaded(table));
    EXPECT_EQ(table.GetCount(), 1u);
    EXPECT_EQ(ErrorText([&] { table.GetText(0); }), error);  // tries again
}

// More entries than the record array can hold is damage, said with both numbers; up to
// that many, missing records are empty entries.
TEST(Load, ImpossibleCountsAreDamageAndImpossibleSizesMemoryErrors) {
    ScratchDir dir;
    // The last of these is the smallest count refused; the table after the loop uses the number
    // just below it, which fixes the limit from both sides.
    for (const std::uint32_t count : {0xFFFFFFFFu, 1000000000u, 107373928u}) {
        TTLK huge(dir.Write("count.tlk", HeaderBytes(count, 20)).c_str());
        bool right = false;
        EXPECT_EQ(ErrorText<GlobalExceptions::ETLKError>([&] { huge.GetCount(); }, &right),
                  "ETLKError raised in TTLK::LoadTable\nReason: the table is damaged: it claims " +
                      std::to_string(count) + " entries, more than a file of 20 bytes can hold");
        EXPECT_TRUE(right);
        EXPECT_FALSE(A::TableLoaded(huge));
    }
    TTLK most(dir.Write("most.tlk", HeaderBytes(107373927u, 20)).c_str());
    EXPECT_EQ(most.GetCount(), 107373927u);
    // The highest valid index, whose record isn't in the 20-byte file and so reads as empty.
    EXPECT_EQ(most.GetTextSize(107373926u), 0u);

    // A record may claim more text than the file has, as the short-file test shows, but a size of
    // 0xFFFFFFFF fails when memory for it is requested.
    TTLK text(
        dir.Write("size.tlk", HeaderBytes(1, 60) + RecordBytes(7, "", 0, 0xFFFFFFFFu, 0)).c_str());
    bool right = false;
    EXPECT_EQ(ErrorText<GlobalExceptions::EMemAllocError>([&] { text.LoadData(); }, &right),
              "EMemAllocError raised in {8F57FAE0-860C-486c-8CCE-708E1AEB7C77}");
    EXPECT_TRUE(right);
    EXPECT_TRUE(A::TableLoaded(text));
    EXPECT_FALSE(A::DataLoaded(text));
}

// The texts are read through a second opening of the file, which has its own location in the
// message. Removing the file between the two stages makes just that one fail.
TEST(Load, FileGoneBeforeTheTextsAreRead) {
    ScratchDir dir;
    const std::string path = dir.Write("t.tlk", TableBuilder().Entry("a").Bytes());
    TTLK table(path.c_str());
    ASSERT_EQ(table.GetCount(), 1u);
    std::remove(path.c_str());
    EXPECT_EQ(ErrorText([&] { table.GetText(0); }),
              "EWin32Error raised by CreateFile in {42BF9CDB-59BF-4b13-AF34-865C8A6B6A5D}\n"
              "Reason: " +
                  platform::SystemErrorText(platform::ErrorFileNotFound));
    EXPECT_TRUE(A::TableLoaded(table));
    EXPECT_FALSE(A::DataLoaded(table));
}

TEST(Load, IndexChecks) {
    ScratchDir dir;
    TTLK table(dir.Write("t.tlk", TableBuilder().Entry("a").Entry("b").Bytes()).c_str());
    struct Case {
        const char *location;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*call)(TTLK &, std::uint32_t);
    };
    const Case cases[] = {
        {"TTLK::GetMisc", [](TTLK &t, std::uint32_t i) { t.GetMisc(i); }},
        {"TTLK::GetText", [](TTLK &t, std::uint32_t i) { t.GetText(i); }},
        {"TTLK::GetUnk1", [](TTLK &t, std::uint32_t i) { t.GetUnk1(i); }},
        {"TTLK::GetUnk2", [](TTLK &t, std::uint32_t i) { t.GetUnk2(i); }},
    };
    for (const Case &c : cases) {
        // With two entries, 2 is the first invalid index; -1 becomes 4294967295, the largest one
        // possible.
        for (std::uint32_t index : {2u, static_cast<std::uint32_t>(-1)}) {
            bool right = false;
            EXPECT_EQ(
                ErrorText<GlobalExceptions::ETLKError>([&] { c.call(table, index); }, &right),
                std::string("ETLKError raised in ") + c.location + "\nReason: invalid index!");
            EXPECT_TRUE(right);
        }
    }
    // GetText loads every text before it checks the index.
    TTLK fresh(dir.File("t.tlk").c_str());
    // The error is expected and its text ignored; the call matters only for the loading it causes.
    ErrorText([&] { fresh.GetText(2); });
    EXPECT_TRUE(A::DataLoaded(fresh));
}

TEST(Load, CloseKeepsTheFileAttached) {
    ScratchDir dir;
    TTLK table(dir.Write("t.tlk", TableBuilder().Entry("a").Entry("b").Bytes()).c_str());
    table.SetText(0, "changed");
    ASSERT_TRUE(table.IsModified());
    // Drops the unsaved text together with the loaded data, so the next access reads "a" from the
    // file again.
    table.CloseTable();
    EXPECT_FALSE(A::TableLoaded(table));
    EXPECT_FALSE(table.IsModified());
    EXPECT_EQ(table.GetCount(), 2u);
    EXPECT_STREQ(table.GetText(0), "a");
    EXPECT_FALSE(A::LayoutChanged(table));
}

}  // namespace
