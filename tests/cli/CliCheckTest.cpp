// tlktool check: a translated table against its reference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/CliFixture.h"
#include "platform/CodePage.h"
#include "translation/ConsistencyIndex.h"
#include "translation/IgnoredFindings.h"

using namespace testing_tlk;

namespace {

// The fixture writes a reference and its translation, four entries each and matched by index, and
// every test runs tlktool on the pair as a separate process, then compares exit code, stdout and
// stderr. With the default checks the pair gives exactly two findings: entry 0 lost its token, and
// "Farewell." has two translations, in entries 1 and 3. Most expected texts below rest on those
// two, so a changed entry here changes them as well. Each test gets a fresh fixture, so an ignore
// or state file left beside the table does not reach the next test.
class CliCheck : public CliTest {
protected:
    void SetUp() override {
        reference_ = dir_.Write("en.tlk", TableBuilder()
                                              .Entry("Hello, <PlayerName>.")
                                              .Entry("Farewell.")
                                              .Entry("Where is the caf\xE9?", "vo_1")
                                              .Entry("Farewell.")
                                              .Bytes());
        // Entry 2 is sound in both tables' terms: same sound name, a real translation, no token.
        // It is there to stay silent in the default run.
        table_ = dir_.Write("fr.tlk", TableBuilder()
                                          .Entry("Bonjour, mon ami.")
                                          .Entry("Adieu.")
                                          .Entry("O\xF9 est le caf\xE9?", "vo_1")
                                          .Entry("Au revoir.")
                                          .Bytes());
    }

    std::string reference_, table_;
};

TEST_F(CliCheck, ListsFindingsWithACountPerCheck) {
    const Result r = Run({"check", table_, "--reference", reference_});
    // Exit 1 means the run worked and found something; 0 is a run without findings, 2 a wrong
    // command line, 3 a file that could not be used.
    EXPECT_EQ(r.exit, 1);
    // The inconsistent group is one finding, listed at its first entry. The numbers in brackets
    // are entry indexes, not counts: "Au revoir." occurs once, in entry 3.
    EXPECT_EQ(r.out,
              "0 tokens: missing <PlayerName>\n"
              "1 inconsistent: \"Farewell.\" is translated 2 ways: \"Adieu.\" (1), \"Au "
              "revoir.\" (3)\n");
    // The tally goes to stderr, which keeps stdout to one finding a line for scripts that read it.
    EXPECT_EQ(r.err, "tokens: 1\ninconsistent: 1\n2 findings\n");

    // --checks runs only those; --skip all but those.
    Result only = Run({"check", table_, "--reference", reference_, "--checks", "tokens,empty"});
    EXPECT_EQ(only.exit, 1);
    EXPECT_EQ(only.out, "0 tokens: missing <PlayerName>\n");
    Result none =
        Run({"check", table_, "--reference", reference_, "--skip", "tokens,inconsistent"});
    // With both checks that had something to say skipped, the exit code drops to 0 as well.
    EXPECT_EQ(none.exit, 0);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "0 findings\n");

    // A token pattern of one's own: {PlayerName} is one, <PlayerName> is not.
    Result tokens = Run({"check", table_, "--reference", reference_, "--tokens", "\\{\\w+\\}",
                         "--checks", "tokens"});
    // The given pattern replaces the default one. Were it added to it, the missing <PlayerName>
    // would still be reported and the exit code would be 1.
    EXPECT_EQ(tokens.exit, 0) << tokens.out;
}

