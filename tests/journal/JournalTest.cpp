// The recovery journal: what it writes, read back by a parser of its own here; what
// replaying it gives; a journal cut off, a base that changed, the journal's owner.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "journal/Journal.h"
#include "platform/CodePage.h"
#include "support/JournalFiles.h"
#include "support/TestBuilder.h"
#include "tlk/TableImage.h"

using namespace testing_tlk;
using tlk::JournalBase;
using tlk::JournalReader;
using tlk::JournalWriter;

namespace {

// A table being edited as the editor edits it, each change journaled as its step.
class Editing {
public:
    using Ranges = std::vector<TLKRange>;

    Editing(ScratchDir &dir, const std::string *base) : dir_(dir), base_(base) {
        JournalBase start = JournalBase::Unnamed("windows-1252");
        if (base != nullptr) {
            live_.SetFileName(base->c_str());
            live_.LoadData();
            std::string error;
            EXPECT_TRUE(JournalBase::OfFile(*base, "windows-1252", &start, &error)) << error;
        }
        std::string error;
        EXPECT_TRUE(writer_.Begin(dir.Path() + "/recovery", start, &error)) << error;
    }

    TTLK &Live() { return live_; }
    JournalWriter &Writer() { return writer_; }

    void Edit(std::uint32_t index, const std::string &text, const char *misc) {
        live_.SetText(index, text.data(), static_cast<std::uint32_t>(text.size()));
        live_.SetMisc(index, misc);
        Check(writer_.Changed(live_, Ranges{{index, index}}, false, "Edit", &error_));
    }
    void ChangeMany(Ranges ranges, const std::string &text) {
        for (const TLKRange &r : ranges)
            for (std::uint32_t i = r.First; i <= r.Last; ++i)
                live_.SetText(i, text.data(), static_cast<std::uint32_t>(text.size()));
        Check(writer_.Changed(live_, ranges, false, "Replace All", &error_));
    }
    void Clear(std::uint32_t index) {
        live_.ClearEntry(index);
        Check(writer_.Changed(live_, Ranges{{index, index}}, false, "Clear", &error_));
    }
    void Insert(std::uint32_t index) {
        live_.InsertEntry(index, nullptr, nullptr, 0, 0);
        Check(writer_.Inserted(live_, Ranges{{index, index}}, false, "Insert", &error_));
    }
    void Add() {
        live_.AddEntry(nullptr, nullptr, 0, 0);
        const std::uint32_t last = live_.LoadedCount() - 1;
        Check(writer_.Inserted(live_, Ranges{{last, last}}, false, "Add", &error_));
    }
    void Delete(Ranges ranges) {
        taken_ = live_.TakeEntries(ranges);
        Check(writer_.Removed(live_, ranges, false, "Delete", &error_));
    }
    void UndoDelete() {
        live_.PutBackEntries(taken_);
        Check(writer_.Inserted(live_, taken_.Ranges(), true, "Delete", &error_));
    }
    // An import: the whole table exchanged, as the editor's step does it.
    void Import(const std::vector<std::string> &texts) {
        tlk::TableImage image;
        std::uint32_t offset = 0;
        for (const std::string &text : texts) {
            TLKEntry record{};
            record.Unk1 = text.empty() ? 0 : 7;
            record.Offset = text.empty() ? 0 : offset;
            record.Size = static_cast<std::uint32_t>(text.size());
            offset += record.Size;
            ASSERT_TRUE(image.Add(record, text.c_str()));
        }
        other_ = std::make_unique<TTLK>();
        other_->Adopt(image);
        importId_ = JournalWriter::NewTableId();
        SwapImport(false);
    }
    void SwapImport(bool undo) {
        live_.Swap(*other_);
        Check(writer_.Replaced(live_, importId_, undo, "Import", &error_));
    }

    // What a save of the live table writes.
    std::string Saved(const char *name) {
        const std::string &path = dir_.File(name);
        live_.SaveTable(path.c_str());
        return ReadBytes(path);
    }

private:
    void Check(bool ok) { EXPECT_TRUE(ok) << error_; }

