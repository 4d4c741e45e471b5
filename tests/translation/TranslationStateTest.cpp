// The per-entry state beside a table: its file, its changes and their undoing, and the
// entries moving under it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/TestBuilder.h"
#include "translation/TranslationState.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

using namespace testing_tlk;
using tlk::EntryState;
using tlk::StateFileError;
using tlk::TranslationState;
using Indices = std::vector<std::uint32_t>;

namespace {

// Builds a state that holds nothing but the review mark, so a test can compare whole EntryState
// values and notice a field set by accident.
EntryState Review(std::uint32_t index) {
    EntryState e;
    e.index = index;
    e.review = true;
    return e;
}

// hasOriginal is set apart from the text because an empty original is still a recorded one; the
// round-trip test passes "" here and expects it back.
EntryState From(std::uint32_t index, std::string original, bool review = false) {
    EntryState e;
    e.index = index;
    e.hasOriginal = true;
    e.original = std::move(original);
    e.review = review;
    return e;
}

// Copies the entries out, so the result is a snapshot that stays as it was when the state changes
// later. Comparing two snapshots checks their order as well as their contents.
std::vector<EntryState> All(const TranslationState &state) {
    return {state.Entries().begin(), state.Entries().end()};
}

// Gives "(read)" when the bytes are accepted, so a damaged text that gets through shows up as a
// mismatch with the expected message. The name passed to Read is the one that begins each message.
std::string ReadError(const std::string &bytes) {
    TranslationState state;
    StateFileError error;
    if (state.Read(bytes, "t.tlk.state.jsonl", &error)) return "(read)";
    return error.Describe();
}

}  // namespace

TEST(TranslationState, FileIsOneSortedLinePerEntryAndRoundTripsEveryText) {
    // Texts a reference may hold: quotes, backslashes, every kind of line break, control
    // characters, the Unicode separators, characters beyond the BMP and of raw bytes.
    const std::vector<std::string> texts = {
        "",
        "Plain.",
        "Say \"hi\" \\ go/",
        "one\ntwo\r\nthree\rfour\ttab",
        std::string("nul\0and\x01\x1f\x7f", 11),
        "line\xE2\x80\xA8sep\xE2\x80\xA9para",
        "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 \xEF\x9E\x81",  // été 😀 and the raw byte 0x81
        "  spaces at both ends  ",
    };
    TranslationState state;
    std::vector<EntryState> states;
    // The indices fall from 1000 to 300 as k goes from 0 to 7, so the states reach Assign in
    // descending order and the ascending order checked below has to come from the class. Even k
    // carry the review mark too.
    for (std::uint32_t k = 0; k < texts.size(); ++k)
        states.push_back(From(1000 - k * 100, texts[k], k % 2 == 0));
    states.push_back(Review(5));
    EntryState extra = From(7, "x");
    // Members that the state does not know are kept as raw JSON, without a comma in front. The
    // number 1.5e3 must come back spelled just so, not as 1500.
    extra.extra = "\"note\":{\"by\":[\"ann\",1.5e3,null]},\"z\":false";
    states.push_back(extra);
    state.Assign(states);

    const std::string bytes = state.ToBytes();
    // Each entry on a line of its own, by index, and nothing else.
    std::vector<std::uint32_t> indices;
    // The loop steps from one line break to the next, so a last line without one is a failure. The
    // check has to be an ASSERT: npos + 1 wraps to 0 and the loop would start over for ever.
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        const std::string line = bytes.substr(at, end - at);
        // The texts above contain both a carriage return and U+2028. Finding neither in a line
        // shows that they were escaped, so a tool that breaks lines at them still sees one line
        // for each entry.
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
        EXPECT_EQ(line.find("\xE2\x80\xA8"), std::string::npos) << line;
        // With 0 as its position, rfind tests only the start of the line. That prefix is 9
        // characters long, so the number starts at offset 9, and stoul stops at the first
        // character that is no digit: 5,"review" gives 5.
        ASSERT_EQ(line.rfind("{\"index\":", 0), 0u) << line;
        indices.push_back(static_cast<std::uint32_t>(std::stoul(line.substr(9))));
        at = end + 1;
    }
    EXPECT_EQ(indices, (Indices{5, 7, 300, 400, 500, 600, 700, 800, 900, 1000}));
    // Fixes the exact form of two neighbouring lines: a review mark that is not set is left out,
    // and the unknown members follow the known ones.
    EXPECT_NE(bytes.find("{\"index\":5,\"review\":true}\n"
                         "{\"index\":7,\"original\":\"x\",\"note\":{\"by\":[\"ann\",1.5e3,null]},"
                         "\"z\":false}\n"),
              std::string::npos)
        << bytes;
    EXPECT_NE(bytes.find("\"original\":\"one\\ntwo\\r\\nthree\\rfour\\ttab\""), std::string::npos);

    // Reading must restore equal states, and writing those must give the same bytes again, so
    // loading and saving an unchanged file makes no difference in version control.
    TranslationState read;
    StateFileError error;
    ASSERT_TRUE(read.Read(bytes, "s", &error)) << error.Describe();
    EXPECT_EQ(All(read), All(state));
    EXPECT_EQ(read.ToBytes(), bytes);

    // The stream form writes the same bytes.
    std::string streamed;
    int pieces = 0;
    EXPECT_TRUE(state.WriteTo([&](std::string_view piece) {
        streamed += piece;
        ++pieces;
        return true;
    }));
    EXPECT_EQ(streamed, bytes);
    EXPECT_EQ(pieces, 1);
    // A sink that returns false stands for a failed write, and WriteTo has to pass that failure on
    // to its caller.
    EXPECT_FALSE(state.WriteTo([](std::string_view) { return false; }));
}