TEST_F(CliCheck, EachTableIsReadInItsOwnCodePage) {
    // The same bytes: "й" in windows-1251 is not the reference's "é".
    const std::string &copy = dir_.Write("copy.tlk", ReadBytes(reference_));
    const Result same = Run({"check", copy, "--reference", reference_, "--checks", "untranslated"});
    EXPECT_EQ(same.exit, 1);
    // Read in one and the same page, the copy equals the reference in all four entries.
    EXPECT_EQ(same.out,
              "0 untranslated: the same as the reference\n1 untranslated: the same as the "
              "reference\n2 untranslated: the same as the reference\n3 untranslated: the same as "
              "the reference\n");
    const Result cyrillic =
        Run({"check", copy, "--reference", reference_, "--codepage", "windows-1251",
             "--reference-codepage", "windows-1252", "--checks", "untranslated"});
    EXPECT_EQ(cyrillic.exit, 1);
    // Entry 2 drops out because its byte E9 now decodes to two different letters. The other three
    // hold only ASCII, which both pages read alike, so the comparison is of decoded text and not
    // of bytes.
    EXPECT_EQ(cyrillic.out,
              "0 untranslated: the same as the reference\n1 untranslated: the same as the "
              "reference\n3 untranslated: the same as the reference\n");
}

TEST_F(CliCheck, WrongCommandLinesAndFailingFiles) {
    // In order: no reference, an unknown check, --checks together with --skip, a pattern that does
    // not compile, a format check does not print, a multi-byte code page, and an option of another
    // command.
    const std::vector<std::vector<std::string>> usage = {
        {"check", table_},
        {"check", table_, "--reference", reference_, "--checks", "tokens,colour"},
        {"check", table_, "--reference", reference_, "--checks", "tokens", "--skip", "empty"},
        {"check", table_, "--reference", reference_, "--tokens", "<(Var"},
        {"check", table_, "--reference", reference_, "--format", "csv"},
        {"check", table_, "--reference", reference_, "--reference-codepage", "utf-8"},
        {"info", table_, "--reference", reference_},
    };
    for (const auto &args : usage) {
        const Result r = Run(args);
        EXPECT_EQ(r.exit, 2) << args.back() << ": " << r.err;
        EXPECT_EQ(r.out, "");
    }
    // This picks the 'colour' case by its position, so keep it second in the list.
    EXPECT_NE(Run(usage[1]).err.find("unknown check 'colour'"), std::string::npos);

    const Result missing = Run({"check", table_, "--reference", dir_.File("none.tlk")});
    EXPECT_EQ(missing.exit, 3);
    // Only the start is compared, since the reason after the file name is the system's own text.
    EXPECT_EQ(missing.err.rfind("tlktool: " + dir_.File("none.tlk") + ": ", 0), 0u) << missing.err;
    // The line is valid JSON but names no check. The tool finds the file by its name alone, the
    // table's path plus ".ignore.jsonl"; no option points to it.
    dir_.Write("fr.tlk.ignore.jsonl", "{\"index\":0}\n");
    const Result badIgnores = Run({"check", table_, "--reference", reference_});
    EXPECT_EQ(badIgnores.exit, 3);
    EXPECT_EQ(badIgnores.err,
              "tlktool: " + table_ + ".ignore.jsonl:1: expected \"check\", the name of a check\n");
}