    ScratchDir &dir_;
    const std::string *base_;
    TTLK live_;
    JournalWriter writer_;
    TLKSavedEntries taken_;
    std::unique_ptr<TTLK> other_;
    std::uint64_t importId_ = 0;
    std::string error_;
};

std::string BaseBytes() {
    return TableBuilder()
        .Entry("zero", "Z0")
        .Entry("one", "")
        .Entry(std::string("tw\0o", 4), "TWO", 5)
        .Entry("")
        .Entry("four", "F", -2)
        .Entry("five")
        .Bytes();
}

// The journal replayed onto its base, saved.
std::string Recovered(ScratchDir &dir, const std::string &journal, const char *name,
                      std::size_t *steps = nullptr) {
    JournalReader reader;
    std::string error;
    EXPECT_TRUE(reader.Open(journal, &error)) << error;
    if (steps) *steps = reader.Steps().size();
    TTLK table;
    EXPECT_TRUE(reader.Recover(table, &error)) << error;
    EXPECT_TRUE(table.IsModified());
    const std::string &path = dir.File(name);
    table.SaveTable(path.c_str());
    return ReadBytes(path);
}

struct Scenario {
    const char *name;
    bool named;
    std::function<void(Editing &)> changes;
};

const Scenario Scenarios[] = {
    {"edit", true, [](Editing &e) { e.Edit(1, std::string("n\0ew", 4), "NEWNAME"); }},
    {"replace all", true,
     [](Editing &e) {
         e.ChangeMany({{0, 1}, {4, 4}}, "same");
     }},
    {"clear", true, [](Editing &e) { e.Clear(2); }},
    {"insert and add", true,
     [](Editing &e) {
         e.Insert(0);
         e.Add();
         e.Edit(0, "first", "");
     }},
    {"delete", true,
     [](Editing &e) {
         e.Delete({{0, 0}, {3, 4}});
     }},
    {"delete undone", true,
     [](Editing &e) {
         e.Delete({{1, 2}, {5, 5}});
         e.UndoDelete();
     }},
    {"import, edit, undo and redo", true,
     [](Editing &e) {
         e.Edit(0, "before import", "");
         e.Import({"a", "", "c"});
         e.Edit(2, "c2", "");
         e.Edit(2, "c", "");  // the undo of that edit writes the text back
         e.SwapImport(true);
         e.Edit(5, "after undo", "");
         e.Edit(5, "five", "");
         e.SwapImport(false);
         e.Add();
     }},
    {"import undone", true,
     [](Editing &e) {
         e.Import({"x"});
         e.SwapImport(true);
     }},
    {"unnamed import", false,
     [](Editing &e) {
         e.Import({"a", std::string("b\0b", 3), ""});
         e.Edit(1, "bee", "B");
         e.Delete({{0, 0}});
         e.Insert(1);
     }},
};

}  // namespace

// Replaying the journal onto its base gives the bytes a save of the edited table writes.
TEST(Journal, ReplayGivesWhatASaveWrites) {
    for (const Scenario &scenario : Scenarios) {
        SCOPED_TRACE(scenario.name);
        ScratchDir dir;
        const std::string &base = dir.Write("base.tlk", BaseBytes());
        Editing editing(dir, scenario.named ? &base : nullptr);
        ASSERT_EQ(ErrorText([&] { scenario.changes(editing); }), "");
        const std::string expected = editing.Saved("expected.tlk");
        editing.Writer().Close();
        std::size_t steps = 0;
        EXPECT_EQ(Recovered(dir, editing.Writer().Path(), "recovered.tlk", &steps), expected);
        EXPECT_EQ(steps, editing.Writer().Steps());
        EXPECT_EQ(ReadBytes(base), BaseBytes()) << "recovery never writes the base";
    }
}

// An import keeps its records as imported until an edit: a save then writes them as they
// are, and the journal's replay must not recompute them either.
TEST(Journal, ReplayKeepsTheLayoutAsTheEditorHadIt) {
    ScratchDir dir;
    Editing editing(dir, nullptr);
    editing.Import({"a", "b"});
    tlk::TableImage image;
    TLKEntry odd{};
    odd.Unk1 = 5;
    odd.Offset = 99;
    odd.Size = 1;
    ASSERT_TRUE(image.Add(odd, "z"));
    TTLK imported;
    imported.Adopt(image);
    editing.Live().Swap(imported);
    std::string error;
    ASSERT_TRUE(editing.Writer().Replaced(editing.Live(), JournalWriter::NewTableId(), false,
                                          "Import", &error))
        << error;
    const std::string expected = editing.Saved("expected.tlk");
    std::uint32_t offset = 0;
    std::memcpy(&offset, expected.data() + 20 + 28, 4);
    EXPECT_EQ(offset, 99u);  // as imported, not recomputed
    EXPECT_EQ(Recovered(dir, editing.Writer().Path(), "recovered.tlk"), expected);
}