TEST(TranslationState, RecordedOriginalsMatchTheirBytesInEveryPage) {
    for (const char *name : {"windows-1252", "windows-1251", "windows-1253"}) {
        const platform::CodePage page = LoadPage(name);
        std::string every;
        // The counter is an int because a char cannot reach 256. Each byte value lands at the
        // position of its own number, so every[200] is byte 200 and putting 'x' (120) there is a
        // real change.
        for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
        TranslationState state;
        state.RecordOriginals({{3, tlk::OriginalText(every, page)}});
        TranslationState read;
        StateFileError error;
        // The comparison is made on a state that was written and read back, so the conversion to
        // text and the escaping in the file both have to keep all 256 bytes apart.
        ASSERT_TRUE(read.Read(state.ToBytes(), "s", &error)) << error.Describe();
        EXPECT_FALSE(read.OriginalChanged(3, every, page)) << name;
        // One byte other, one byte more or less: changed.
        std::string other = every;
        other[200] = 'x';
        EXPECT_TRUE(read.OriginalChanged(3, other, page)) << name;
        EXPECT_TRUE(read.OriginalChanged(3, every + "!", page)) << name;
        EXPECT_TRUE(read.OriginalChanged(3, every.substr(1), page)) << name;
        EXPECT_FALSE(read.OriginalChanged(4, other, page));  // nothing recorded
    }
}

// The input has a byte order mark, mixed line ends, a blank line, loose spacing, members in
// another order, entries out of order and no final line break. All of that is accepted, and
// writing brings it back to the one strict form.
TEST(TranslationState, ReadsWhatPeopleAndGitLeaveInTheFile) {
    const std::string bytes =
        "\xEF\xBB\xBF{\"index\":9,\"review\":true}\r\n"
        "\n"
        "  { \"original\" : \"b\\u00e9\\ud83d\\ude00\\/\" , \"index\" : 2 }  \r\n"
        "{\"index\":4}\n"
        "{\"index\":3,\"review\":false,\"by\":\"ann\"}";
    TranslationState state;
    StateFileError error;
    ASSERT_TRUE(state.Read(bytes, "s", &error)) << error.Describe();
    // Entry 3 survives only through its unknown member, since "review":false says no more than
    // leaving it out. Entry 4 has nothing besides its index and is dropped.
    EntryState unknownOnly;
    unknownOnly.index = 3;
    unknownOnly.extra = "\"by\":\"ann\"";
    EXPECT_EQ(All(state), (std::vector<EntryState>{From(2, "b\xC3\xA9\xF0\x9F\x98\x80/"),
                                                   unknownOnly, Review(9)}));
    EXPECT_EQ(state.ToBytes(),
              "{\"index\":2,\"original\":\"b\xC3\xA9\xF0\x9F\x98\x80/\"}\n"
              "{\"index\":3,\"by\":\"ann\"}\n"
              "{\"index\":9,\"review\":true}\n");
}