TEST_F(CliCheck, AnIgnoredFindingStaysOutUntilItsTextChanges) {
    // The ignore file as the editor writes it, made here through the core.
    tlk::IgnoredFindings list;
    {
        TTLK table(table_.c_str()), reference(reference_.c_str());
        table.LoadData();
        reference.LoadData();
        // Default options and the active page for both tables, to get the findings the tool gets
        // in its plain run below. A different setup could save an ignore that matches nothing
        // there.
        const tlk::TranslationChecker checker(tlk::CheckOptions{}, platform::CodePage::Active(),
                                              platform::CodePage::Active());
        const std::vector<tlk::Finding> findings = tlk::CheckTable(checker, table, reference);
        // An assertion that stops the test, because findings[0] is read next. That first one is
        // the tokens finding of entry 0.
        ASSERT_EQ(findings.size(), 2u);
        list.Ignore(findings[0]);
        std::string error;
        ASSERT_TRUE(list.Save(tlk::IgnoredFindings::PathFor(table_), &error)) << error;
    }
    const Result r = Run({"check", table_, "--reference", reference_});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out.substr(0, 2), "1 ");
    // An ignored finding leaves the tally per check and the total, and is counted apart: two
    // found, one of them ignored, one left.
    EXPECT_EQ(r.err, "inconsistent: 1\n1 finding, 1 ignored\n");

    // Written under the same name, so the ignore file saved above still belongs to it. Entry 0 has
    // a new text that still lacks the token, and entry 3 now agrees with entry 1.
    const std::string &changed = dir_.Write("fr.tlk", TableBuilder()
                                                          .Entry("Salut, mon ami.")
                                                          .Entry("Adieu.")
                                                          .Entry("O\xF9 est le caf\xE9?", "vo_1")
                                                          .Entry("Adieu.")
                                                          .Bytes());
    const Result again = Run({"check", changed, "--reference", reference_});
    EXPECT_EQ(again.exit, 1);
    // The old ignore no longer covers entry 0 although check and message are the same, and the
    // inconsistent group is gone because both translations are "Adieu.".
    EXPECT_EQ(again.out, "0 tokens: missing <PlayerName>\n");
}

// A second reader, Python's json module, reads every line as written.
TEST_F(CliCheck, JsonLinesReadBackInAnotherReader) {
    if (!HasPosixTools()) GTEST_SKIP() << "no python3 here";
    // Three entries against two in the table give one finding of each kind: the same text, an
    // empty one, and one beyond the table's end. Quotes, a line break and a non-ASCII letter put
    // the JSON escaping to work.
    const std::string &reference = dir_.Write("ref.tlk", TableBuilder()
                                                             .Entry("Caf\xE9 \"Ostrava\"\nopen.")
                                                             .Entry("Farewell.")
                                                             .Entry("Gone.")
                                                             .Bytes());
    const std::string &table =
        dir_.Write("tr.tlk", TableBuilder().Entry("Caf\xE9 \"Ostrava\"\nopen.").Entry("").Bytes());
    const Result r = Run({"check", table, "--reference", reference, "--format", "jsonl"});
    ASSERT_EQ(r.exit, 1) << r.err;
    const std::string &out = dir_.Write("out.jsonl", r.out);
    // ascii() prints é as \xe9, so the result does not hang on the encoding Python picks for its
    // output. get() turns an absent "last" into None instead of an error.
    const std::string &script =
        dir_.Write("read.py",
                   "import json, sys\n"
                   "for line in open(sys.argv[1], encoding='utf-8'):\n"
                   "    o = json.loads(line)\n"
                   "    print(o['index'], o['check'], o['message'], ascii(o['text']),\n"
                   "          ascii(o['reference']), o.get('last'))\n");
    const std::string &printed = dir_.File("printed.txt");
    // A line that is not valid JSON makes the script raise, and its nonzero status ends the test
    // here.
    ASSERT_EQ(std::system(("python3 " + script + " " + out + " > " + printed).c_str()), 0);
    // "last" comes only with the missing finding. It equals the index, 2, as just one entry is
    // missing.
    EXPECT_EQ(ReadBytes(printed),
              "0 untranslated the same as the reference 'Caf\\xe9 \"Ostrava\"\\nopen.' "
              "'Caf\\xe9 \"Ostrava\"\\nopen.' None\n"
              "1 empty empty, the reference has text '' 'Farewell.' None\n"
              "2 missing entry 2 of the reference is missing '' 'Gone.' 2\n");
}

}  // namespace

