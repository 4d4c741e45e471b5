// Deleting many ranges in one pass, and taking entries out and putting them back
// exactly, as undo does.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/Memory.h"
#include "platform/SaveFaults.h"
#include "support/TestBuilder.h"
#include "tlk/TTLK.h"

using namespace testing_tlk;
using A = TTLKTestAccess;

namespace {

using Ranges = std::vector<TLKRange>;

struct HeapFailure {
    explicit HeapFailure(int successes) { platform::FailHeapAllocAfter(successes); }
    ~HeapFailure() { platform::FailHeapAllocAfter(-1); }
};

std::string Describe(const Ranges &ranges) {
    std::string out;
    for (const TLKRange &r : ranges)
        out += std::to_string(r.First) + "-" + std::to_string(r.Last) + " ";
    return out;
}

// Everything a table holds, slot by slot up to its capacity, as one string to compare:
// the count, the capacity, both flags, each record's 40 bytes, whether the entry has a
// text buffer and its bytes with the terminator, and (if asked) the buffer's size.
std::string State(TTLK &t, bool bufferSizes = true) {
    t.LoadData();
    std::ostringstream out;
    out << "count " << t.GetCount() << ", capacity " << A::Capacity(t) << ", layout "
        << A::LayoutChanged(t) << ", modified " << t.IsModified() << "\n";
    for (std::uint32_t i = 0; i < A::Capacity(t); ++i) {
        const TLKEntry &e = A::Entry(t, i);
        out << i << ": " << std::string(reinterpret_cast<const char *>(&e), sizeof e);
        if (const char *text = A::TextBuffer(t, i))
            out << " text " << std::string(text, e.Size + 1);
        else
            out << " no buffer";
        if (bufferSizes) out << " buffer " << A::BufSize(t, i);
        out << "\n";
    }
    return out.str();
}

// A file no writer would produce: flags, Null and Offset values that a recomputation
// would replace, a name of 22 characters, and zero bytes inside texts.
std::string OddTable() {
    return HeaderBytes(5, 220) + RecordBytes(5, "odd flags", 77, 3, -1, 0xBEEF) +
           RecordBytes(0, "no text", 99, 0, 2, 1) + RecordBytes(7, "", 5, 6, 3) +
           RecordBytes(-9, "twenty-two characters!", 1234, 4, 4, 7) + RecordBytes(6, "", 0, 0, 0) +
           std::string("a\0b", 3) + std::string("x\0\0yz\0", 6) + "last";
}

class RangesTest : public ::testing::Test {
protected:
    // Twelve entries with clean flags: ten loaded, two added (one without a text
    // buffer), one text replaced by a longer and one by a shorter one.
    void Prepare(TTLK &t) {
        t.LoadData();
        t.AddEntry("added", "a", 7, 1);
        t.AddEntry(nullptr, nullptr, 0, 0);
        t.SetText(2, "a longer replacement text");
        t.SetText(3, "s");
        t.SaveTable(dir_.File("prepared.tlk").c_str());
    }
    const std::string &TwelvePath() {
        TableBuilder b;
        for (int i = 0; i < 10; ++i)
            b.Entry("text " + std::to_string(i), i % 3 ? "m" + std::to_string(i) : "", i);
        return dir_.Write("ten.tlk", b.Bytes());
    }

    ScratchDir dir_;
};

TEST_F(RangesTest, DeleteEntriesEqualsDeletingEachRangeFromTheLast) {
    const std::string &path = TwelvePath();
    const Ranges cases[] = {
        {{4, 4}},                          // one row
        {{0, 0}},                          // first row
        {{11, 11}},                        // last row
        {{0, 11}},                         // everything
        {{1, 2}, {3, 5}},                  // adjacent blocks
        {{0, 1}, {5, 5}, {9, 11}},         // from the first row, to the last
        {{2, 2}, {6, 6}, {10, 10}},        // single rows
        {{0, 0}, {11, 11}},                // both ends
        {{1, 1}, {2, 2}, {3, 3}, {7, 8}},  // runs of single rows
    };
    for (const Ranges &ranges : cases) {
        TTLK once(path.c_str()), loop(path.c_str());
        Prepare(once);
        Prepare(loop);
        once.DeleteEntries(ranges);
        for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) loop.DeleteEntry(r->First, r->Last);
        EXPECT_EQ(State(once), State(loop)) << Describe(ranges);
        // Taking the entries leaves the table as deleting them does.
        TTLK taken(path.c_str());
        Prepare(taken);
        const TLKSavedEntries saved = taken.TakeEntries(ranges);
        EXPECT_EQ(State(taken), State(loop)) << Describe(ranges);
        EXPECT_EQ(Describe(saved.Ranges()), Describe(ranges));
    }
}