// Lines and columns count from 1, and the column is that of the offending part: in
// {"index":1,"review":yes} the word yes begins at column 21. The messages are compared in full, so
// a change of wording has to be made here too.
TEST(TranslationState, DamagedFileNamesLineAndColumnAndChangesNothing) {
    // clang-format off
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{\"index\":1}\nindex 2\n", "t.tlk.state.jsonl:2:1: expected '{', the start of an entry"},
        {"{\"index\":1,\"review\":yes}", "t.tlk.state.jsonl:1:21: \"review\" takes true or false"},
        {"{\"review\":true}", "t.tlk.state.jsonl:1:1: the entry has no \"index\""},
        {"{\"index\":-1}", "t.tlk.state.jsonl:1:10: \"index\" takes an entry number (0, 1, 2...)"},
        {"{\"index\":1.5}", "t.tlk.state.jsonl:1:10: \"index\" takes an entry number (0, 1, 2...)"},
        {"{\"index\":4294967296}",
         "t.tlk.state.jsonl:1:10: \"index\" is past the last possible entry, 4294967295"},
        {"{\"index\":1,\"index\":2}", "t.tlk.state.jsonl:1:12: \"index\" stands twice"},
        // Columns count characters: "é" is one.
        {"{\"index\":1,\"original\":\"\xC3\xA9\xFF\"}", "t.tlk.state.jsonl:1:25: not valid UTF-8"},
        {"{\"index\":1,\"original\":\"a\tb\"}",
         "t.tlk.state.jsonl:1:25: a control character in a text: write \\u0009"},
        {"{\"index\":1,\"original\":\"\\ud800x\"}",
         "t.tlk.state.jsonl:1:24: a high surrogate (\\ud800) without its low one"},
        {"{\"index\":1,\"original\":\"\\q\"}", "t.tlk.state.jsonl:1:24: an unknown escape \\q"},
        {"{\"index\":1,\"original\":\"open", "t.tlk.state.jsonl:1:28: the text in double quotes does not end"},
        {"{\"index\":1} {\"index\":2}", "t.tlk.state.jsonl:1:13: unexpected text after the entry's '}'"},
        {"{\"index\":1,\"x\":[1,}", "t.tlk.state.jsonl:1:19: expected a value (a text, a number, true, false, null, [...] or {...})"},
        {"{\"index\":3,\"review\":true}\n{\"index\":1}\n{\"index\":3}\n",
         "t.tlk.state.jsonl:3:1: entry 3 stands twice (also on line 1)"},
        {"{\"index\":1}\n<<<<<<< HEAD\n{\"index\":2,\"review\":true}\n=======\n",
         "t.tlk.state.jsonl:2:1: a merge conflict left unresolved: keep the lines of both sides "
         "that you want, one for each entry, and remove the marker lines"},
    };
    // clang-format on
    for (const auto &[bytes, expected] : cases) EXPECT_EQ(ReadError(bytes), expected) << bytes;

    TranslationState state;
    state.Assign({Review(1)});
    StateFileError error;
    // The first line is good and the second breaks off. Entry 2 must not appear and entry 1 must
    // remain, so Read may replace the old entries only once the whole text has been parsed.
    EXPECT_FALSE(state.Read("{\"index\":2}\n{", "t", &error));
    EXPECT_EQ(All(state), (std::vector<EntryState>{Review(1)}));
}

TEST(TranslationState, LoadAndSaveBesideTheTable) {
    ScratchDir dir;
    const std::string path = TranslationState::PathFor(dir.File("t.tlk"));
    EXPECT_EQ(path, dir.File("t.tlk") + ".state.jsonl");
    TranslationState state;
    StateFileError error;
    // A missing file counts as a successful load, since a table that nobody has worked on yet has
    // no state file.
    ASSERT_TRUE(state.Load(path, &error)) << error.Describe();  // no file: no state
    EXPECT_TRUE(state.Empty());
    std::string why;
    ASSERT_TRUE(state.Save(path, &why)) << why;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{});  // nothing to keep, no file

    state.Assign({From(2, "Hello.", true)});
    ASSERT_TRUE(state.Save(path, &why)) << why;
    TranslationState loaded;
    ASSERT_TRUE(loaded.Load(path, &error)) << error.Describe();
    EXPECT_EQ(All(loaded), All(state));
    // Emptied, the file is written empty: an entry's state taken back must not come back.
    state.Clear();
    // The state is as empty as at the first Save, but now a file exists and must end with no
    // bytes. Were the write skipped, the next Load would bring entry 2 back.
    ASSERT_TRUE(state.Save(path, &why)) << why;
    EXPECT_EQ(ReadBytes(path), "");

    WriteBytes(path, "{\"index\":2}\n{\"index\":x}\n");
    EXPECT_FALSE(loaded.Load(path, &error));
    EXPECT_EQ(error.Describe(), path + ":2:10: \"index\" takes an entry number (0, 1, 2...)");
}

