// Diff, merge and append over small tables built in code.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "compare/TableDiff.h"
#include "compare/TableMerge.h"
#include "platform/SaveFaults.h"
#include "support/TestBuilder.h"

using namespace testing_tlk;

namespace {

// Small tables written as one character per entry: the character is the entry's text,
// '_' an entry without text.
std::string Spec(const std::string &spec) {
    // The position in the string is the entry's index, so "a_b" gives entry 0 the text "a", entry
    // 1 none and entry 2 the text "b". Hunks and conflict indices can therefore be read straight
    // off the strings in the tests.
    std::vector<TlkEntry> entries;
    for (char c : spec) entries.emplace_back(c == '_' ? "" : std::string(1, c));
    return BuildTlk(entries);
}

// Tables loaded from bytes, alive as long as the set.
class Tables {
public:
    // Returns a reference into the deque of views. Appending to a deque keeps references to its
    // elements valid, so a test can hold the first view while it loads more tables; a vector could
    // move them as it grows. The file name comes from the number of tables held so far (t0, t1 and
    // so on), so no load overwrites an earlier file.
    const tlk::TableView &Load(const std::string &bytes) {
        const std::string &path = dir_.Write("t" + std::to_string(tables_.size()), bytes);
        TTLK &table = tables_.emplace_back(path.c_str());
        return views_.emplace_back(table);
    }
    // The bytes the writer produces.
    std::string Written(const tlk::TableWriter &writer) {
        // The counter goes up before it is used, so the first output is out1, and a test that
        // writes several results gives each its own file.
        const std::string &path = dir_.File("out" + std::to_string(++written_));
        std::string error;
        // ADD_FAILURE records the error without leaving the function, so the read below still runs
        // after a failed write.
        if (!writer.Write(path, &error)) ADD_FAILURE() << error;
        return ReadBytes(path);
    }

private:
    int written_ = 0;
    // Members are destroyed in reverse order of declaration: the views go first, then the tables
    // they were made from, then the directory. New members have to respect that order.
    ScratchDir dir_;
    std::deque<TTLK> tables_;
    std::deque<tlk::TableView> views_;
};

TEST(TableDiff, RunsOfRemovedAddedAndChangedEntries) {
    struct Case {
        const char *from, *to;
        // A count of 0 on one side makes a pure insertion or removal, and the index on that side
        // is the place where the entries would stand. For "abcdefgh" -> "bcdefghX" the first hunk
        // takes "a" out at 0. The second, {8, 0, 7, 1}, adds "X" behind the last old entry; its
        // new index is 7, one lower than 8 because of the removal.
        std::vector<tlk::Hunk> hunks;  // oldFirst, oldCount, newFirst, newCount
    };
    // clang-format off
    const Case cases[] = {
        {"abcde", "abcde", {}},
        {"", "", {}},
        {"abcde", "abXde", {{2, 1, 2, 1}}},
        {"abcde", "aXcYe", {{1, 1, 1, 1}, {3, 1, 3, 1}}},
        {"abcde", "abde", {{2, 1, 2, 0}}},            // one removal, not three changes
        {"abcde", "abcXde", {{3, 0, 3, 1}}},          // one insertion
        {"abc", "abcDE", {{3, 0, 3, 2}}},             // appended
        {"abcde", "abc", {{3, 2, 3, 0}}},             // cut short
        {"", "ab", {{0, 0, 0, 2}}},
        {"abcdefgh", "bcdefghX", {{0, 1, 0, 0}, {8, 0, 7, 1}}},
        {"a_b_c", "a_b_c_", {{5, 0, 5, 1}}},         // empty entries line up like any other
        // Among repeated entries a change stays a change at its own index (the shortest
        // edit script alone adds one entry and removes its twin).
        {"a__bc__d", "aX_bcX_d", {{1, 1, 1, 1}, {5, 1, 5, 1}}},
    };
    // clang-format on
    for (const Case &c : cases) {
        Tables tables;
        const tlk::TableView &from = tables.Load(Spec(c.from));
        const tlk::TableView &to = tables.Load(Spec(c.to));
        EXPECT_EQ(tlk::AlignTables(from, to), c.hunks) << c.from << " -> " << c.to;
    }
}

// DifferentFields returns a set of flags, 0 when nothing counts as different, so the case that
// changes both the name and Unk2 expects two flags joined with |.
TEST(TableDiff, EveryStoredFieldCountsButABackToBackOffset) {
    // The entry "Hi" in the middle of a table, after a text of `before` bytes.
    struct Entry {
        std::int32_t unk1 = 7;
        std::string misc = "n";
        std::uint16_t null = 0;
        std::optional<std::uint32_t> offset;  // unset: back to back
        std::string text = "Hi";
        std::int32_t unk2 = 5;
        std::string before = "abc";
    };
    // Builds a table of three: entry 0 owns `before`, entry 1 is the one under test and entry 2 is
    // empty. With "abc" in front, the text of entry 1 starts at 3; with "abcdef" it starts at 6.
    // Both follow directly on the text before them, which is why that case expects no flag.
    auto bytes = [](const Entry &e) {
        const std::uint32_t first = static_cast<std::uint32_t>(e.before.size());
        return HeaderBytes(3, 140) + RecordBytes(7, "", 0, first, 0) +
               RecordBytes(e.unk1, e.misc, e.offset.value_or(first),
                           static_cast<std::uint32_t>(e.text.size()), e.unk2, e.null) +
               RecordBytes(0, "", 0, 0, 0) + e.before + e.text;
    };
    // Edits a fresh copy of the standard entry through the reference handed to the lambda, so a
    // case names only what it alters and cannot affect another.
    auto with = [](auto change) {
        Entry e;
        change(e);
        return e;
    };
    struct Case {
        const char *what;
        Entry entry;
        unsigned fields;
    };
    // clang-format off
    const Case cases[] = {
        {"the same", Entry{}, 0},
        {"unk1", with([](Entry &e) { e.unk1 = 0; }), tlk::FieldUnk1},
        {"name", with([](Entry &e) { e.misc = "m"; }), tlk::FieldMisc},
        {"byte after the name", with([](Entry &e) { e.misc = std::string("n\0x", 3); }),
         tlk::FieldMisc},
        {"null", with([](Entry &e) { e.null = 1; }), tlk::FieldNull},
        {"odd offset", with([](Entry &e) { e.offset = 99; }), tlk::FieldOffset},
        {"text of the same length", with([](Entry &e) { e.text = "Ho"; }), tlk::FieldText},
        {"zero byte inside", with([](Entry &e) { e.text = std::string("H\0", 2); }),
         tlk::FieldText},
        {"unk2", with([](Entry &e) { e.unk2 = -5; }), tlk::FieldUnk2},
        // Back to back after a longer text: a different number, the same layout.
        {"text before it longer", with([](Entry &e) { e.before = "abcdef"; }), 0},
        {"two fields", with([](Entry &e) { e.unk2 = 1, e.misc = ""; }),
         tlk::FieldMisc | tlk::FieldUnk2},
    };
    // clang-format on
    for (const Case &c : cases) {
        Tables tables;
        const tlk::TableView &a = tables.Load(bytes(Entry{}));
        const tlk::TableView &b = tables.Load(bytes(c.entry));
        // Index 1 is the entry under test on both sides. Entry 0 differs as well when `before` is
        // longer, and that must not show in the result.
        EXPECT_EQ(tlk::DifferentFields(a, 1, b, 1), c.fields) << c.what;
    }
    // An odd Offset on both sides counts only when the numbers differ.
    Tables tables;
    const tlk::TableView &a = tables.Load(bytes(with([](Entry &e) { e.offset = 99; })));
    const tlk::TableView &b = tables.Load(bytes(with([](Entry &e) { e.offset = 99; })));
    const tlk::TableView &c = tables.Load(bytes(with([](Entry &e) { e.offset = 98; })));
    EXPECT_EQ(tlk::DifferentFields(a, 1, b, 1), 0u);
    EXPECT_EQ(tlk::DifferentFields(a, 1, c, 1), tlk::FieldOffset);
}

// The conflicts as "kind@BASE index", in order.
std::string Conflicts(const tlk::MergeResult &result) {
    // The kind serves as the index, so the names have to stay in the order of the enumerators, and
    // a new kind needs its name at the matching place.
    static const char *const names[] = {"changed", "appended", "deleted", "moved", "overlap"};
    std::string list;
    for (const tlk::Conflict &c : result.conflicts) {
        if (!list.empty()) list += ' ';
        list += names[static_cast<int>(c.kind)] + std::string("@") + std::to_string(c.base);
    }
    return list;
}

// An edit whose index the other side shifts can be a conflict. In "change after a deletion" ours
// removes entry 2, so the "Y" that theirs has at 4 would land at 3, and moved@4 is expected. In
// "deletion after a change" the changed entry 0 lies before the deletion and keeps its index, so
// both are taken. Cutting off the last entry is accepted even after a shift: "first and last
// deleted" merges to "bcde".
TEST(TableMerge, OneSidedChangesTakenConflictsListedOrSettled) {
    struct Case {
        const char *what, *base, *ours, *theirs;
        // A nullptr here sends the loop on to oursWins and theirsWins, so a case with a conflict
        // has to fill in both of those.
        const char *merged;     // when there is no conflict
        const char *conflicts;  // "kind@BASE index", without a preferred side
        const char *oursWins, *theirsWins;
    };
    // clang-format off
    const Case cases[] = {
        {"ours changes",              "abcde", "aXcde", "abcde", "aXcde", "", nullptr, nullptr},
        {"theirs changes",            "abcde", "abcde", "abcYe", "abcYe", "", nullptr, nullptr},
        {"different entries",         "abcde", "aXcde", "abcYe", "aXcYe", "", nullptr, nullptr},
        {"neighbouring entries",      "abcde", "aXcde", "abYde", "aXYde", "", nullptr, nullptr},
        {"the same change",           "abcde", "aXcde", "aXcde", "aXcde", "", nullptr, nullptr},
        {"same deletion, then more",  "abcdef", "abdef", "abdYf", "abdYf", "", nullptr, nullptr},
        {"append and change",         "abc", "abcD", "aXc", "aXcD", "", nullptr, nullptr},
        {"the same append",           "abc", "abcD", "abcD", "abcD", "", nullptr, nullptr},
        {"a longer append",           "abc", "abcDE", "abcD", "abcDE", "", nullptr, nullptr},
        {"deletion after a change",   "abcdef", "abdef", "Xbcdef", "Xbdef", "", nullptr, nullptr},
        {"insertion after a change",  "abcd", "abXcd", "Ybcd", "YbXcd", "", nullptr, nullptr},
        {"first and last deleted",    "abcdef", "bcdef", "abcde", "bcde", "", nullptr, nullptr},
        {"both cut the end short",    "abcdef", "abcd", "abcde", "abcd", "", nullptr, nullptr},
        {"one entry, two changes",    "abcde", "aXcde", "aYcde", nullptr, "changed@1",
                                      "aXcde", "aYcde"},
        {"two appends at one index",  "abc", "abcD", "abcE", nullptr, "appended@3",
                                      "abcD", "abcE"},
        {"deleted and changed",       "abcde", "abc", "abcdX", nullptr, "deleted@4",
                                      "abc", "abcdX"},
        {"change after a deletion",   "abcdef", "abdef", "abcdYf", nullptr, "moved@4",
                                      "abdef", "abcdYf"},
        {"append after a deletion",   "abcdef", "abdef", "abcdefG", nullptr, "moved@6",
                                      "abdef", "abcdefG"},
        {"append after a cut",        "abc", "ab", "abcD", nullptr, "moved@3",
                                      "ab", "abcD"},
        {"change after an insertion", "abcd", "abXcd", "abcY", nullptr, "moved@3",
                                      "abXcd", "abcY"},
        {"far apart deletions",       "abcdefgh", "bcdefgh", "abcdfgh", nullptr, "moved@4",
                                      "bcdefgh", "abcdfgh"},
        {"neighbouring deletions",    "abcdef", "abdef", "abcef", nullptr, "overlap@2",
                                      "abdef", "abcef"},
        {"change beside a deletion",  "abcde", "aXde", "aYcde", nullptr, "overlap@1",
                                      "aXde", "aYcde"},
        {"a conflict among changes",  "abcdefgh", "aXcdeUgh", "abcYeVgZ", nullptr, "changed@5",
                                      "aXcYeUgZ", "aXcYeVgZ"},
    };
    // clang-format on
    for (const Case &c : cases) {
        Tables tables;
        const tlk::TableView &base = tables.Load(Spec(c.base));
        const tlk::TableView &ours = tables.Load(Spec(c.ours));
        const tlk::TableView &theirs = tables.Load(Spec(c.theirs));
        const tlk::MergeResult plain = tlk::MergeTables(base, ours, theirs, std::nullopt);
        EXPECT_EQ(Conflicts(plain), c.conflicts) << c.what;
        if (c.merged != nullptr) {
            // Every field as a save of the merged table would write it.
            EXPECT_EQ(tables.Written(plain.table), Spec(c.merged)) << c.what;
            // The two preferred results are nullptr for these cases, and a std::string must not be
            // built from a null pointer.
            continue;
        }
        // The preferred side decides where the two clash; other changes can still come from both.
        // In "a conflict among changes" only entry 5 clashes, "U" against "V". Ours gives
        // "aXcYeUgZ", which still has the "Y" and "Z" of theirs, and theirs gives "aXcYeVgZ",
        // which still has the "X" of ours.
        const tlk::MergeResult ourWay = tlk::MergeTables(base, ours, theirs, tlk::Side::Ours);
        const tlk::MergeResult theirWay = tlk::MergeTables(base, ours, theirs, tlk::Side::Theirs);
        // A conflict settled by the preferred side stays in the list, so a caller can still see
        // that there was one.
        EXPECT_FALSE(ourWay.conflicts.empty()) << c.what;
        EXPECT_EQ(tables.Written(ourWay.table), Spec(c.oursWins)) << c.what;
        EXPECT_EQ(tables.Written(theirWay.table), Spec(c.theirsWins)) << c.what;
    }
}

// Odd values a writer would not produce: Unk1 5, a hidden byte after the name, Null 9, an
// Offset that is not the text's position.
std::string OddRecord(std::uint32_t offset, std::uint32_t size) {
    // The explicit length 5 keeps the zero and the byte behind it; built from the literal alone,
    // the string would end at "odd".
    return RecordBytes(5, std::string("odd\0\x7F", 5), offset, size, -1, 9);
}

TEST(TableMerge, EntriesKeepTheirStoredFields) {
    // Entry 0 odd, entry 1 plain; ours changes entry 1's text, theirs appends.
    const std::string base =
        HeaderBytes(2, 100) + OddRecord(77, 2) + RecordBytes(7, "", 2, 3, 0) + "xy" + "abc";
    const std::string ours =
        HeaderBytes(2, 100) + OddRecord(77, 2) + RecordBytes(7, "", 2, 5, 0) + "xy" + "abcde";
    // The appended entry's Offset 5 is its place in this file, behind 2 bytes of "xy" and 3 of
    // "abc". In the merged table "abcde" stands before it, so 2 + 5 = 7 is expected there, while
    // the odd 77 stays.
    const std::string theirs = HeaderBytes(3, 140) + OddRecord(77, 2) +
                               RecordBytes(7, "", 2, 3, 0) + RecordBytes(7, "", 5, 1, 4) + "xy" +
                               "abc" + "z";
    Tables tables;
    // The three loads may run in any order, as C++ does not fix the order of arguments. That
    // changes only the file names, and the references stay valid through the later loads.
    const tlk::MergeResult merged =
        tlk::MergeTables(tables.Load(base), tables.Load(ours), tables.Load(theirs), std::nullopt);
    EXPECT_EQ(Conflicts(merged), "");
    // The odd record comes through byte for byte; the appended entry's text now starts
    // after the longer text before it.
    EXPECT_EQ(tables.Written(merged.table), HeaderBytes(3, 140) + OddRecord(77, 2) +
                                                RecordBytes(7, "", 2, 5, 0) +
                                                RecordBytes(7, "", 7, 1, 4) + "xy" + "abcde" + "z");
}

TEST(TableAppend, NewIndicesAndFieldsAsAnEditGivesThem) {
    const std::string base = HeaderBytes(3, 140) + OddRecord(77, 2) +
                             RecordBytes(7, "greet", 2, 5, 1) + RecordBytes(0, "", 0, 0, 0) + "xy" +
                             "Hello";
    // Fields of the additions that an edit sets itself are not taken over: Unk1, Null, the
    // Offset and the bytes after the name.
    const std::string additions =
        HeaderBytes(4, 180) + RecordBytes(0, "greet", 0, 5, 1) +  // the same as entry 1
        RecordBytes(1, "greet", 99, 5, 2, 3) +                    // another Unk2
        RecordBytes(0, std::string("nm\0\x01", 4), 0, 0, 0, 3) +  // a name only
        RecordBytes(7, "", 10, 3, 0) +                            // a zero byte inside
        "Hello" + "Hello" + std::string("a\0b", 3);
    // Without reuse, four additions to three entries make seven, with the new ones at 3 to 6. With
    // reuse the first addition resolves to entry 1 and the others get 3 to 5, which makes six. The
    // second addition shares its name and text with entry 1 but has Unk2 2 instead of 1, so it is
    // added either way.
    for (const bool reuse : {false, true}) {
        Tables tables;
        const tlk::TableView &view = tables.Load(base);
        tlk::TableWriter out;
        const std::vector<tlk::Appended> placed =
            tlk::AppendEntries(view, tlk::EntriesOf(tables.Load(additions)), reuse, &out);
        std::vector<std::uint32_t> indices;
        for (const tlk::Appended &a : placed) indices.push_back(a.index);
        const std::string kept =
            OddRecord(77, 2) + RecordBytes(7, "greet", 2, 5, 1) + RecordBytes(0, "", 0, 0, 0);
        const std::string zeroInside("a\0b", 3);
        if (reuse) {
            EXPECT_EQ(indices, (std::vector<std::uint32_t>{1, 3, 4, 5}));
            // The match holds although the addition has Unk1 0 and Offset 0 where entry 1 has 7
            // and 2.
            EXPECT_TRUE(placed[0].reused);
            EXPECT_FALSE(placed[1].reused);
            // The base texts take 2 + 5 = 7 bytes, so the first added text starts at 7 and the
            // next at 7 + 5 = 12. The entry with only a name gets Offset 0 and Unk1 6 instead of
            // 7, and does not push the following text further.
            EXPECT_EQ(tables.Written(out),
                      HeaderBytes(6, 260) + kept + RecordBytes(7, "greet", 7, 5, 2) +
                          RecordBytes(6, "nm", 0, 0, 0) + RecordBytes(7, "", 12, 3, 0) + "xy" +
                          "Hello" + "Hello" + zeroInside);
        } else {
            EXPECT_EQ(indices, (std::vector<std::uint32_t>{3, 4, 5, 6}));
            // Equal texts are stored again rather than shared: "Hello" stands at 2, 7 and 12, and
            // the last text follows at 17.
            EXPECT_EQ(tables.Written(out),
                      HeaderBytes(7, 300) + kept + RecordBytes(7, "greet", 7, 5, 1) +
                          RecordBytes(7, "greet", 12, 5, 2) + RecordBytes(6, "nm", 0, 0, 0) +
                          RecordBytes(7, "", 17, 3, 0) + "xy" + "Hello" + "Hello" + "Hello" +
                          zeroInside);
        }
    }
}

TEST(TableAppend, ReuseTakesTheFirstMatch) {
    Tables tables;
    const tlk::TableView &base = tables.Load(BuildTlk({{"same", "n", 1}, {"same", "n", 1}}));
    tlk::TableWriter out;
    const std::vector<tlk::Appended> placed = tlk::AppendEntries(
        base, tlk::EntriesOf(tables.Load(BuildTlk({{"same", "n", 1}}))), true, &out);
    // Stops the test when nothing was placed, since placed[0] would then read past the end.
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].index, 0u);
    // Still the two base entries, so the reused addition put nothing into the writer.
    EXPECT_EQ(out.Count(), 2u);
}