// The journal read by a parser of its own, from the format's description: a second
// reader that shares nothing with the program's.
TEST(Journal, ASecondReaderFindsWhatWasWritten) {
    ScratchDir dir;
    const std::string &base = dir.Write("base.tlk", BaseBytes());
    Editing editing(dir, &base);
    editing.Edit(1, std::string("n\0ew", 4), "NAME");
    editing.Delete({{0, 0}, {3, 4}});
    editing.UndoDelete();
    const std::string bytes = ReadBytes(editing.Writer().Path());

    std::size_t at = 0;
    const auto take = [&](std::size_t n) {
        EXPECT_LE(at + n, bytes.size());
        std::string piece = bytes.substr(at, n);
        at += n;
        return piece;
    };
    const auto u = [&](std::size_t n) {
        std::uint64_t v = 0;
        const std::string piece = take(n);
        for (std::size_t k = n; k-- > 0;) v = v << 8 | static_cast<std::uint8_t>(piece[k]);
        return v;
    };
    EXPECT_EQ(take(8), std::string("TLKJRNL\0", 8));
    EXPECT_EQ(u(4), 1u);
    const std::uint64_t headerLength = u(4);
    EXPECT_EQ(u(4), 1u);  // there is a base file
    EXPECT_EQ(u(8), BaseBytes().size());
    u(8);  // its modification time
    EXPECT_EQ(u(8), XXH3_64bits(BaseBytes().data(), BaseBytes().size()));
    u(4);  // process id
    u(8);  // its start mark
    u(8);  // the journal's start
    EXPECT_EQ(take(u(2)), base);
    EXPECT_EQ(take(u(2)), "windows-1252");
    const std::size_t hashed = at;
    EXPECT_EQ(hashed + 8, 16 + headerLength);
    EXPECT_EQ(u(8), XXH3_64bits(bytes.data(), hashed));

    struct Entry {
        std::string misc, text;
        bool hasText;
    };
    struct Step {
        unsigned kind, flags, number, count;
        std::string name;
        std::vector<std::pair<unsigned, unsigned>> ranges;
        std::vector<Entry> entries;
    };
    std::vector<Step> steps;
    while (at < bytes.size()) {
        const std::uint64_t length = u(4);
        const std::uint64_t hash = u(8);
        EXPECT_EQ(XXH3_64bits(bytes.data() + at, length), hash);
        const std::size_t end = at + length;
        Step step;
        step.kind = static_cast<unsigned>(u(1));
        step.flags = static_cast<unsigned>(u(1));
        EXPECT_EQ(u(2), 0u);
        step.number = static_cast<unsigned>(u(4));
        step.count = static_cast<unsigned>(u(4));
        step.name = take(u(2));
        const std::uint64_t n = u(4);
        std::uint64_t entries = 0;
        for (std::uint64_t k = 0; k < n; ++k) {
            const auto first = static_cast<unsigned>(u(4)), last = static_cast<unsigned>(u(4));
            step.ranges.emplace_back(first, last);
            entries += last - first + 1;
        }
        if (step.kind != 3) {
            for (std::uint64_t k = 0; k < entries; ++k) {
                const std::string record = take(40);
                std::uint32_t size;
                std::memcpy(&size, record.data() + 32, 4);
                Entry entry{record.substr(4, 22).c_str(), "", u(1) == 1};
                if (entry.hasText) entry.text = take(size);
                step.entries.push_back(entry);
            }
        }
        EXPECT_EQ(at, end);
        steps.push_back(step);
    }
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].kind, 1u);   // changed
    EXPECT_EQ(steps[0].flags, 2u);  // a redo; the layout is to be recomputed
    EXPECT_EQ(steps[0].number, 1u);
    EXPECT_EQ(steps[0].count, 6u);
    EXPECT_EQ(steps[0].name, "Edit");
    ASSERT_EQ(steps[0].entries.size(), 1u);
    EXPECT_EQ(steps[0].entries[0].text, std::string("n\0ew", 4));
    EXPECT_EQ(steps[0].entries[0].misc, "NAME");

    EXPECT_EQ(steps[1].kind, 3u);  // removed
    EXPECT_EQ(steps[1].count, 3u);
    EXPECT_EQ(steps[1].ranges, (std::vector<std::pair<unsigned, unsigned>>{{0, 0}, {3, 4}}));

    EXPECT_EQ(steps[2].kind, 2u);       // inserted
    EXPECT_EQ(steps[2].flags & 1, 1u);  // an undo
    EXPECT_EQ(steps[2].number, 3u);
    EXPECT_EQ(steps[2].count, 6u);
    ASSERT_EQ(steps[2].entries.size(), 3u);
    EXPECT_EQ(steps[2].entries[0].text, "zero");
    EXPECT_EQ(steps[2].entries[0].misc, "Z0");
    EXPECT_EQ(steps[2].entries[2].text, "four");
}