// Every change returns what it replaced, and Assign of that undoes it; checked against a
// plain map over random changes, few (changed in place) and many (merged) at a time.
TEST(TranslationState, ChangesReturnWhatTheyReplacedAndUndoExactly) {
    // A fixed seed makes each run draw the same changes, so a failing round can be repeated.
    std::mt19937 random(7);
    TranslationState state;
    std::map<std::uint32_t, EntryState> model;
    // Draws from 300 indices with repeats allowed, so one call may name the same entry twice and
    // later rounds often meet entries that already have a state.
    const auto pick = [&](std::size_t n) {
        Indices entries;
        for (std::size_t k = 0; k < n; ++k) entries.push_back(random() % 300);
        return entries;
    };
    for (int round = 0; round < 200; ++round) {
        const std::size_t n = round % 10 == 0 ? 150 : 1 + random() % 4;
        const Indices entries = pick(n);
        const std::vector<EntryState> before = All(state);
        std::vector<EntryState> replaced;
        const int op = static_cast<int>(random() % 4);
        // The model makes the same change in the plainest way. model[e] creates a missing entry,
        // even for a change that leaves it blank; the erase_if below removes those.
        for (const std::uint32_t e : entries) {
            EntryState &m = model[e];
            m.index = e;
            if (op == 0) m.review = true;
            if (op == 1) m.review = false;
            if (op == 2) m.hasOriginal = true, m.original = "text " + std::to_string(round);
            if (op == 3) m.hasOriginal = false, m.original.clear();
        }
        if (op <= 1) replaced = state.SetReview(entries, op == 0);
        if (op == 2) {
            std::vector<std::pair<std::uint32_t, std::string>> originals;
            // A repeated entry gets the same text each time, so the result does not depend on
            // which of the duplicates is applied last.
            for (const std::uint32_t e : entries)
                originals.emplace_back(e, "text " + std::to_string(round));
            replaced = state.RecordOriginals(std::move(originals));
        }
        if (op == 3) replaced = state.ClearOriginals(entries);
        // The state keeps no entry without content, so the model must drop such entries before the
        // two are compared. The map is ordered by index, as Entries() is.
        std::erase_if(model, [](const auto &kv) { return kv.second.Empty(); });
        std::vector<EntryState> expected;
        for (const auto &[index, s] : model) expected.push_back(s);
        ASSERT_EQ(All(state), expected) << "round " << round;
        // One state replaced for each entry touched, by index.
        Indices touched = entries;
        // Draws of 5, 2, 5 must give replaced states for 2 and 5, once each. An entry that had no
        // state before is returned as well; only so can undoing the change take it out again.
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        Indices got;
        for (const EntryState &s : replaced) got.push_back(s.index);
        ASSERT_EQ(got, touched);
        if (round % 3 == 0) {
            const std::vector<EntryState> after = All(state);
            // Assign also returns what it replaced, so the result of the undo is the redo. The
            // redo must be applied before the next round, or the state would fall behind the
            // model.
            const std::vector<EntryState> redo = state.Assign(replaced);
            ASSERT_EQ(All(state), before) << "undo of round " << round;
            state.Assign(redo);
            ASSERT_EQ(All(state), after) << "redo of round " << round;
        }
    }
}

TEST(TranslationState, StatesMoveWithTheirEntries) {
    TranslationState state;
    state.Assign({Review(0), From(4, "four"), From(5, "five", true), Review(9)});
    const std::vector<EntryState> original = All(state);

    // Two entries inserted before entry 4: 4, 5 and 9 move up.
    ASSERT_TRUE(state.InsertEntries(4, 2));
    EXPECT_EQ(All(state), (std::vector<EntryState>{Review(0), From(6, "four"),
                                                   From(7, "five", true), Review(11)}));
    // Undone: the two go again, with no state of their own.
    EXPECT_TRUE(state.EraseEntries(4, 2).empty());
    EXPECT_EQ(All(state), original);

    // Entries 3 to 5 deleted: 4 and 5 go with them, 9 moves down to 6.
    const std::vector<EntryState> removed = state.EraseEntries(3, 3);
    EXPECT_EQ(removed, (std::vector<EntryState>{From(4, "four"), From(5, "five", true)}));
    EXPECT_EQ(All(state), (std::vector<EntryState>{Review(0), Review(6)}));
    // Undone: put back in place, and their states with them.
    ASSERT_TRUE(state.InsertEntries(3, 3));
    state.Assign(removed);
    EXPECT_EQ(All(state), original);

    // At the end of the table, and past the last possible index.
    ASSERT_TRUE(state.InsertEntries(10, 5));
    EXPECT_EQ(All(state), original);
    // 9 + 4294967287 is 4294967296, one more than an index can hold. The call must refuse as a
    // whole, before moving a single entry.
    EXPECT_FALSE(state.InsertEntries(0, 0xFFFFFFFFu - 8));  // 9 would pass the last index
    EXPECT_EQ(All(state), original);
}

