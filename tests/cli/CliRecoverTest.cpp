// tlktool recover: the editor's journals listed and replayed from the command line.
#include <filesystem>

#include "cli/CliFixture.h"
#include "journal/Journal.h"
#include "support/JournalFiles.h"

using namespace testing_tlk;

namespace {

// Each test starts with three files: base_ on disk with its two original entries, journal_ with
// both changes, and expected_ with the table as it should look after recovery. The tests compare
// whole files byte for byte against these.
class CliRecover : public CliTest {
protected:
    // A journal of two changes to base.tlk, as an editor that is gone left it.
    void SetUp() override {
        base_ = dir_.Write("base.tlk", TableBuilder().Entry("one").Entry("two").Bytes());
        // The changes are made only to this copy in memory. base_ is not saved again, so it still
        // matches the state that OfFile takes from it for the journal.
        TTLK table(base_.c_str());
        table.LoadData();
        tlk::JournalBase start;
        std::string error;
        ASSERT_TRUE(tlk::JournalBase::OfFile(base_, "windows-1252", &start, &error)) << error;
        tlk::JournalWriter writer;
        ASSERT_TRUE(writer.Begin(Folder(), start, &error)) << error;
        // The table is changed first and the writer told afterwards, with the table as it now
        // stands and the range touched. A range names its first and last index, both included: {1,
        // 1} is entry 1 alone, and {2, 2} below is the one entry added behind 0 and 1.
        table.SetText(1, "zwei");
        const std::vector<TLKRange> second{{1, 1}};
        ASSERT_TRUE(writer.Changed(table, second, false, "Edit entry 1", &error)) << error;
        // The byte E9 is é in windows-1252, the code page given to OfFile. The JSON lines test
        // expects it back as the UTF-8 bytes C3 A9.
        table.AddEntry("drei\xe9", nullptr, 0, 0);
        const std::vector<TLKRange> added{{2, 2}};
        ASSERT_TRUE(writer.Inserted(table, added, false, "Add entry 2", &error)) << error;
        writer.Close();
        journal_ = writer.Path();
        // The tests need a journal without a living writer, since recover refuses one that is
        // still being written.
        OrphanJournal(journal_);
        expected_ = dir_.File("expected.tlk");
        // Saved from the same table the journal followed, so replaying the journal onto base_ must
        // give exactly these bytes.
        table.SaveTable(expected_.c_str());
    }

    // Used both for the writer and as --folder, so that the tool lists the journals made here.
    std::string Folder() { return dir_.Path() + "/recovery"; }

    std::string base_, journal_, expected_;
};

}  // namespace