namespace {

// A script sets findings aside without the editor: the fingerprint it sees in JSON lines
// is the one the ignore file keeps, and a finding the table does not have is an error.
TEST_F(CliCheck, FindingsAreIgnoredFromTheCommandLine) {
    const Result json = Run({"check", table_, "--reference", reference_, "--format", "jsonl"});
    // This text pins the order of the first fields too: index, check, fingerprint.
    const std::string lead = "{\"index\":0,\"check\":\"tokens\",\"fingerprint\":\"";
    const std::size_t at = json.out.find(lead);
    ASSERT_NE(at, std::string::npos) << json.out;
    const std::string fingerprint = json.out.substr(at + lead.size(), 16);
    // All 16 characters must be lowercase hex digits; a shorter value would bring its closing
    // quote into the slice and fail here.
    ASSERT_EQ(fingerprint.find_first_not_of("0123456789abcdef"), std::string::npos);

    const Result ignore = Run({"check", table_, "--reference", reference_, "--ignore", "0:tokens"});
    EXPECT_EQ(ignore.exit, 1);  // the inconsistent finding is still there
    // The run that writes the ignore already applies it: the tokens finding is missing from its
    // own output.
    EXPECT_EQ(ignore.out,
              "1 inconsistent: \"Farewell.\" is translated 2 ways: \"Adieu.\" (1), "
              "\"Au revoir.\" (3)\n");
    const std::string file = table_ + ".ignore.jsonl";
    EXPECT_EQ(ignore.err,
              "ignored 1 finding in " + file + "\ninconsistent: 1\n1 finding, 1 ignored\n");
    EXPECT_NE(ReadBytes(file).find("{\"index\":0,\"check\":\"tokens\",\"fingerprint\":\"" +
                                   fingerprint + "\""),
              std::string::npos)
        << ReadBytes(file);

    // Taken before the refused lists run, to show afterwards that none of them touched the file.
    const std::string before = ReadBytes(file);
    const struct {
        std::string list;
        int exit;
        std::string error;
    } wrong[] = {
        {"2:tokens", 3, "tlktool: --ignore: entry 2 has no tokens finding\n"},
        {"1:frobs", 2, "tlktool: --ignore: unknown check 'frobs'"},
        {"tokens", 2, "tlktool: --ignore takes INDEX:CHECK, not 'tokens'"},
    };
    for (const auto &w : wrong) {
        const Result r = Run({"check", table_, "--reference", reference_, "--ignore", w.list});
        EXPECT_EQ(r.exit, w.exit) << w.list;
        EXPECT_EQ(r.err.rfind(w.error, 0), 0u) << r.err;
    }
    EXPECT_EQ(ReadBytes(file), before);  // a refused list changes nothing
}

TEST_F(CliCheck, AGlossaryChecksItsTermsAlone) {
    // The glossary is UTF-8, where é takes two bytes, while the tables hold it as the single byte
    // E9.
    const std::string glossary = dir_.Write("terms.csv",
                                            "term,translations,forbidden\n"
                                            "farewell,adieu,revoir*\n"
                                            "caf\xC3\xA9,caf\xC3\xA9\n");
    const Result r = Run({"check", table_, "--reference", reference_, "--checks", "glossary",
                          "--glossary", glossary});
    EXPECT_EQ(r.exit, 1) << r.err;
    // Entry 1 has the wanted "Adieu." and passes. Entry 3 has "revoir", which the pattern revoir*
    // forbids. The term is written in lower case and still matches "Farewell.".
    EXPECT_EQ(r.out, "3 glossary: \"revoir*\" is forbidden for \"farewell\", use \"adieu\"\n");
    EXPECT_EQ(r.err, "glossary: 1\n1 finding\n");

    // Set aside from the command line, it stays aside.
    const Result ignore = Run({"check", table_, "--reference", reference_, "--checks", "glossary",
                               "--glossary", glossary, "--ignore", "3:glossary"});
    // The one finding is ignored, so nothing is left to report and the exit code is 0.
    EXPECT_EQ(ignore.exit, 0) << ignore.err;
    EXPECT_EQ(ignore.out, "");

    const Result usage = Run({"check", table_, "--reference", reference_, "--checks", "glossary"});
    EXPECT_EQ(usage.exit, 2);
    EXPECT_EQ(usage.err.rfind("tlktool: the glossary check needs --glossary FILE", 0), 0u)
        << usage.err;
    // The second line opens a quote that never closes. "farewell," takes nine characters, so the
    // quote stands at column 10, which gives the 2:10 expected below.
    const std::string bad = dir_.Write("bad.csv", "term,translations\nfarewell,\"adieu\n");
    const Result damaged = Run({"check", table_, "--reference", reference_, "--glossary", bad});
    EXPECT_EQ(damaged.exit, 3);
    EXPECT_EQ(damaged.err, "tlktool: " + bad +
                               ":2:10: the quoted field that starts here has no closing quote\n");
}

}  // namespace