#ifndef _WIN32
// Two translators each change entries of the same file on a branch of their own; git
// merges the two files line by line, and the merged file reads as both changes.
TEST(TranslationState, GitMergesTwoTranslatorsFiles) {
    if (!HasPosixTools()) GTEST_SKIP() << "no POSIX shell and git";
    ScratchDir dir;
    const std::string repo = dir.Path() + "/repo";
    // Each call starts a new shell, so the directory and the environment are set every time. HOME
    // in the scratch directory and GIT_CONFIG_NOSYSTEM keep the machine's own git settings out.
    // The script stands in double quotes, so the commands must not contain any.
    const auto git = [&](const std::string &commands) {
        const std::string script = "cd '" + repo + "' && export HOME='" + dir.Path() +
                                   "' GIT_CONFIG_NOSYSTEM=1 && " + commands;
        // The log lies beside the repository, not in it, so "git add ." does not pick it up.
        const std::string &log = dir.File("git.log");
        const int status = std::system(("sh -c \"" + script + "\" >'" + log + "' 2>&1").c_str());
        // std::system returns a wait status here, not the exit code, so WIFEXITED has to be asked
        // before WEXITSTATUS means anything.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << commands << "\n"
                                                                   << ReadBytes(log);
    };
    const std::string file = repo + "/t.tlk.state.jsonl";
    const auto write = [&](const TranslationState &s) { WriteBytes(file, s.ToBytes()); };

    ASSERT_EQ(std::system(("mkdir '" + repo + "'").c_str()), 0);
    // The branch is named because a later step checks out main, whatever git's default is. With
    // HOME moved there is no identity to commit under, so one is set in the repository.
    git("git init -q -b main && git config user.name t && git config user.email t@t");
    TranslationState base;
    // Gives the even entries from 0 to 38 an original, twenty lines in all. The odd numbers stay
    // free for lines that only one side adds.
    for (std::uint32_t i = 0; i < 40; i += 2)
        base.RecordOriginals({{i, "Line " + std::to_string(i) + "."}});
    write(base);
    git("git add . && git commit -q -m base");

    // Ann marks 4 for review, confirms 21 anew and takes back 30; Bob confirms 10 from a
    // new original, adds 33 and marks 37, a new line beside Ann's.
    TranslationState ann = base, bob = base;
    // Git reports a conflict where both sides change the same or touching lines. The nearest
    // changes here are Ann's removed 30 and Bob's new 33, and the untouched line of 32 lies
    // between them; keep such a gap when editing the numbers.
    ann.SetReview(Indices{4}, true);
    ann.RecordOriginals({{21, "Twenty-one."}});
    ann.ClearOriginals(Indices{30});
    // The line break in the text for 10 is escaped in the file, so git still sees one changed
    // line.
    bob.RecordOriginals({{10, "Ten, now.\nTwo lines."}, {33, "33"}});
    bob.SetReview(Indices{37}, true);

    git("git checkout -q -b bob");
    write(bob);
    // Going back to main restores the base file, and Ann's commit then starts from there. The
    // branches have truly parted, so the merge below cannot be a mere fast-forward.
    git("git commit -q -am bob && git checkout -q main");
    write(ann);
    git("git commit -q -am ann");
    git("git merge -q --no-edit bob");

    TranslationState merged;
    StateFileError error;
    ASSERT_TRUE(merged.Load(file, &error)) << error.Describe();
    TranslationState expected = ann;
    expected.RecordOriginals({{10, "Ten, now.\nTwo lines."}, {33, "33"}});
    expected.SetReview(Indices{37}, true);
    EXPECT_EQ(All(merged), All(expected));
    // The merged file must equal the written form byte for byte: git's merge alone leaves the
    // lines in index order, with no rewrite needed.
    EXPECT_EQ(ReadBytes(file), expected.ToBytes());
}
#endif