TEST_F(CliRecover, ListsTheJournals) {
    const Result r = Run({"recover", "--list", "--folder", Folder()});
    EXPECT_EQ(r.exit, 0) << r.err;
    // rfind from position 0 can match only at the very start, so this checks a prefix; what
    // follows " from " is left open.
    EXPECT_EQ(r.out.rfind(journal_ + ": unsaved changes to " + base_ + " from ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" (2 changes)\n"), std::string::npos) << r.out;
    // An empty folder says so; a folder that is not there is a slip in its name.
    const std::string &empty = dir_.File("empty");
    std::filesystem::create_directory(empty);
    const Result none = Run({"recover", "--list", "--folder", empty});
    EXPECT_EQ(none.exit, 0);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "no journals in " + empty + "\n");
    const Result missing = Run({"recover", "--list", "--folder", dir_.Path() + "/none"});
    EXPECT_EQ(missing.exit, 3);
    EXPECT_EQ(missing.err, "tlktool: " + dir_.Path() + "/none: no such folder\n");
}

// Recovered over its own table, the journal is done with; recovered elsewhere it stays
// until discarded, and then the list is empty.
TEST_F(CliRecover, AJournalEndsWithItsTableOrWhenDiscarded) {
    const Result elsewhere = Run({"recover", journal_, "-o", dir_.File("copy.tlk")});
    ASSERT_EQ(elsewhere.exit, 0) << elsewhere.err;
    EXPECT_NE(elsewhere.out.find("kept " + journal_ + ": tlktool recover --discard "),
              std::string::npos)
        << elsewhere.out;
    EXPECT_TRUE(std::filesystem::exists(journal_));

    // This works because the copy above left base_ alone. Once base_ holds the recovered table it
    // no longer matches the state the journal started from, so the journal has to go with it.
    const Result over = Run({"recover", journal_, "-o", base_});
    ASSERT_EQ(over.exit, 0) << over.err;
    EXPECT_EQ(ReadBytes(base_), ReadBytes(expected_));
    EXPECT_FALSE(std::filesystem::exists(journal_));
    const Result list = Run({"recover", "--list", "--folder", Folder()});
    EXPECT_EQ(list.out, "");  // not "cannot be restored": there is nothing left to restore
    EXPECT_EQ(list.err, "no journals in " + Folder() + "\n");
}

TEST_F(CliRecover, DiscardRemovesAJournalButNotOneInUse) {
    const Result r = Run({"recover", "--discard", journal_});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "removed " + journal_ + " (2 changes)\n");
    EXPECT_FALSE(std::filesystem::exists(journal_));
    // Discarding drops the changes without applying them: the table keeps its old texts.
    EXPECT_EQ(ReadBytes(base_), TableBuilder().Entry("one").Entry("two").Bytes());
    EXPECT_EQ(Run({"recover", "--discard", journal_}).exit, 3);  // gone already

    tlk::JournalBase start;
    std::string error;
    ASSERT_TRUE(tlk::JournalBase::OfFile(base_, "windows-1252", &start, &error)) << error;
    // Begin alone creates the journal file, with no change recorded. The writer stays open until
    // the test ends, so the journal is in use while the tool runs.
    tlk::JournalWriter writer;  // this process writes it
    ASSERT_TRUE(writer.Begin(Folder(), start, &error)) << error;
    const Result inUse = Run({"recover", "--discard", writer.Path()});
    EXPECT_EQ(inUse.exit, 3);
    EXPECT_NE(inUse.err.find(" is still being written by process "), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(writer.Path()));
}

TEST_F(CliRecover, WritesTheRecoveredTable) {
    const std::string &out = dir_.File("out.tlk");
    const Result r = Run({"recover", journal_, "-o", out});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "wrote 3 entries to " + out + " (2 changes recovered)\nkept " + journal_ +
                         ": tlktool recover --discard " + journal_ + " removes it\n");
    EXPECT_EQ(ReadBytes(out), ReadBytes(expected_));
    EXPECT_EQ(ReadBytes(base_), TableBuilder().Entry("one").Entry("two").Bytes());
}

TEST_F(CliRecover, ATornJournalRecoversItsWholeSteps) {
    const std::string bytes = ReadBytes(journal_);
    // Three bytes short, the second change is incomplete while the first is whole. Recovery keeps
    // "zwei" and drops the added entry altogether, giving 2 entries instead of 3, and still exits
    // with 0 after a warning.
    WriteBytes(journal_, bytes.substr(0, bytes.size() - 3));
    const std::string &out = dir_.File("out.tlk");
    const Result r = Run({"recover", journal_, "-o", out});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "tlktool: " + journal_ + ": the last change was cut off and is dropped\n");
    EXPECT_EQ(r.out.rfind("wrote 2 entries to " + out + " (1 change recovered)\n", 0), 0u);
    EXPECT_EQ(ReadBytes(out), TableBuilder().Entry("one").Entry("zwei").Bytes());
    // Recovering into another file left the torn journal in place, so the list still finds it, now
    // counting one change.
    const Result list = Run({"recover", "--list", "--folder", Folder()});
    EXPECT_NE(list.out.find("(1 change); the last change was cut off and is dropped\n"),
              std::string::npos)
        << list.out;
}

