/*
 * Checks how editing calls change an in-memory table: its texts, names and number fields, its
 * entry count and its reserved capacity. Tests build a small table file in a scratch folder, load
 * it, edit through public calls, then read the result back through getters or, for buffers,
 * capacity and raw records, through TTLKTestAccess. Two separate change flags run through nearly
 * all tests, because different edits set different ones. Error tests compare the full message and
 * then confirm what state the failed call left behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Memory.h"
#include "support/TestBuilder.h"
#include "tlk/TTLK.h"

using namespace testing_tlk;
using A = TTLKTestAccess;

namespace {

// Lets the given number of heap allocations succeed and fails the later ones until the scope ends.
// The destructor passes -1 to switch the failures off again; without it the setting would carry
// over into later checks and tests.
struct HeapFailure {
    explicit HeapFailure(int successes) { platform::FailHeapAllocAfter(successes); }
    ~HeapFailure() { platform::FailHeapAllocAfter(-1); }
};

// A loaded table of texts "t0".."t<n-1>" with names "m0".., in a scratch folder.
class ModifyTest : public ::testing::Test {
protected:
    // Can be called again within a test: the new load drops earlier edits and starts with both
    // flags off. Each loaded text has a buffer of its length plus a terminator, so "t0" gets 3
    // bytes.
    void Load(int n) {
        TableBuilder b;
        for (int i = 0; i < n; ++i) b.Entry("t" + std::to_string(i), "m" + std::to_string(i), i);
        path_ = dir_.Write("t.tlk", b.Bytes());
        table_.SetFileName(path_.c_str());
        table_.LoadData();
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (std::uint32_t i = 0; i < table_.GetCount(); ++i) {
            const char *t = table_.GetText(i);
            out.emplace_back(t ? t : "<none>");
        }
        return out;
    }
    // The flags are compared separately because neither implies the other: SetUnk2 sets only the
    // modified flag, while SetText with null sets only the layout flag. The label tells which call
    // failed, since the reported line lies in this helper.
    void ExpectFlags(bool layout, bool modified, const char *what) {
        EXPECT_EQ(A::LayoutChanged(table_), layout) << what;
        EXPECT_EQ(table_.IsModified(), modified) << what;
    }

    // Members are destroyed in reverse order, so table_ goes before the scratch folder that holds
    // its file.
    ScratchDir dir_;
    std::string path_;
    TTLK table_;
};

using Strings = std::vector<std::string>;

TEST_F(ModifyTest, SetTextReusesOrReplacesTheBuffer) {
    Load(2);
    table_.SetText(0, "a much longer text");
    // 18 characters plus the terminator.
    EXPECT_EQ(A::BufSize(table_, 0), 19u);
    const char *buffer = A::TextBuffer(table_, 0);
    table_.SetText(0, "short");
    EXPECT_EQ(A::TextBuffer(table_, 0), buffer);  // buffers never shrink
    EXPECT_EQ(A::BufSize(table_, 0), 19u);
    EXPECT_EQ(A::Entry(table_, 0).Size, 5u);
    table_.SetText(0, std::string(18, 'x').c_str());  // length == buffer size - 1: still fits
    EXPECT_EQ(A::TextBuffer(table_, 0), buffer);
    table_.SetText(0, std::string(19, 'y').c_str());  // length == buffer size: new buffer
    EXPECT_EQ(A::BufSize(table_, 0), 20u);
    // The source pointer is the destination buffer itself, so the setter must not free or cut the
    // buffer before it has copied from it.
    table_.SetText(1, table_.GetText(1));  // its own text
    EXPECT_STREQ(table_.GetText(1), "t1");
    ExpectFlags(true, true, "SetText");
}

TEST_F(ModifyTest, SetTextWithALengthKeepsZeroBytes) {
    Load(2);
    // The explicit length is needed: built from the literal alone, the string would end at the
    // first zero byte and hold just "a".
    const std::string bytes("a\0b\0", 4);
    table_.SetText(0, bytes.data(), 4);  // fits in no buffer: a new one
    EXPECT_EQ(std::string(table_.TextView(0)), bytes);
    EXPECT_EQ(A::Entry(table_, 0).Size, 4u);
    EXPECT_EQ(table_.GetText(0)[4], '\0');   // still terminated for GetText
    table_.SetText(0, bytes.data() + 2, 2);  // in place, shorter
    EXPECT_EQ(std::string(table_.TextView(0)), std::string("b\0", 2));
    // Source and destination overlap here: the "1" at offset 1 of "t1" moves to offset 0 of the
    // same buffer.
    table_.SetText(1, table_.GetText(1) + 1, 1);  // a piece of its own text
    EXPECT_EQ(std::string(table_.TextView(1)), "1");
    ExpectFlags(true, true, "SetText with a length");
}

TEST_F(ModifyTest, SetTextNullKeepsBufferAndModifiedFlag) {
    Load(1);
    table_.SetText(0, nullptr);
    EXPECT_STREQ(table_.GetText(0), "");
    // The 3 bytes loaded for "t0" stay allocated; only the recorded size drops to 0.
    EXPECT_EQ(A::BufSize(table_, 0), 3u);
    EXPECT_EQ(A::Entry(table_, 0).Size, 0u);
    ExpectFlags(true, false, "SetText(null)");
}

TEST_F(ModifyTest, SetMiscCutsAndClears) {
    Load(2);
    table_.SetMisc(0, "abcdefghijklmnopqrstuvwxyz0123");  // 30 characters
    EXPECT_STREQ(table_.GetMisc(0), "abcdefghijklmnopqrstuv");
    // A name of exactly 22 characters fills the limit, so it must survive being copied onto itself
    // without losing its last character.
    table_.SetMisc(0, table_.GetMisc(0));  // its own name, 22 characters
    EXPECT_STREQ(table_.GetMisc(0), "abcdefghijklmnopqrstuv");

    // Reloading clears the flags that the calls above set; otherwise the modified flag could not
    // be seen to stay off after a null name.
    Load(2);
    table_.SetMisc(1, nullptr);
    EXPECT_STREQ(table_.GetMisc(1), "");
    ExpectFlags(true, false, "SetMisc(null)");
    // An empty string is not treated like null: it also marks the table as modified.
    table_.SetMisc(1, "");
    EXPECT_EQ(A::Entry(table_, 1).Null, 0);
    ExpectFlags(true, true, "SetMisc(\"\")");
}

TEST_F(ModifyTest, SetUnk1AcceptsOnlyTheContentFlags) {
    Load(1);
    for (int value : {0, 6, 7}) {
        table_.SetUnk1(0, value);
        EXPECT_EQ(table_.GetUnk1(0), value);
    }
    // Closing drops the edits and both flags, and the next access reads the file again. The 7
    // expected below is therefore the file's own value, not the last one set by the loop above.
    table_.CloseTable();
    for (int value : {5, -1, 1, 8}) {
        EXPECT_EQ(ErrorText([&] { table_.SetUnk1(0, value); }),
                  "ETLKError raised in TTLK::SetUnk1\nReason: invalid unk1 parameter!");
        EXPECT_EQ(table_.GetUnk1(0), 7);
        ExpectFlags(false, false, "rejected SetUnk1");
    }
}

TEST_F(ModifyTest, SetUnk2TouchesOnlyModified) {
    Load(1);
    table_.SetUnk2(0, -5);
    EXPECT_EQ(table_.GetUnk2(0), -5);
    // The layout flag stays off, since this number affects neither the size nor the position of a
    // text.
    ExpectFlags(false, true, "SetUnk2");
}

TEST_F(ModifyTest, IndexErrorsOfEveryChange) {
    Load(2);
    struct Case {
        const char *location;
        void (*call)(TTLK &, std::uint32_t);
    };
    // Index 2 is the first invalid one in a table of two. The last row passes it as the end of a
    // range whose start is valid, so both ends have to be checked.
    const Case cases[] = {
        {"TTLK::SetText", [](TTLK &t, std::uint32_t i) { t.SetText(i, "x"); }},
        {"TTLK::SetMisc", [](TTLK &t, std::uint32_t i) { t.SetMisc(i, "x"); }},
        {"TTLK::SetUnk1", [](TTLK &t, std::uint32_t i) { t.SetUnk1(i, 7); }},
        {"TTLK::SetUnk2", [](TTLK &t, std::uint32_t i) { t.SetUnk2(i, 1); }},
        {"TTLK::ClearEntry", [](TTLK &t, std::uint32_t i) { t.ClearEntry(i); }},
        {"TTLK::DeleteEntry", [](TTLK &t, std::uint32_t i) { t.DeleteEntry(i); }},
        {"TTLK::DeleteEntry", [](TTLK &t, std::uint32_t i) { t.DeleteEntry(0, i); }},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ErrorText([&] { c.call(table_, 2); }),
                  std::string("ETLKError raised in ") + c.location + "\nReason: invalid index!");
        EXPECT_EQ(Texts(), (Strings{"t0", "t1"})) << c.location;
        // Flags still off show that the index is checked before anything is marked as changed.
        ExpectFlags(false, false, c.location);
    }
}

TEST_F(ModifyTest, AddEntryGrowsCapacityOncePer256) {
    Load(3);
    EXPECT_EQ(A::Capacity(table_), 3u + 255);
    // Fills the spare slots exactly: 3 + 255 = 258 entries in 258 slots. The next add must grow
    // the arrays, to 258 + 256 = 514.
    for (int i = 0; i < 255; ++i) table_.AddEntry(nullptr, nullptr, 0, 0);
    EXPECT_EQ(A::Capacity(table_), 3u + 255);
    table_.AddEntry("new", "name", 6, 42);
    EXPECT_EQ(A::Capacity(table_), 3u + 511);
    ASSERT_EQ(table_.GetCount(), 3u + 256);
    EXPECT_STREQ(table_.GetText(258), "new");
    EXPECT_STREQ(table_.GetMisc(258), "name");
    EXPECT_EQ(table_.GetUnk1(258), 6);
    EXPECT_EQ(table_.GetUnk2(258), 42);
    // An entry added without text has no buffer; the old ones survived the move.
    EXPECT_EQ(table_.GetText(3), nullptr);
    EXPECT_STREQ(table_.GetText(2), "t2");
    ExpectFlags(true, true, "AddEntry");
}

TEST_F(ModifyTest, AddEntryToAnEmptyTableAndItsRollback) {
    path_ = dir_.Write("e.tlk", HeaderBytes(0, 20));
    table_.SetFileName(path_.c_str());
    // No LoadData call comes first; AddEntry loads the table itself.
    table_.AddEntry(nullptr, nullptr, 0, 0);
    EXPECT_EQ(table_.GetCount(), 1u);
    EXPECT_EQ(table_.GetText(0), nullptr);

    table_.CloseTable();
    EXPECT_EQ(ErrorText([&] { table_.AddEntry("text", "misc", 3, 9); }),
              "ETLKError raised in TTLK::SetUnk1\nReason: invalid unk1 parameter!");
    // The rejected value 3 removes the half-made entry again, but the flags switched on while
    // adding it stay on.
    EXPECT_EQ(table_.GetCount(), 0u);
    ExpectFlags(true, true, "AddEntry rolled back");
}

TEST_F(ModifyTest, InsertEntry) {
    Load(3);
    table_.InsertEntry(0, nullptr, nullptr, 0, 0);
    EXPECT_EQ(Texts(), (Strings{"<none>", "t0", "t1", "t2"}));
    EXPECT_STREQ(table_.GetMisc(1), "m0");
    // The new entry takes index 3 and pushes "t2" from 3 to 4.
    table_.InsertEntry(3, "mid", "n", 7, 5);
    EXPECT_EQ(Texts(), (Strings{"<none>", "t0", "t1", "mid", "t2"}));
    EXPECT_EQ(table_.GetUnk2(3), 5);
    ExpectFlags(true, true, "InsertEntry");

    const std::string nothing = "ETLKError raised in TTLK::InsertEntry\nReason: nothing to delete!";
    // With five entries, index 5 is refused: inserting works only in front of an existing entry,
    // so appending needs AddEntry. For the same reason an empty table accepts no index at all.
    EXPECT_EQ(ErrorText([&] { table_.InsertEntry(5, nullptr, nullptr, 0, 0); }), nothing);
    TTLK empty(dir_.Write("e.tlk", HeaderBytes(0, 20)).c_str());
    EXPECT_EQ(ErrorText([&] { empty.InsertEntry(0, nullptr, nullptr, 0, 0); }), nothing);

    // A failing setter leaves the inserted entry in place, empty.
    EXPECT_EQ(ErrorText([&] { table_.InsertEntry(1, "x", "y", 4, 1); }),
              "ETLKError raised in TTLK::SetUnk1\nReason: invalid unk1 parameter!");
    // The count went from 5 to 6. Unlike AddEntry, a failed insert is not rolled back, so a caller
    // that catches the error still has a blank row at index 1.
    EXPECT_EQ(Texts(), (Strings{"<none>", "<none>", "t0", "t1", "mid", "t2"}));
    EXPECT_STREQ(table_.GetMisc(1), "");
    EXPECT_EQ(table_.GetUnk2(1), 0);
}

TEST_F(ModifyTest, DeleteOneOrARange) {
    struct Case {
        const char *name;
        std::uint32_t first, last;
        Strings left;
    };
    const Case cases[] = {
        {"one in the middle", 1, 1, {"t0", "t2", "t3", "t4"}},
        {"the last one", 4, 4, {"t0", "t1", "t2", "t3"}},
        {"a range given backwards", 3, 1, {"t0", "t4"}},
        {"a range to the end", 4, 2, {"t0", "t1"}},
        {"everything", 0, 4, {}},
    };
    for (const Case &c : cases) {
        Load(5);
        table_.DeleteEntry(c.first, c.last);
        EXPECT_EQ(Texts(), c.left) << c.name;
        // Deleting never gives slots back: even with all five entries gone, the capacity stays at
        // 260.
        EXPECT_EQ(A::Capacity(table_), 5u + 255) << c.name;
        ExpectFlags(true, true, c.name);
        // Slots past the end are zero again.
        EXPECT_EQ(A::TextBuffer(table_, table_.GetCount()), nullptr) << c.name;
        EXPECT_EQ(A::Entry(table_, table_.GetCount()).Size, 0u) << c.name;
    }
    Load(1);
    table_.DeleteEntry(0);
    EXPECT_EQ(table_.GetCount(), 0u);
    // The empty table is detected before the indexes are looked at, so 7 and 3 give this message
    // and not "invalid index!". The unary plus turns both lambdas into plain function pointers,
    // giving the list a single element type.
    for (auto call : {+[](TTLK &t) { t.DeleteEntry(0); }, +[](TTLK &t) { t.DeleteEntry(7, 3); }})
        EXPECT_EQ(ErrorText([&] { call(table_); }),
                  "ETLKError raised in TTLK::DeleteEntry\nReason: nothing to delete!");
}

TEST_F(ModifyTest, ClearEntryEmptiesInPlace) {
    Load(3);
    table_.SetText(1, "a replaced text");  // a buffer of its own, freed by the clear
    table_.ClearEntry(1);
    EXPECT_EQ(Texts(), (Strings{"t0", "<none>", "t2"}));
    const TLKEntry &e = A::Entry(table_, 1);
    // Or-ing the fields together gives 0 only if every one of them is 0.
    EXPECT_EQ(e.Unk1 | e.Unk2 | static_cast<int>(e.Offset | e.Size | e.Null), 0);
    EXPECT_STREQ(table_.GetMisc(1), "");
    ExpectFlags(true, true, "ClearEntry");
}

TEST_F(ModifyTest, DataShiftGuards) {
    Load(3);
    A::DataShift(table_, 1, 1, 2);  // no such direction: nothing moves
    EXPECT_EQ(Texts(), (Strings{"t0", "t1", "t2"}));
    EXPECT_EQ(ErrorText([&] { A::DataShift(table_, 3, 1, 0); }),
              "ETLKError raised in TTLK::DataShift\nReason: invalid index!");
    // Direction 0 moves entries towards the start, so shifting from slot 0 by 1 would land before
    // the first slot.
    EXPECT_EQ(
        ErrorText([&] { A::DataShift(table_, 0, 1, 0); }),
        "ETLKError raised in TTLK::DataShift\nReason: {F3F7B477-8B47-41f0-9D1C-431D62D017B9}");
    // Direction 1 moves entries towards the end: 3 entries moved by 256 need 259 slots, one more
    // than the 258 reserved.
    EXPECT_EQ(
        ErrorText([&] { A::DataShift(table_, 0, 256, 1); }),
        "ETLKError raised in TTLK::DataShift\nReason: {1D20B790-C786-41ae-B730-FF40F6DCCDA0}");
    EXPECT_EQ(Texts(), (Strings{"t0", "t1", "t2"}));
    ExpectFlags(false, false, "DataShift");
}

TEST_F(ModifyTest, OutOfMemoryLeavesTheTableAsItWas) {
    Load(2);
    {
        HeapFailure fail(0);
        // The text must outgrow the 3-byte buffer; a shorter one would be written in place,
        // allocate nothing and raise no error.
        EXPECT_EQ(ErrorText([&] { table_.SetText(0, "longer than before"); }),
                  "EMemAllocError raised in {AF5F2D99-14B2-46ad-94B9-7126B28440BC}");
        EXPECT_EQ(ErrorText([&] { A::Reserve(table_, 1000); }),
                  "EMemAllocError raised in {4C42B0AB-E355-4373-90A7-3C80A402D59B}");
    }
    {
        // Two new arrays already exist when the failure comes, so Reserve may replace the table's
        // arrays only once it has all the new ones.
        HeapFailure fail(2);  // the third of Reserve's arrays cannot be had
        EXPECT_EQ(ErrorText([&] { A::Reserve(table_, 1000); }),
                  "EMemAllocError raised in {4C42B0AB-E355-4373-90A7-3C80A402D59B}");
    }
    EXPECT_EQ(A::Capacity(table_), 2u + 255);
    EXPECT_EQ(Texts(), (Strings{"t0", "t1"}));
    ExpectFlags(false, false, "failed allocations");
}

}  // namespace