TEST(TableWriter, AFailedWriteLeavesTheOldFile) {
    ScratchDir dir;
    TTLK table(dir.Write("in.tlk", Spec("abc")).c_str());
    const tlk::TableView view(table);
    tlk::TableWriter writer;
    for (std::uint32_t i = 0; i < view.Count(); ++i) writer.Keep(view, i);
    const std::string &out = dir.Write("out.tlk", "old contents");
    using platform::SaveStep;
    struct Case {
        const char *what;
        // The number of bytes that may be written before writing fails; -1 sets no limit. Three
        // entries take 20 + 3 * 40 = 140 bytes ahead of the texts, so 7 stops inside the header,
        // 50 inside the records and 141 after the first byte of the texts.
        std::int64_t writeBytes;
        SaveStep step;
        const char *error;
    };
    // clang-format off
    const Case cases[] = {
        {"header",  7,   SaveStep::None,   "cannot write "},
        {"records", 50,  SaveStep::None,   "cannot write "},
        {"texts",   141, SaveStep::None,   "cannot write "},
        {"flush",   -1,  SaveStep::Flush,  "cannot write "},
        {"rename",  -1,  SaveStep::Rename, "cannot replace "},
    };
    // clang-format on
    for (const Case &c : cases) {
        platform::FailSaveWritesAfter(c.writeBytes);
        platform::FailSaveStep(c.step);
        std::string error;
        const bool written = writer.Write(out, &error);
        // The faults stay set until they are taken back, so both are cleared before the checks and
        // the next case.
        platform::FailSaveStep(SaveStep::None);
        platform::FailSaveWritesAfter(-1);
        EXPECT_FALSE(written) << c.what;
        // rfind with position 0 can match only at the start, so this tests for a prefix. The
        // reason after the colon is left open.
        EXPECT_EQ(error.rfind(c.error + out + ": ", 0), 0u) << c.what << ": " << error;
        EXPECT_EQ(ReadBytes(out), "old contents") << c.what;
        // A third name here would mean that a failed write left a partial file behind.
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.tlk", "out.tlk"})) << c.what;
    }
    std::string error;
    // The same writer has failed five times by now and must still hold its entries for another
    // try.
    EXPECT_TRUE(writer.Write(out, &error)) << error;
    EXPECT_EQ(ReadBytes(out), Spec("abc"));
}

}  // namespace