TEST_F(RangesTest, BadRangesChangeNothing) {
    const std::string &path = TwelvePath();
    const std::string invalid = "ETLKError raised in TTLK::DeleteEntries\nReason: invalid index!";
    struct Case {
        const char *name;
        Ranges ranges;
        std::string error;
    };
    const Case cases[] = {
        {"first after last", {{3, 2}}, invalid},
        {"overlapping", {{5, 6}, {6, 7}}, invalid},
        {"out of order", {{5, 6}, {1, 2}}, invalid},
        {"past the end", {{5, 12}}, invalid},
        // Checked before anything changes: the ranges before the bad one stay.
        {"last range past the end", {{0, 1}, {4, 4}, {9, 12}}, invalid},
        {"nothing asked", {}, ""},
    };
    for (const Case &c : cases) {
        TTLK t(path.c_str());
        Prepare(t);
        const std::string before = State(t);
        EXPECT_EQ(ErrorText([&] { t.DeleteEntries(c.ranges); }), c.error) << c.name;
        EXPECT_EQ(
            ErrorText([&] { t.TakeEntries(c.ranges); }),
            c.error.empty() ? "" : "ETLKError raised in TTLK::TakeEntries\nReason: invalid index!")
            << c.name;
        EXPECT_EQ(State(t), before) << c.name;
    }
    TTLK empty(dir_.Write("empty.tlk", HeaderBytes(0, 20)).c_str());
    EXPECT_EQ(ErrorText([&] {
                  empty.DeleteEntries(Ranges{{0, 0}});
              }),
              "ETLKError raised in TTLK::DeleteEntries\nReason: nothing to delete!");
}

TEST_F(RangesTest, TakeThenPutBackSavesTheSameFile) {
    const std::string bytes = OddTable();
    const std::string &path = dir_.Write("odd.tlk", bytes);
    const Ranges cases[] = {{{0, 0}}, {{1, 3}}, {{0, 0}, {2, 2}, {4, 4}}, {{0, 4}}, {{3, 4}}};
    for (const Ranges &ranges : cases) {
        TTLK t(path.c_str());
        const std::string before = State(t);
        const TLKChangeFlags flags = t.GetChangeFlags();
        const TLKSavedEntries saved = t.TakeEntries(ranges);
        t.PutBackEntries(saved);
        EXPECT_TRUE(t.IsModified());
        t.RestoreChangeFlags(flags);
        EXPECT_EQ(State(t), before) << Describe(ranges);
        t.SaveTable(dir_.File("out.tlk").c_str());
        EXPECT_EQ(ReadBytes(dir_.File("out.tlk")), bytes) << Describe(ranges);
        // Redo: the same ranges taken again.
        t.TakeEntries(saved.Ranges());
        EXPECT_EQ(t.GetCount(), 5 - saved.Count()) << Describe(ranges);
    }
}

TEST_F(RangesTest, PutBackKeepsEntriesWithoutTextBuffers) {
    TTLK t(dir_.Write("odd.tlk", OddTable()).c_str());
    t.AddEntry(nullptr, "no buffer", 0, 0);  // 5
    t.AddEntry("has one", nullptr, 0, 0);    // 6
    t.SetText(1, nullptr);                   // an empty buffer stays
    const std::string before = State(t);
    const TLKChangeFlags flags = t.GetChangeFlags();
    t.PutBackEntries(t.TakeEntries(Ranges{{1, 1}, {5, 5}}));
    t.RestoreChangeFlags(flags);
    EXPECT_EQ(State(t), before);
    EXPECT_EQ(t.GetText(5), nullptr);
}

TEST_F(RangesTest, OverwriteUndoesAnInPlaceEditExactly) {
    const std::string bytes = OddTable();
    TTLK t(dir_.Write("odd.tlk", bytes).c_str());
    const std::string before = State(t, false);
    const TLKChangeFlags flags = t.GetChangeFlags();
    const TLKSavedEntries copy = t.CopyEntries(Ranges{{0, 1}, {3, 4}});
    t.SetText(0, "a much longer text");  // a new buffer
    t.SetMisc(1, "renamed");             // Null becomes 0
    t.SetUnk2(1, 42);
    t.ClearEntry(3);  // no buffer at all
    t.SetText(4, "x");
    t.SetUnk1(4, 7);
    const std::string edited = State(t, false);
    const TLKSavedEntries after = t.CopyEntries(Ranges{{0, 1}, {3, 4}});

    t.OverwriteEntries(copy);
    t.RestoreChangeFlags(flags);
    EXPECT_EQ(State(t, false), before);
    t.SaveTable(dir_.File("out.tlk").c_str());
    EXPECT_EQ(ReadBytes(dir_.File("out.tlk")), bytes);

    // Redo, then undo again.
    const TLKChangeFlags saved = t.GetChangeFlags();
    t.OverwriteEntries(after);
    EXPECT_EQ(State(t, false), edited);
    t.OverwriteEntries(copy);
    t.RestoreChangeFlags(saved);
    EXPECT_EQ(State(t, false), before);
}

TEST_F(RangesTest, OverwriteTakesBackATextGivenToAnEntryWithoutOne) {
    TTLK t(dir_.Write("odd.tlk", OddTable()).c_str());
    t.AddEntry(nullptr, nullptr, 0, 0);
    const TLKSavedEntries copy = t.CopyEntries(Ranges{{5, 5}});
    t.SetText(5, "given a text");
    t.OverwriteEntries(copy);
    EXPECT_EQ(t.GetText(5), nullptr);
    EXPECT_EQ(A::BufSize(t, 5), 0u);
}

