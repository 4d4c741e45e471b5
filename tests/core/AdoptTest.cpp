// A table filled from imported records rather than from a file.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Memory.h"
#include "support/TestBuilder.h"
#include "tlk/TableImage.h"

using namespace testing_tlk;

namespace {

TLKEntry Record(std::int32_t unk1, const char *misc, std::uint16_t null, std::uint32_t offset,
                std::uint32_t size, std::int32_t unk2) {
    TLKEntry e{};
    e.Unk1 = unk1;
    std::memcpy(e.Misc, misc, std::strlen(misc));
    e.Null = null;
    e.Offset = offset;
    e.Size = size;
    e.Unk2 = unk2;
    return e;
}

// Records no save would compute (Unk1 5, a Null, odd Offsets) are written exactly as
// adopted: the adopted table is modified, but its layout is not recomputed.
TEST(Adopt, TheTableSavesTheRecordsAsAdopted) {
    ScratchDir dir;
    TTLK table(dir.Write("old.tlk", TableBuilder().Entry("old").Bytes()).c_str());
    table.LoadData();

    tlk::TableImage image;
    const TLKEntry records[] = {Record(5, "name", 9, 77, 3, -1), Record(0, "", 0, 0, 0, 0),
                                Record(7, "", 0, 1, 4, 2)};
    ASSERT_TRUE(image.Add(records[0], "a\0b"));
    ASSERT_TRUE(image.Add(records[1], nullptr));
    ASSERT_TRUE(image.Add(records[2], "text"));
    table.Adopt(image);
    EXPECT_EQ(image.Count(), 0u);

    EXPECT_TRUE(table.IsModified());
    ASSERT_EQ(table.GetCount(), 3u);
    EXPECT_EQ(std::string(table.GetText(0), table.GetTextSize(0)), std::string("a\0b", 3));
    EXPECT_STREQ(table.GetText(2), "text");
    EXPECT_STREQ(table.GetMisc(0), "name");

    const std::string &saved = dir.File("new.tlk");
    table.SaveTable(saved.c_str());
    EXPECT_FALSE(table.IsModified());
    EXPECT_EQ(ReadBytes(saved), HeaderBytes(3, 140) + RecordBytes(5, "name", 77, 3, -1, 9) +
                                    RecordBytes(0, "", 0, 0, 0) + RecordBytes(7, "", 1, 4, 2) +
                                    std::string("a\0btext", 7));
    // Unnamed: a save without a name has nowhere to go.
    EXPECT_NE(ErrorText([&] { table.SaveTable(); }), "");

    // It is a table like any other: edits and the next save recompute as usual.
    table.AddEntry("new", nullptr, 0, 0);
    EXPECT_EQ(table.GetCount(), 4u);
}

TEST(Adopt, WithoutMemoryTheTableAndTheImageStayAsTheyWere) {
    ScratchDir dir;
    TTLK table(dir.Write("old.tlk", TableBuilder().Entry("old").Bytes()).c_str());
    table.LoadData();
    tlk::TableImage image;
    ASSERT_TRUE(image.Add(Record(7, "", 0, 0, 3, 0), "new"));
    for (int successes = 0; successes < 3; ++successes) {
        platform::FailHeapAllocAfter(successes);
        bool rightClass = false;
        EXPECT_NE(
            ErrorText<GlobalExceptions::EMemAllocError>([&] { table.Adopt(image); }, &rightClass),
            "");
        platform::FailHeapAllocAfter(-1);
        EXPECT_TRUE(rightClass);
        EXPECT_EQ(image.Count(), 1u);
        ASSERT_EQ(table.GetCount(), 1u);
        EXPECT_STREQ(table.GetText(0), "old");
        EXPECT_FALSE(table.IsModified());
    }
    table.Adopt(image);
    EXPECT_STREQ(table.GetText(0), "new");
}

}  // namespace