// The state file beside the table: check reports the originals that changed since they
// were confirmed, state gives the figures, and a damaged file names where.
TEST_F(CliCheck, StateFileGivesOriginalChangedAndTheFigures) {
    const std::string statePath = table_ + ".state.jsonl";
    // Entry 1 was confirmed from another original; entry 3 from its own; 2 needs review.
    WriteBytes(statePath,
               "{\"index\":1,\"original\":\"Fare thee well.\"}\n"
               "{\"index\":2,\"review\":true}\n"
               "{\"index\":3,\"original\":\"Farewell.\"}\n");
    Result r =
        Run({"check", table_, "--reference", reference_, "--checks", "original-changed,tokens"});
    EXPECT_EQ(r.exit, 1);
    // The change is marked inside the text, [-old-] before {+new+}, with the shared full stop
    // outside. Entry 3 was confirmed from the present original and is not listed.
    EXPECT_EQ(r.out,
              "0 tokens: missing <PlayerName>\n"
              "1 original-changed: the original changed: \"[-Fare thee well-]{+Farewell+}.\"\n");

    r = Run({"state", table_, "--reference", reference_});
    // Unlike check, state exits 0 despite findings. They touch entries 0, 1 and 3: tokens in 0,
    // the group in 1 and 3, original-changed again in 1, hence 3 in 3.
    EXPECT_EQ(r.exit, 0) << r.err;
    // Four entries, all translated; words of the originals: 1 + 1 + 4 + 1 (the token is
    // none). Findings of the default checks: tokens, the inconsistent group of 1 and 3,
    // original-changed.
    EXPECT_EQ(r.out,
              "translated: 4 of 4 entries (100.0%), 7 of 7 words (100.0%)\n"
              "untranslated: 0\n"
              "needs review: 1\n"
              "original changed: 1\n"
              "findings: 3 in 3 entries\n");
    // Entry 1 repeats its original and counts as untranslated along with the two empty ones, so 3
    // of 4. Only "Adieu." counts as translated, for one word of the seven. No state file lies
    // beside this table, so review and changed are 0.
    const std::string empty = dir_.Write(
        "empty.tlk", TableBuilder().Entry("").Entry("Farewell.").Entry("").Entry("Adieu.").Bytes());
    r = Run({"state", empty, "--reference", reference_, "--format", "jsonl"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"entries\":4,\"translated\":1,\"untranslated\":3,\"words\":7,"
              "\"translatedWords\":1,\"needsReview\":0,\"originalChanged\":0,\"findings\":5,"
              "\"entriesWithFindings\":4}\n");

    // The first line is fine and the second has a number where a boolean belongs. That 1 is the
    // 21st character of its line, hence 2:21.
    WriteBytes(statePath, "{\"index\":1,\"original\":\"x\"}\n{\"index\":2,\"review\":1}\n");
    for (const char *command : {"check", "state"}) {
        r = Run({command, table_, "--reference", reference_});
        EXPECT_EQ(r.exit, 3) << command;
        EXPECT_EQ(r.err, "tlktool: " + statePath + ":2:21: \"review\" takes true or false\n")
            << command;
        // The damaged file stops the command before it prints any result.
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(Run({"state", table_}).exit, 2);
}
