/*
 * Saves tables and compares what lands on disk, mostly byte for byte, with contents put together
 * by the test builder. A test writes a source file into its own scratch directory, attaches a TTLK
 * to it, edits, saves and reads the result back. Failing saves come from impossible targets or
 * from the platform's failure switches, after which the table must still hold its edits. Those
 * switches stay on until they are reset, so a test turns them off before it goes on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Memory.h"
#include "platform/SaveFaults.h"
#include "platform/SysError.h"
#include "support/TestBuilder.h"
#include "tlk/TTLK.h"

using namespace testing_tlk;
using A = TTLKTestAccess;

namespace {

// Little-endian 32-bit field of a saved file.
std::uint32_t U32(const std::string &bytes, std::size_t at) {
    // Goes from the highest byte down: B4 00 00 00 gives 180. The cast keeps a byte such as E9
    // from being sign-extended where char is signed. The caller must make sure that at + 3 lies
    // inside bytes.
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

TEST(Save, WorkedExampleByteForByte) {
    ScratchDir dir;
    TTLK table(dir.Write("t.tlk", HeaderBytes(0, 20)).c_str());
    table.AddEntry("Hi", nullptr, 0, 0);
    table.AddEntry(nullptr, "abc", 0, 0);
    table.SaveTable(dir.File("out.tlk").c_str());
    EXPECT_EQ(ReadBytes(dir.File("out.tlk")), ReadBytes(Fixture("example.tlk")));
    EXPECT_FALSE(table.IsModified());
    EXPECT_FALSE(A::LayoutChanged(table));
}

TEST(Save, UnchangedTableRoundTripsExactly) {
    ScratchDir dir;
    // The zero inside the last text needs the length spelled out, 4 + 1 + 6 = 11, because a string
    // made from the literal alone would end at the zero.
    const std::string bytes = TableBuilder()
                                  .Entry("Hello there", "greet", -7)
                                  .Entry("", "only a name")
                                  .Entry("line one\nline two \xE9\xC9", "", 123456)
                                  .Entry(std::string("zero\0inside", 11), "z")
                                  .Bytes();
    const std::string path = dir.Write("t.tlk", bytes + "trailing bytes are dropped");
    TTLK table(path.c_str());
    table.SaveTable(dir.File("copy.tlk").c_str());
    EXPECT_EQ(ReadBytes(dir.File("copy.tlk")), bytes);
    // Saving over the attached file itself, texts loaded on demand.
    TTLK lazy(path.c_str());
    // Source and target are one file here, and LoadData has not been called: a save that emptied
    // the file before reading the texts would lose them.
    lazy.SaveTable();
    EXPECT_EQ(ReadBytes(path), bytes);
    // Without memory for the write buffer the texts go out one by one, the same bytes.
    lazy.LoadData();
    // LoadData comes before the switch, so that the memory refused is what the save asks for and
    // not the memory for the texts.
    platform::FailHeapAllocAfter(0);
    lazy.SaveTable(dir.File("unbuffered.tlk").c_str());
    platform::FailHeapAllocAfter(-1);
    EXPECT_EQ(ReadBytes(dir.File("unbuffered.tlk")), bytes);
}

TEST(Save, RecomputesLayoutOnlyWhenItChanged) {
    ScratchDir dir;
    // Odd flags and offsets that a recomputation would replace.
    const std::string bytes =
        HeaderBytes(2, 100) + RecordBytes(5, "", 77, 2, 1) + RecordBytes(3, "n", 99, 0, 2) + "ab";
    const std::string path = dir.Write("t.tlk", bytes);
    {
        TTLK table(path.c_str());
        table.SetUnk2(1, 1000);
        table.SaveTable(dir.File("unk2.tlk").c_str());
        EXPECT_FALSE(table.IsModified());
        std::string expected = bytes;
        // Record 1 starts at 20 + 40, and Unk2 is the last field, 36 bytes in. 1000 is 0x3E8, so
        // E8 03 00 00; the length 4 keeps the zeros. All other bytes, the odd Unk1 and Offsets
        // included, must be copied as they were.
        expected.replace(20 + 40 + 36, 4, std::string("\xE8\x03\0\0", 4));
        EXPECT_EQ(ReadBytes(dir.File("unk2.tlk")), expected);
    }
    {
        TTLK table(path.c_str());
        // A new name counts as a layout change, so Unk1 and Offset are computed afresh: record 0
        // has text and goes from 5 and 77 to 7 and 0, record 1 has only a name and goes from 3 and
        // 99 to 6 and 0.
        table.SetMisc(0, "x");
        table.SaveTable(dir.File("layout.tlk").c_str());
        const std::string out = ReadBytes(dir.File("layout.tlk"));
        EXPECT_EQ(out, HeaderBytes(2, 100) + RecordBytes(7, "x", 0, 2, 1) +
                           RecordBytes(6, "n", 0, 0, 2) + "ab");
    }
    {
        // An entry with neither text nor name gets 0, whatever was set by hand.
        TTLK table(dir.Write("e.tlk", TableBuilder().Entry("").Entry("t").Bytes()).c_str());
        table.SetUnk1(0, 7);
        table.SaveTable();
        const std::string out = ReadBytes(dir.File("e.tlk"));
        EXPECT_EQ(U32(out, 20), 0u);
        EXPECT_EQ(U32(out, 60), 7u);
    }
}

TEST(Save, DataOffsetAlwaysTellsWhereTheTextsAre) {
    ScratchDir dir;
    TTLK table(Fixture("gap.tlk"));
    table.SetUnk2(0, 5);  // no layout change
    table.SaveTable(dir.File("out.tlk").c_str());
    const std::string out = ReadBytes(dir.File("out.tlk"));
    // The data offset is the last header field, at byte 16. The texts are written right behind the
    // three records, at 140, so this field has to follow even when the layout counts as unchanged.
    EXPECT_EQ(U32(out, 16), 20u + 3 * 40);
    EXPECT_EQ(out.substr(140), "First line\nsecondCaf\xE9 cr\xE8me");
    TTLK back(dir.File("out.tlk").c_str());
    EXPECT_STREQ(back.GetText(2), "Caf\xE9 cr\xE8me");
    EXPECT_EQ(back.GetUnk2(2), 1002);
}

TEST(Save, EmptiedTableIsTwentyBytes) {
    ScratchDir dir;
    const std::string path = dir.Write("t.tlk", TableBuilder().Entry("a").Entry("b").Bytes());
    TTLK table(path.c_str());
    // Both entries go: the second argument is the last index to delete, not a count.
    table.DeleteEntry(0, 1);
    table.SaveTable();
    EXPECT_EQ(ReadBytes(path), HeaderBytes(0, 20));
}

TEST(Save, SaveAsDoesNotReattach) {
    ScratchDir dir;
    const std::string path = dir.Write("orig.tlk", TableBuilder().Entry("one").Bytes());
    TTLK table(path.c_str());
    table.SetText(0, "two");
    table.SaveTable(dir.File("copy.tlk").c_str());
    // Saving under another name left the table attached to orig.tlk, so the save without a name
    // below goes there and copy.tlk keeps "two".
    table.SetText(0, "three");
    table.SaveTable();
    TTLK orig(path.c_str()), copy(dir.File("copy.tlk").c_str());
    EXPECT_STREQ(orig.GetText(0), "three");
    EXPECT_STREQ(copy.GetText(0), "two");
}

TEST(Save, FailuresKeepTheTableAndNameTheStep) {
    ScratchDir dir;
    const std::string path = dir.Write("t.tlk", TableBuilder().Entry("a").Bytes());
    TTLK table(path.c_str());
    table.SetText(0, "changed");
    struct Case {
        const char *name;
        std::string target, error;
    };
    const std::string create =
        "EWin32Error raised by CreateFile in {261769DE-DC31-4972-BDFD-9BE836CEAF35}\nReason: ";
    std::filesystem::create_directory(dir.File("folder"));
    // The reason comes from the platform's own error text, so the test does not depend on the
    // system's wording.
    const std::string noPath = create + platform::SystemErrorText(platform::ErrorPathNotFound);
    const Case cases[] = {
        {"missing folder", dir.File("no/such/folder/x.tlk"), noPath},
        {"a folder as target", dir.File("folder"),
         create + platform::SystemErrorText(platform::ErrorNotAFile)},
        {"empty name", "", noPath},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ErrorText([&] { table.SaveTable(c.target.c_str()); }), c.error) << c.name;
        EXPECT_TRUE(table.IsModified()) << c.name;
    }
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"folder", "t.tlk"}));
    table.SaveTable(dir.File("ok.tlk").c_str());  // the table is whole: saving again works
    EXPECT_FALSE(table.IsModified());
}

// Each step of a save made to fail by the platform's switch: the step's error, the
// table still whole and modified, no temporary file left, the old file as it was.
TEST(Save, EveryFailingStepKeepsTheOldFileAndTheTable) {
    using platform::SaveStep;
    ScratchDir dir;
    // 20 header bytes, 2 x 40 record bytes, then 16 text bytes.
    const std::string bytes = TableBuilder().Entry("first text").Entry("second", "m").Bytes();
    const std::string path = dir.Write("t.tlk", bytes);
    const std::string write = "EWin32Error raised by WriteFile in ";
    const std::string header = write + "{72014FCF-9625-4b92-A126-D118EB7A8038}\nReason: ";
    const std::string records = write + "{46D80328-4058-44ae-88DF-CBDE889311CD}\nReason: ";
    const std::string texts = write + "{09B4C4CA-4275-405c-8590-0F74910A0069}\nReason: ";
    // A failing rename is expected under the same error as a failing creation of the file, while
    // flush and close are expected under the error of the text writes.
    const std::string rename =
        "EWin32Error raised by CreateFile in {261769DE-DC31-4972-BDFD-9BE836CEAF35}\nReason: ";
    struct Case {
        const char *name;
        std::int64_t writeBytes;  // written before the writes fail; -1 never
        SaveStep step;
        bool unbuffered;  // no memory for the write buffer: texts go out from their own buffers
        std::string error;
    };
    // clang-format off
    const Case cases[] = {
        {"first write",          0,  SaveStep::None,   false, header},
        {"header part-way",      7,  SaveStep::None,   false, header},
        {"first record write",   20, SaveStep::None,   false, records},
        {"records part-way",     75, SaveStep::None,   false, records},
        {"first text write",     100, SaveStep::None,  false, texts},
        {"texts part-way",       111, SaveStep::None,  false, texts},
        {"texts part-way, unbuffered", 111, SaveStep::None, true, texts},
        {"flush",                -1, SaveStep::Flush,  false, texts},
        {"close",                -1, SaveStep::Close,  false, texts},
        {"rename",               -1, SaveStep::Rename, false, rename},
    };
    // clang-format on
    for (const Case &c : cases) {
        TTLK table(path.c_str());
        // The edit shortens the texts to "edited" and "second", 12 bytes, so the new file has 20 +
        // 80 + 12 = 112 bytes. Limits 0 to 19 hit the header, 20 to 99 the records, 100 to 111 the
        // texts; 111 stops the very last byte.
        table.SetText(0, "edited");
        platform::FailSaveWritesAfter(c.writeBytes);
        platform::FailSaveStep(c.step);
        if (c.unbuffered) platform::FailHeapAllocAfter(0);
        const std::string error = ErrorText([&] { table.SaveTable(); });
        // ErrorText hands the error back as a string, so these resets are reached after a failed
        // save too. Left on, the switches would carry over into the next case.
        platform::FailHeapAllocAfter(-1);
        platform::FailSaveStep(SaveStep::None);
        platform::FailSaveWritesAfter(-1);

        // Only the part up to "Reason: " is compared, since the system's words differ with the
        // failure; the next check asks that some reason follows.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.name << ": " << error;
        EXPECT_GT(error.size(), c.error.size()) << c.name << ": the system's reason is missing";
        EXPECT_TRUE(table.IsModified()) << c.name;
        EXPECT_EQ(ReadBytes(path), bytes) << c.name;
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"t.tlk"}) << c.name;
        EXPECT_STREQ(table.GetText(0), "edited") << c.name;
        EXPECT_STREQ(table.GetText(1), "second") << c.name;
    }
    // The switches are off again: the same save goes through.
    TTLK table(path.c_str());
    table.SetText(0, "edited");
    table.SaveTable();
    EXPECT_EQ(ReadBytes(path), TableBuilder().Entry("edited").Entry("second", "m").Bytes());
}

}  // namespace