TEST_F(CliRecover, AChangedBaseIsRefusedAndTheEntriesExported) {
    // The journal names entries by index, so replaying it onto a different table would put texts
    // in the wrong places. Here the table has one entry where the journal began with two.
    WriteBytes(base_, TableBuilder().Entry("other").Bytes());
    const std::string &out = dir_.File("out.tlk");
    const Result r = Run({"recover", journal_, "-o", out});
    EXPECT_EQ(r.exit, 3);
    EXPECT_EQ(r.err, "tlktool: " + base_ +
                         " has changed since the unsaved changes were made; the entries the "
                         "journal holds can be saved with -o FILE.jsonl\n");
    EXPECT_EQ(ReadBytes(out), "");

    const Result list = Run({"recover", "--list", "--folder", Folder()});
    EXPECT_NE(list.out.find("; cannot be restored: " + base_ + " has changed"), std::string::npos)
        << list.out;

    const std::string &lines = dir_.File("out.jsonl");
    // JSON lines need no base, so this works where the table was refused. Only entries 1 and 2
    // come out, as entry 0 was never changed. Entry 1 keeps its unk1 of 7 although only its text
    // was edited: the journal holds the entry's other fields too.
    const Result json = Run({"recover", journal_, "-o", lines});
    EXPECT_EQ(json.exit, 0) << json.err;
    EXPECT_EQ(ReadBytes(lines),
              "{\"index\":1,\"misc\":\"\",\"unk1\":7,\"unk2\":0,\"text\":\"zwei\"}\n"
              "{\"index\":2,\"misc\":\"\",\"unk1\":0,\"unk2\":0,\"text\":\"drei\xc3\xa9\"}\n");
}

TEST_F(CliRecover, AJournalInUseIsNotRecovered) {
    // This process writes it.
    tlk::JournalBase start;
    std::string error;
    ASSERT_TRUE(tlk::JournalBase::OfFile(base_, "windows-1252", &start, &error)) << error;
    tlk::JournalWriter writer;
    ASSERT_TRUE(writer.Begin(Folder(), start, &error)) << error;
    const Result r = Run({"recover", writer.Path(), "-o", dir_.File("out.tlk")});
    EXPECT_EQ(r.exit, 3);
    EXPECT_NE(r.err.find(" is still being written by process "), std::string::npos) << r.err;
    // Listing does not need the journal to be free: one in use is shown with its state, here with
    // no changes yet.
    const Result list = Run({"recover", "--list", "--folder", Folder()});
    EXPECT_NE(list.out.find(writer.Path() + ": unsaved changes to " + base_), std::string::npos);
    EXPECT_NE(list.out.find("(0 changes); still being written by process "), std::string::npos)
        << list.out;
}

TEST_F(CliRecover, WrongCommandLines) {
    // Wrong usage exits with 2, apart from the 3 of a well-formed command that fails. In order:
    // nothing to recover, no output, a list given a journal, a recovery given a folder, a table
    // sent to standard output, and --list on another command.
    const std::vector<std::vector<std::string>> lines = {
        {"recover"},
        {"recover", journal_},
        {"recover", "--list", journal_},
        {"recover", journal_, "-o", dir_.File("x.tlk"), "--folder", Folder()},
        {"recover", journal_, "-o", "-"},
        {"info", base_, "--list"},
    };
    for (const auto &line : lines) {
        const Result r = Run(line);
        EXPECT_EQ(r.exit, 2) << line.size() << " " << r.err;
    }
    const Result missing = Run({"recover", dir_.File("missing.tlkjournal"), "-o", "x.tlk"});
    EXPECT_EQ(missing.exit, 3);
    // A file that exists but is a table, not a journal, is turned down by name.
    const Result junk = Run({"recover", base_, "-o", dir_.File("x.tlk")});
    EXPECT_EQ(junk.exit, 3);
    EXPECT_EQ(junk.err, "tlktool: " + base_ + ": not a recovery journal\n");
}