// A crash in the middle of a write: the whole steps before it recover, the rest is dropped
// and reported, wherever the cut or the damage is.
TEST(Journal, ATornLastStepIsDroppedAndReported) {
    ScratchDir dir;
    const std::string &base = dir.Write("base.tlk", BaseBytes());
    Editing editing(dir, &base);
    editing.Edit(1, "one changed", "");
    editing.Delete({{2, 2}});
    const std::string expected = editing.Saved("expected.tlk");
    const std::size_t whole = ReadBytes(editing.Writer().Path()).size();
    editing.Edit(0, "lost", "");
    editing.Writer().Close();
    const std::string full = ReadBytes(editing.Writer().Path());
    const std::size_t last = full.size() - whole;

    struct Damage {
        const char *name;
        std::size_t keep;  // bytes of the last step kept
        bool flip;         // a byte of its body changed instead
    };
    const Damage damages[] = {{"its length cut", 2, false},
                              {"its hash cut", 9, false},
                              {"its body cut", last / 2, false},
                              {"its last byte missing", last - 1, false},
                              {"a byte of it damaged", last, true}};
    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.name);
        std::string bytes = full.substr(0, whole + damage.keep);
        if (damage.flip) bytes[whole + 20] ^= 0x40;
        const std::string &journal = dir.Write("torn.tlkjournal", bytes);
        JournalReader reader;
        std::string error;
        ASSERT_TRUE(reader.Open(journal, &error)) << error;
        EXPECT_EQ(reader.Steps().size(), 2u);
        EXPECT_EQ(reader.TornBytes(), damage.keep);
        EXPECT_EQ(Recovered(dir, journal, "recovered.tlk"), expected);
    }
    // Nothing torn in the whole journal.
    JournalReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(editing.Writer().Path(), &error)) << error;
    EXPECT_EQ(reader.Steps().size(), 3u);
    EXPECT_EQ(reader.TornBytes(), 0u);
}