TEST_F(RangesTest, FlagsRestoredAfterASaveOrRecomputationStayOn) {
    const std::string &path = dir_.Write("odd.tlk", OddTable());
    for (const bool saveFails : {false, true}) {
        TTLK t(path.c_str());
        const TLKChangeFlags flags = t.GetChangeFlags();
        const TLKSavedEntries copy = t.CopyEntries(Ranges{{0, 0}});
        t.SetText(0, "edited");
        // The save recomputes every record's layout even when its write then fails.
        if (saveFails) platform::FailSaveWritesAfter(0);
        ErrorText([&] { t.SaveTable(dir_.File("saved.tlk").c_str()); });
        platform::FailSaveWritesAfter(-1);
        t.OverwriteEntries(copy);
        t.RestoreChangeFlags(flags);
        // The restored record holds the layout from before: the next save must recompute.
        EXPECT_TRUE(A::LayoutChanged(t)) << saveFails;
        EXPECT_TRUE(t.IsModified()) << saveFails;
    }
}

TEST_F(RangesTest, PutBackWithoutMemoryChangesNothing) {
    const std::string &path = dir_.Write("odd.tlk", OddTable());
    TTLK t(path.c_str());
    const TLKSavedEntries saved = t.TakeEntries(Ranges{{0, 1}, {3, 3}});
    const std::string taken = State(t);
    const std::string noMemory = "EMemAllocError raised in {C4045998-3BC6-460f-BB88-15D48A5D6528}";
    for (int successes = 0; successes < 3; ++successes) {  // one buffer per entry
        HeapFailure failure(successes);
        EXPECT_EQ(ErrorText([&] { t.PutBackEntries(saved); }), noMemory) << successes;
        EXPECT_EQ(State(t), taken) << successes;
    }
    // Entry 0 (was 2) keeps a buffer large enough; entry 1 (was 4) needs a new one.
    const TLKSavedEntries copy = t.CopyEntries(Ranges{{0, 1}});
    t.SetText(0, "");
    t.ClearEntry(1);
    const std::string edited = State(t);
    {
        HeapFailure failure(0);
        EXPECT_EQ(ErrorText([&] { t.OverwriteEntries(copy); }),
                  "EMemAllocError raised in {8AF891D0-ED4C-45c2-89C5-1C042A31524F}");
    }
    EXPECT_EQ(State(t), edited);
    t.OverwriteEntries(copy);
    EXPECT_EQ(std::string(t.GetText(0), t.GetTextSize(0)), std::string("x\0\0yz\0", 6));
    t.PutBackEntries(saved);
    EXPECT_EQ(t.GetCount(), 5u);

    // Growing the slot arrays fails after the text buffers were had: they go again.
    TableBuilder many;
    for (int i = 0; i < 300; ++i) many.Entry("t", "m");
    TTLK big(dir_.Write("many.tlk", many.Bytes()).c_str());
    const TLKSavedEntries all = big.TakeEntries(Ranges{{0, 299}});
    TTLK small(dir_.Write("empty.tlk", HeaderBytes(0, 20)).c_str());
    small.LoadData();
    const std::string empty = State(small);
    {
        HeapFailure failure(300);
        EXPECT_EQ(ErrorText([&] { small.PutBackEntries(all); }),
                  "EMemAllocError raised in {4C42B0AB-E355-4373-90A7-3C80A402D59B}");
    }
    EXPECT_EQ(State(small), empty);
    small.PutBackEntries(all);
    EXPECT_EQ(small.GetCount(), 300u);
}

TEST_F(RangesTest, SwapExchangesWholeTablesWithTheirFiles) {
    const std::string one = TableBuilder().Entry("a").Bytes();
    const std::string two = TableBuilder().Entry("b1").Entry("b2", "name").Bytes();
    const std::string &pathA = dir_.Write("a.tlk", one);
    const std::string &pathB = dir_.Write("b.tlk", two);
    TTLK a(pathA.c_str()), b(pathB.c_str());
    a.SetText(0, "changed a");
    b.LoadTable();  // texts not loaded yet
    a.Swap(b);
    EXPECT_EQ(a.GetCount(), 2u);
    EXPECT_FALSE(a.IsModified());
    EXPECT_STREQ(a.GetMisc(1), "name");
    EXPECT_STREQ(a.GetText(1), "b2");  // loaded from its own file
    EXPECT_TRUE(b.IsModified());
    b.SaveTable();  // to the file it came from
    EXPECT_EQ(ReadBytes(pathA), TableBuilder().Entry("changed a").Bytes());
    EXPECT_EQ(ReadBytes(pathB), two);

    // With a table never loaded, not even attached.
    TTLK none;
    a.Swap(none);
    EXPECT_EQ(none.GetCount(), 2u);
    EXPECT_NE(ErrorText([&] { a.GetCount(); }), "");
}

}  // namespace