// A base that changed on disk is refused with the reason, whether its size changed or
// not (one byte of a text, as another editor's fix of a typo makes); the entries the
// journal holds can still be had, at the indexes they end up with.
TEST(Journal, AChangedBaseIsRefusedAndTheEntriesExported) {
    std::string sameSize = BaseBytes();
    sameSize.back() ^= 0x20;
    const struct {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"another table", TableBuilder().Entry("someone else's").Bytes()},
        {"the same size", sameSize},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string &base = dir.Write("base.tlk", BaseBytes());
        Editing editing(dir, &base);
        editing.Edit(4, "fo\"ur", "NM");
        editing.Insert(1);
        editing.Delete({{0, 0}});
        editing.Writer().Close();
        WriteBytes(base, c.bytes);

        JournalReader reader;
        std::string error;
        ASSERT_TRUE(reader.Open(editing.Writer().Path(), &error)) << error;
        std::string reason;
        EXPECT_FALSE(reader.BaseUnchanged(&reason));
        EXPECT_EQ(reason, base + " has changed since the unsaved changes were made");
        TTLK table;
        EXPECT_FALSE(reader.Recover(table, &error));
        EXPECT_EQ(error, reason);
        std::vector<tlk::JournalChange> changes;
        EXPECT_FALSE(reader.ListChanges(&changes, &error));

        std::string lines;
        ASSERT_TRUE(reader.ExportEntries(platform::CodePage::Active(), &lines, &error)) << error;
        // The inserted entry at 1 becomes 0 after the delete; the edited 4 moved to 5, then 4.
        EXPECT_EQ(lines,
                  "{\"index\":0,\"misc\":\"\",\"unk1\":0,\"unk2\":0,\"text\":\"\"}\n"
                  "{\"index\":4,\"misc\":\"NM\",\"unk1\":7,\"unk2\":-2,\"text\":\"fo\\\"ur\"}\n");

        // A base that is gone is refused as well.
        std::filesystem::remove(base);
        EXPECT_FALSE(reader.BaseUnchanged(&reason));
        EXPECT_NE(reason.find("cannot open " + base), std::string::npos) << reason;
    }
}

// Show changes: each entry that would change, with its old and new text.
TEST(Journal, ListsTheEntriesThatWouldChange) {
    ScratchDir dir;
    const std::string &base = dir.Write("base.tlk", BaseBytes());
    Editing editing(dir, &base);
    editing.Edit(1, "uno", "");
    editing.Edit(3, "", "");  // the same as before: no change
    editing.Delete({{4, 4}});
    editing.Insert(0);
    editing.Edit(0, "new", "");
    editing.Writer().Close();

    JournalReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(editing.Writer().Path(), &error)) << error;
    std::vector<tlk::JournalChange> changes;
    ASSERT_TRUE(reader.ListChanges(&changes, &error)) << error;
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].kind, tlk::JournalChange::Added);
    EXPECT_EQ(changes[0].newIndex, 0u);
    EXPECT_EQ(changes[0].newText, "new");
    EXPECT_EQ(changes[1].kind, tlk::JournalChange::Changed);
    EXPECT_EQ(changes[1].oldIndex, 1u);
    EXPECT_EQ(changes[1].newIndex, 2u);
    EXPECT_EQ(changes[1].oldText, "one");
    EXPECT_EQ(changes[1].newText, "uno");
    EXPECT_EQ(changes[2].kind, tlk::JournalChange::Removed);
    EXPECT_EQ(changes[2].oldIndex, 4u);
    EXPECT_EQ(changes[2].oldText, "four");
}

// A journal belongs to the process writing it: found, but marked while that process runs,
// including when a later process got the same id.
TEST(Journal, TheWriterOwnsItsJournal) {
    ScratchDir dir;
    const std::string &base = dir.Write("base.tlk", BaseBytes());
    Editing editing(dir, &base);
    editing.Edit(0, "x", "");
    std::string error;
    ASSERT_TRUE(editing.Writer().Sync(&error)) << error;
    EXPECT_FALSE(editing.Writer().SyncDue());

    const std::string folder = dir.Path() + "/recovery";
    auto found = tlk::FindJournals(folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, editing.Writer().Path());
    EXPECT_TRUE(found[0].writerAlive);
    EXPECT_EQ(found[0].steps, 1u);
    EXPECT_EQ(found[0].header.base.path, base);

    // A later process with this one's id: another start mark.
    editing.Writer().Close();
    const std::string &path = editing.Writer().Path();
    JournalReader reader;
    ASSERT_TRUE(reader.Open(path, &error));
    PatchJournalHeader<std::uint64_t>(path, JournalProcessStartAt,
                                      reader.Header().processStart + 1);
    found = tlk::FindJournals(folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].error.empty()) << found[0].error;
#ifndef _WIN32
    // Only systems that say when a process started can tell.
    EXPECT_FALSE(found[0].writerAlive);
#endif
    OrphanJournal(path);
    found = tlk::FindJournals(folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].writerAlive);

    // Not a journal: reported, not offered.
    dir.Write("recovery/junk.tlkjournal", "TLKJRNL");
    found = tlk::FindJournals(folder);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NE(found[0].error.empty(), found[1].error.empty());
}

// Discard deletes the journal; closing keeps it.
TEST(Journal, DiscardDeletesTheFile) {
    ScratchDir dir;
    const std::string &base = dir.Write("base.tlk", BaseBytes());
    Editing editing(dir, &base);
    editing.Edit(0, "x", "");
    const std::string path = editing.Writer().Path();
    EXPECT_NE(ReadBytes(path), "");
    editing.Writer().Discard();
    EXPECT_FALSE(editing.Writer().IsOpen());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(tlk::FindJournals(dir.Path() + "/recovery").empty());
}

// A step that does not fit the table it is replayed onto is refused, naming the step.
TEST(Journal, AStepThatDoesNotFitIsRefused) {
    ScratchDir dir;
    const std::string &base = dir.Write("base.tlk", BaseBytes());
    Editing editing(dir, &base);
    editing.Delete({{5, 5}});
    editing.Writer().Close();
    JournalReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(editing.Writer().Path(), &error)) << error;
    TTLK smaller(dir.Write("small.tlk", TableBuilder().Entry("a").Bytes()).c_str());
    smaller.LoadData();
    EXPECT_FALSE(reader.Replay(smaller, &error));
    EXPECT_EQ(error.rfind("step 1 (Delete) does not fit the table", 0), 0u) << error;
}

// The per-entry state's steps replayed with the table's: marks and originals set and
// taken back, and states moving with entries inserted and removed, give the state the
// editor had, from the state file as it was beside the base.
TEST(Journal, StateStepsReplayWithTheTable) {
    ScratchDir dir;
    const std::string &base = dir.Write("base.tlk", BaseBytes());
    tlk::TranslationState live;
    live.RecordOriginals({{0, "Zero."}, {4, "Four.\nWith a second line."}});
    const tlk::TranslationState onDisk = live;

    std::string journal;
    {
        Editing e(dir, &base);
        std::string error;
        const auto step = [&](const std::vector<tlk::EntryState> &replaced, bool undo = false) {
            // What the step left: each touched entry's state now.
            std::vector<tlk::EntryState> now;
            for (const tlk::EntryState &before : replaced) {
                const tlk::EntryState *s = live.Find(before.index);
                tlk::EntryState after = s != nullptr ? *s : tlk::EntryState{};
                after.index = before.index;
                now.push_back(after);
            }
            EXPECT_TRUE(e.Writer().StateChanged(e.Live(), now, undo, "State", &error)) << error;
        };
        step(live.SetReview(std::vector<std::uint32_t>{1, 4}, true));
        step(live.RecordOriginals({{2, std::string("tw\0o \"\xC3\xA9\"", 9)}}));
        e.Insert(0);  // every state moves up one
        live.InsertEntries(0, 1);
        // Entry 3 (once 2) deleted with its state, and the deletion undone.
        e.Delete({{3, 3}});
        const std::vector<tlk::EntryState> removed = live.EraseEntries(3, 1);
        e.UndoDelete();
        live.InsertEntries(3, 1);
        live.Assign(removed);
        step(std::vector<tlk::EntryState>(removed), true);
        step(live.ClearOriginals(std::vector<std::uint32_t>{1}));
        step(live.SetReview(std::vector<std::uint32_t>{5}, false));
        e.Delete({{6, 6}});  // old entry 5, with no state
        live.EraseEntries(6, 1);
        journal = e.Writer().Path();
        e.Writer().Close();
    }
    JournalReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(journal, &error)) << error;
    EXPECT_TRUE(reader.HasStateSteps());
    tlk::TranslationState replayed = onDisk;
    TTLK table;
    ASSERT_TRUE(reader.Recover(table, &error, &replayed)) << error;
    auto all = [](const tlk::TranslationState &s) {
        return std::vector<tlk::EntryState>(s.Entries().begin(), s.Entries().end());
    };
    EXPECT_EQ(all(replayed), all(live));
    EXPECT_EQ(table.LoadedCount(), 6u);
    // Without a state to replay onto, the same table comes back.
    const std::string &withState = dir.File("with-state.tlk");
    table.SaveTable(withState.c_str());
    EXPECT_EQ(Recovered(dir, journal, "plain.tlk"), ReadBytes(withState));
}
