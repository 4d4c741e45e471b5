// tlktool run as a user runs it: exit codes, stdout and stderr.
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliFixture.h"
#include "platform/CodePage.h"
#include "platform/SysError.h"

using namespace testing_tlk;

namespace {

// Bytes outside ASCII must come out as UTF-8, while quotes, backslashes and control characters
// must be escaped. The first two entries are compared in full; the third, with 255 different
// bytes, is sampled at its edges.
TEST_F(CliTest, DumpGivesEveryByteAsJsonUtf8) {
    std::string all;
    // Starts at 1 because the zero byte has its own entry below, built with an explicit length of
    // 11 (4 + 1 + 6) so that the text does not stop at the zero.
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::string &path =
        dir_.Write("t.tlk", TableBuilder()
                                .Entry("Caf\xE9 \"quoted\" back\\slash\nline", "name", -3)
                                .Entry(std::string("zero\0inside", 11))
                                .Entry(all)
                                .Bytes());
    const Result r = Run({"dump", path, "--count", "2"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"index\":0,\"misc\":\"name\",\"unk1\":7,\"unk2\":-3,"
              "\"text\":\"Caf\xC3\xA9 \\\"quoted\\\" back\\\\slash\\nline\"}\n"
              "{\"index\":1,\"misc\":\"\",\"unk1\":7,\"unk2\":0,"
              "\"text\":\"zero\\u0000inside\"}\n");

    // The 255 non-zero bytes come back as the code page's characters, once each.
    const Result third = Run({"dump", path, "--from", "2"});
    ASSERT_EQ(third.exit, 0) << third.err;
    // The marker is 8 characters long, so the rest begins with the first character of the text.
    const std::string text = third.out.substr(third.out.find("\"text\":\"") + 8);
    EXPECT_NE(text.find("\\u0001"), std::string::npos);
    EXPECT_NE(text.find("\xE2\x82\xAC"), std::string::npos);   // 0x80, the euro sign
    EXPECT_NE(text.find("\xC2\x81"), std::string::npos);       // 0x81, kept as U+0081
    EXPECT_NE(text.find("\xC3\xBF\"}\n"), std::string::npos);  // 0xFF, last
}

// Each byte value alone in a text, and one text of all of them: every dumped line is
// JSON whose fields give back the stored record and every stored text byte.
TEST_F(CliTest, DumpLinesAreJsonAndTheirTextsConvertBack) {
    // 258 entries in the end: 256 single bytes, the text of all bytes, and an empty one.
    std::vector<TlkEntry> entries;
    std::string all;
    for (int b = 0; b < 256; ++b) {
        // The misc name and the negative unk2 differ from entry to entry, so a record dumped under
        // the wrong index shows up. For b = 0 the text is one zero byte, which is not an empty
        // text.
        entries.emplace_back(std::string(1, static_cast<char>(b)), "m" + std::to_string(b), -b);
        all.push_back(static_cast<char>(b));
    }
    entries.emplace_back(all, "all");
    entries.emplace_back("", "");
    const std::string &path = dir_.Write("t.tlk", BuildTlk(entries));

    const Result r = Run({"dump", path});
    ASSERT_EQ(r.exit, 0) << r.err;
    // Control bytes are escaped: the only one left raw is the line end.
    for (char c : r.out) ASSERT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << int(c);
    // Splitting at line ends works because a line feed inside a text, as in entry 10, is dumped as
    // an escape.
    std::istringstream lines(r.out);
    std::string line;
    std::uint32_t index = 0;
    // The texts are converted back here in the test process, so its active page must be the one
    // the tool dumped with.
    const platform::CodePage &page = platform::CodePage::Active();
    for (; std::getline(lines, line); ++index) {
        // Stops before entries is read out of range, should the tool print too many lines; the
        // check after the loop catches too few.
        ASSERT_LT(index, entries.size());
        rapidjson::Document doc;
        doc.Parse(line.data(), line.size());
        ASSERT_FALSE(doc.HasParseError()) << line;
        EXPECT_EQ(doc["index"].GetUint(), index);
        EXPECT_EQ(doc["unk2"].GetInt(), entries[index].unk2);
        // The one empty text here has an empty misc as well, and its unk1 is 0. A zero byte counts
        // as text and gives 7.
        EXPECT_EQ(doc["unk1"].GetInt(), entries[index].text.empty() ? 0 : 7);
        std::string text, misc;
        platform::TextError error;
        // The text is passed with its length since it may contain zero bytes; the misc names have
        // none, so a plain C string will do.
        ASSERT_TRUE(
            page.FromUtf8({doc["text"].GetString(), doc["text"].GetStringLength()}, &text, &error));
        ASSERT_TRUE(page.FromUtf8(doc["misc"].GetString(), &misc, &error));
        EXPECT_EQ(text, entries[index].text) << index;
        EXPECT_EQ(misc, entries[index].misc) << index;
    }
    EXPECT_EQ(index, entries.size());
}

// Entry i holds the text "t" followed by i, so the joined texts show which entries were printed
// and in what order. With ten entries, --from 8 --count 5 reaches past the end and gives t8t9;
// --from 10 is still accepted, --from 11 is not.
TEST_F(CliTest, DumpFromAndCountTogether) {
    TableBuilder builder;
    for (int i = 0; i < 10; ++i) builder.Entry("t" + std::to_string(i));
    const std::string &path = dir_.Write("t.tlk", builder.Bytes());
    struct Case {
        std::string from, count;
        std::string firstTexts;  // the texts of the lines, joined
        int exit;
    };
    // clang-format off
    const Case cases[] = {
        {"3", "2", "t3t4", 0},
        {"8", "5", "t8t9", 0},   // a count past the end stops at the end
        {"10", "1", "", 0},      // from the end: nothing, and no error
        {"0", "0", "", 0},
        {"11", "1", "", 2},      // past the end: a wrong command line
    };
    // clang-format on
    for (const Case &c : cases) {
        const Result r = Run({"dump", path, "--from", c.from, "--count", c.count});
        EXPECT_EQ(r.exit, c.exit) << c.from << " " << c.count << ": " << r.err;
        std::string texts;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            rapidjson::Document doc;
            doc.Parse(line.c_str());
            ASSERT_FALSE(doc.HasParseError()) << line;
            texts += doc["text"].GetString();
        }
        // When nothing is printed the loop does not run, and the empty string is what the case
        // expects.
        EXPECT_EQ(texts, c.firstTexts) << c.from << " " << c.count;
    }
}

// Output is one entry number per line, the first match alone unless --all is given. Exit code 0
// means found, 1 not found, and 2 a search text that the code page cannot express.
TEST_F(CliTest, FindAndItsExitCodes) {
    const std::string &path = dir_.Write(
        "t.tlk",
        TableBuilder().Entry("the cat sat").Entry("Concatenate").Entry("CAT \xC9t\xE9").Bytes());
    // "cat" occurs in all three entries once case is ignored: inside a word in entry 1, in
    // capitals in entry 2. So --whole-word drops entry 1, and --case with "CAT" leaves entry 2.
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string out;
    };
    // clang-format off
    const Case cases[] = {
        {{"find", path, "cat"}, 0, "0\n"},
        {{"find", path, "cat", "--all"}, 0, "0\n1\n2\n"},
        {{"find", path, "CAT", "--case", "--all"}, 0, "2\n"},
        {{"find", path, "cat", "--whole-word", "--all"}, 0, "0\n2\n"},
        {{"find", path, "\xC3\xA9T\xC3\x89"}, 0, "2\n"},   // UTF-8 in, folded by the code page
        {{"find", path, "dog"}, 1, ""},
        {{"find", path, "\xC4\x80"}, 2, ""},                // U+0100 is not in the code page
        // A Cyrillic word given in UTF-8: the bytes 0xC9 0xE9 are Й й in windows-1251.
        {{"find", path, "\xD0\xB9", "--codepage", "windows-1251", "--all"}, 0, "2\n"},
    };
    // clang-format on
    for (const Case &c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args[2] << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[2];
    }
}

// Every failure names the file it is about, before the table's own text.
TEST_F(CliTest, FailuresGoToStderrNamingTheirFile) {
    const std::string &missing = dir_.File("missing.tlk");
    // The expected wording is taken from the system, since it differs between platforms. Its
    // trailing line ends are cut off so that exactly one can be added below.
    std::string notFound = platform::SystemErrorText(platform::ErrorFileNotFound);
    while (!notFound.empty() && (notFound.back() == '\n' || notFound.back() == '\r'))
        notFound.pop_back();
    notFound = "cannot open: " + notFound + "\n";
    // Without -o, export writes to stdout, so the empty stdout checked here also shows that
    // nothing was exported before the failure.
    for (const char *command : {"info", "dump", "export"}) {
        const Result r = Run({command, missing});
        EXPECT_EQ(r.exit, 3) << command;
        EXPECT_EQ(r.err, "tlktool: " + missing + ": " + notFound) << command;
        EXPECT_EQ(r.out, "") << command;
    }
    const std::string &notTlk = dir_.Write("x.tlk", "not a table");
    const Result bad = Run({"dump", notTlk});
    EXPECT_EQ(bad.exit, 3);
    EXPECT_EQ(bad.err, "tlktool: " + notTlk +
                           ": not a TLK V3.0 table (it does not start with \"TLK V3.0\")\n");
    // Another command on the same file must give the very same message.
    EXPECT_EQ(Run({"find", notTlk, "a"}).err, bad.err);

    // More entries than a table can hold is damage, not a want of memory.
    const std::string &claims = dir_.Write("claims.tlk", HeaderBytes(1000000000u, 20));
    const Result damaged = Run({"info", claims});
    EXPECT_EQ(damaged.exit, 3);
    EXPECT_EQ(damaged.err, "tlktool: " + claims +
                               ": the table is damaged: "
                               "it claims 1000000000 entries, more than a file of 20 bytes can "
                               "hold\n");

    // import: the base table and the output are named.
    const std::string &table = dir_.Write("t.tlk", BuildTlk({{"One"}}));
    const std::string &po = dir_.File("t.po");
    // A good PO file is needed first: the import that follows can then fail over its base table
    // alone, and must name that file, not the PO.
    ASSERT_EQ(Run({"export", table, "-o", po}).exit, 0);
    const Result noBase = Run({"import", po, "-o", dir_.File("out.tlk"), "--base", missing});
    EXPECT_EQ(noBase.exit, 3);
    EXPECT_EQ(noBase.err, "tlktool: " + missing + ": " + notFound);
    const std::string &jsonl = dir_.File("t.jsonl");
    ASSERT_EQ(Run({"export", table, "-o", jsonl}).exit, 0);
    // The folders above the file do not exist, so the system reports a missing path, not a missing
    // file.
    const std::string nowhere = dir_.Path() + "/no/such/folder/out.tlk";
    const Result noFolder = Run({"import", jsonl, "-o", nowhere});
    EXPECT_EQ(noFolder.exit, 3);
    EXPECT_EQ(noFolder.err, "tlktool: " + nowhere + ": cannot create: " +
                                Line(platform::SystemErrorText(platform::ErrorPathNotFound)));
    const Result exportNoFolder = Run({"export", table, "-o", nowhere + ".csv"});
    EXPECT_EQ(exportNoFolder.exit, 3);
    // Searching backwards from position 0 can match at the start alone, so this tests the
    // beginning of the message and leaves the system's wording open.
    EXPECT_EQ(exportNoFolder.err.rfind("tlktool: " + nowhere + ".csv: cannot create: ", 0), 0u)
        << exportNoFolder.err;

    // In order: no command, an unknown command, a command without its file, and an option that
    // info does not take. All must point to the help.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{}, {"frobnicate", "x"}, {"info"}, {"info", "a", "--case"}}) {
        const Result usage = Run(args);
        EXPECT_EQ(usage.exit, 2);
        EXPECT_NE(usage.err.find(" --help'."), std::string::npos) << usage.err;
    }
    // Help that was asked for is a success and goes to stdout, unlike the usage errors above.
    const Result help = Run({"--help"});
    EXPECT_EQ(help.exit, 0);
    EXPECT_EQ(help.out.rfind("Usage: tlktool", 0), 0u);
}

TEST_F(CliTest, InfoAndSample) {
    const std::string &path = dir_.File("sample.tlk");
    ASSERT_EQ(Run({"sample", path}).exit, 0);
    // Same path again, so this run meets the file that the line above created.
    EXPECT_EQ(Run({"sample", path}).exit, 3);  // an existing file is not replaced
    const Result r = Run({"info", path});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("signature:   TLK V3.0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("entries:     8\n"), std::string::npos) << r.out;

    const std::string &other = dir_.Write(
        "o.tlk", TableBuilder().Entry("abc").Entry("", "name").Entry("").Entry("de").Bytes());
    const Result counts = Run({"info", other});
    // The header takes 20 bytes and a record 40, so four records end at 20 + 4 * 40 = 180. The
    // texts "abc" and "de" make 3 + 2 = 5 bytes.
    EXPECT_NE(counts.out.find("data offset: 180\ntext bytes:  5\n"), std::string::npos)
        << counts.out;
    // The entry with neither text nor name counts under 0, the one with a name alone under 6, and
    // the two with a text under 7.
    EXPECT_NE(counts.out.find("unk1 0:      1\nunk1 6:      1\nunk1 7:      2\n"),
              std::string::npos)
        << counts.out;

    // A file name beyond the code page of the system: arguments and file names
    // travel as UTF-8.
    const std::string &cyrillic = dir_.File("\xD0\xA2\xD0\xB0\xD0\xB1.tlk");  // "Таб.tlk"
    ASSERT_EQ(Run({"sample", cyrillic}).exit, 0);
    const Result named = Run({"info", cyrillic});
    EXPECT_EQ(named.exit, 0) << named.err;
    // The sample's content does not depend on the name it is written under.
    EXPECT_EQ(ReadBytes(cyrillic), ReadBytes(path));
}

// ---- diff, append, merge ----------------------------------------------------------

TEST_F(CliTest, DiffListsChangesAndExitsLikeDiff) {
    // "Gone" is missing from the second table, so "Stay" moves from index 3 to 2. The diff must
    // pair the two by content and not report the move, leaving one change, one removal and one
    // addition.
    const std::string a = BuildTlk({{"Hello", "greet", 1}, {"Bye"}, {"Gone"}, {"Stay"}});
    const std::string b =
        BuildTlk({{"Hello there", "greet", 2}, {"Bye"}, {"Stay"}, {"Caf\xE9", "new", 0}});
    const std::string &pa = dir_.Write("a.tlk", a), &pb = dir_.Write("b.tlk", b);

    const Result text = Run({"diff", pa, pb});
    EXPECT_EQ(text.exit, 1) << text.err;
    // A changed entry shows just the fields that differ, while a removed or added one shows its
    // fields in full. A removed entry is numbered as in the old table, an added one as in the new:
    // "entry 3 added" is not the old entry 3.
    EXPECT_EQ(text.out,
              "entry 0 changed\n"
              "  unk2: 1 -> 2\n"
              "  text: \"Hello\" -> \"Hello there\"\n"
              "entry 2 removed\n"
              "  unk1: 7\n"
              "  misc: \"\"\n"
              "  unk2: 0\n"
              "  text: \"Gone\"\n"
              "entry 3 added\n"
              "  unk1: 7\n"
              "  misc: \"new\"\n"
              "  unk2: 0\n"
              "  text: \"Caf\xC3\xA9\"\n"
              "1 changed, 1 removed, 1 added\n");

    const Result json = Run({"diff", pa, pb, "--format", "jsonl"});
    EXPECT_EQ(json.exit, 1) << json.err;
    // Here the two numberings have separate keys, index and new_index. An offset of null stands
    // for a text laid back to back, which the listing above leaves out.
    EXPECT_EQ(
        json.out,
        "{\"change\":\"changed\",\"index\":0,\"new_index\":0,"
        "\"old\":{\"unk2\":1,\"text\":\"Hello\"},\"new\":{\"unk2\":2,\"text\":\"Hello there\"}}\n"
        "{\"change\":\"removed\",\"index\":2,\"old\":{\"unk1\":7,\"misc\":\"\",\"null\":0,"
        "\"offset\":null,\"unk2\":0,\"text\":\"Gone\"}}\n"
        "{\"change\":\"added\",\"new_index\":3,\"new\":{\"unk1\":7,\"misc\":\"new\",\"null\":0,"
        "\"offset\":null,\"unk2\":0,\"text\":\"Caf\xC3\xA9\"}}\n");

    // Texts in the code page asked for: 0xE9 is a Cyrillic letter in windows-1251.
    const Result cyrillic = Run({"diff", pa, pb, "--codepage", "windows-1251"});
    EXPECT_NE(cyrillic.out.find("\"Caf\xD0\xB9\""), std::string::npos) << cyrillic.out;

    // Odd values that only the bytes show, the header's among them.
    const std::string odd = HeaderBytes(1, 64) +
                            RecordBytes(7, std::string("n\0\x01", 3), 9, 2, 0, 3) +
                            std::string(4, '\0') + "Hi";
    const std::string plain = BuildTlk({{"Hi", "n"}});
    const Result fields = Run({"diff", dir_.Write("odd.tlk", odd), dir_.Write("plain.tlk", plain)});
    // The name reads "n" on both sides, so its raw bytes are shown: 6 + 38 hex digits are the 22
    // bytes of the field. No text line is expected, although the stored offsets differ.
    EXPECT_EQ(fields.out,
              "header changed\n"
              "  data offset: 64 -> 60 (right after the records)\n"
              "entry 0 changed\n"
              "  misc: \"n\" (bytes 6e0001" +
                  std::string(38, '0') +
                  ") -> \"n\"\n"
                  "  null: 3 -> 0\n"
                  "  offset: 9 -> 0 (back to back)\n"
                  "1 changed, 0 removed, 0 added, header changed\n");

    // Equal bytes under another name: no output and exit code 0.
    const Result same = Run({"diff", pa, dir_.Write("copy.tlk", a)});
    EXPECT_EQ(same.exit, 0) << same.err;
    EXPECT_EQ(same.out, "");

    // Failures have their own code, 3, so a script can tell them from a difference, which gives 1.
    const Result missing = Run({"diff", pa, dir_.File("missing.tlk")});
    EXPECT_EQ(missing.exit, 3);
    EXPECT_NE(missing.err.find(dir_.File("missing.tlk") + ": cannot open"), std::string::npos)
        << missing.err;
    EXPECT_EQ(Run({"diff", pa, pb, "--format", "xml"}).exit, 2);
    EXPECT_EQ(Run({"diff", pa}).exit, 2);
}

TEST_F(CliTest, AppendPrintsEachNewIndex) {
    const std::string &base = dir_.Write("base.tlk", BuildTlk({{"Hello", "greet"}, {"Bye"}}));
    const std::string &more = dir_.Write("more.tlk", BuildTlk({{"New line", "npc", 4}, {"Bye"}}));
    const std::string &out = dir_.File("out.tlk");
    // With --reuse, an addition equal to an entry of the base gets that entry's number. "Bye" is
    // reported as entry 1 and not stored again, so the output has 3 entries, not 4.
    const Result r = Run({"append", base, more, "-o", out, "--reuse"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out,
              "addition 0: entry 2\naddition 1: entry 1 (already in BASE)\nwrote 3 entries to " +
                  out + "\n");
    EXPECT_EQ(ReadBytes(out), BuildTlk({{"Hello", "greet"}, {"Bye"}, {"New line", "npc", 4}}));

    EXPECT_EQ(Run({"append", base, more}).exit, 2);  // no -o
    const Result bad = Run({"append", base, dir_.Write("bad.tlk", "nonsense"), "-o", out});
    EXPECT_EQ(bad.exit, 3);
    // The failed append left the output of the earlier run as it was.
    EXPECT_EQ(ReadBytes(out), BuildTlk({{"Hello", "greet"}, {"Bye"}, {"New line", "npc", 4}}));
}

// Additions as text: their index numbers are ignored, their texts are read in the code
// page asked for, and bad input names its place and writes nothing.
TEST_F(CliTest, AppendTakesJsonLinesAndCsv) {
    const std::string &base = dir_.Write("base.tlk", BuildTlk({{"Hello", "greet"}, {"Bye"}}));
    // The last text is the Cyrillic word from the inputs in windows-1251, one byte per letter, so
    // equal bytes prove the conversion.
    const std::string expected =
        BuildTlk({{"Hello", "greet"}, {"Bye"}, {"New line", "npc", 4}, {"\xCF\xF0\xE8"}});
    // The index 7 appears twice and does no harm. The unk1 of 0 is not kept either: the result
    // must equal a record built afresh, which has 7 when there is a text.
    const std::string jsonl =
        "{\"index\":7,\"misc\":\"npc\",\"unk1\":0,\"unk2\":4,\"text\":\"New line\"}\n"
        "{\"index\":7,\"text\":\"Bye\"}\n"
        "{\"text\":\"\xD0\x9F\xD1\x80\xD0\xB8\"}\n";  // "При" in UTF-8
    const std::string csv =
        "index,misc,unk1,unk2,null,offset,text\r\n"
        "3,npc,,4,,,New line\r\n"
        ",,,,,,Bye\r\n"
        "0,,,,,,\xD0\x9F\xD1\x80\xD0\xB8\r\n";
    // clang-format off
    const std::vector<std::vector<std::string>> cases = {
        {dir_.Write("more.jsonl", jsonl)},
        {dir_.Write("more.csv", csv)},
        {dir_.Write("more.txt", csv), "--format", "csv"},
    };
    // clang-format on
    for (const std::vector<std::string> &additions : cases) {
        const std::string &out = dir_.File("out.tlk");
        std::vector<std::string> args = {"append", base,      additions[0], "-o",
                                         out,      "--reuse", "--codepage", "windows-1251"};
        // What follows the file name in a case are further options, added at the end of the
        // command line.
        args.insert(args.end(), additions.begin() + 1, additions.end());
        const Result r = Run(args);
        EXPECT_EQ(r.exit, 0) << additions[0] << ": " << r.err;
        EXPECT_EQ(r.out,
                  "addition 0: entry 2\naddition 1: entry 1 (already in BASE)\n"
                  "addition 2: entry 3\nwrote 4 entries to " +
                      out + "\n")
            << additions[0];
        EXPECT_EQ(ReadBytes(out), expected) << additions[0];
    }

    // From here on the output already exists, and its content must survive the failing runs.
    const std::string &out = dir_.Write("out.tlk", "precious");
    const std::string &bad =
        dir_.Write("bad.jsonl", "{\"text\":\"ok\"}\n{\"text\":\"\xD0\x9F\"}\n");
    // No --codepage this time, so the Cyrillic letter has no place in windows-1252. Position 2:9
    // is the quote that opens the text on the second line; the good first line must not be written
    // either.
    const Result r = Run({"append", base, bad, "-o", out});
    EXPECT_EQ(r.exit, 3);
    EXPECT_EQ(r.err, "tlktool: " + bad +
                         ":2:9: the code page windows-1252 has no character \"\xD0\x9F\" "
                         "(U+041F)\n");
    const Result broken = Run({"append", base,
                               dir_.Write("bad.csv",
                                          "index,misc,unk1,unk2,null,offset,text\n"
                                          "0,\"a\"b,,,,,\n"),
                               "-o", out});
    EXPECT_EQ(broken.exit, 3);
    // Column 6 is the b: the 0, the comma and the quoted a take up columns 1 to 5.
    EXPECT_EQ(broken.err, "tlktool: " + dir_.File("bad.csv") +
                              ":2:6: expected a comma or the end of the line after the closing "
                              "quote\n");
    // A table named like text is read as a table when asked.
    const std::string &table = dir_.Write("table.csv", BuildTlk({{"Hi"}}));
    // By its extension the table is taken for CSV and fails; naming the format overrides that, and
    // only then is the output replaced.
    EXPECT_EQ(Run({"append", base, table, "-o", out}).exit, 3);
    EXPECT_EQ(ReadBytes(out), "precious");
    EXPECT_EQ(Run({"append", base, table, "-o", out, "--format", "tlk"}).exit, 0);
    EXPECT_EQ(ReadBytes(out), BuildTlk({{"Hello", "greet"}, {"Bye"}, {"Hi"}}));

    // PO is refused as a format for additions, whether it comes from the extension or from
    // --format.
    EXPECT_EQ(Run({"append", base, dir_.Write("t.po", ""), "-o", out}).exit, 2);
    EXPECT_EQ(Run({"append", base, bad, "-o", out, "--format", "po"}).exit, 2);
    EXPECT_EQ(Run({"append", base, bad, "-o", out, "--format", "xml"}).exit, 2);
}

// Both sides change entry 1, to B1 and to B2, and ours also adds "d". The first is a conflict; the
// second can be merged without asking.
TEST_F(CliTest, MergeWritesOnlyWhatIsSettled) {
    const std::string &base = dir_.Write("base.tlk", BuildTlk({{"a"}, {"b"}, {"c"}}));
    const std::string &ours = dir_.Write("ours.tlk", BuildTlk({{"a"}, {"B1"}, {"c"}, {"d"}}));
    const std::string &theirs = dir_.Write("theirs.tlk", BuildTlk({{"a"}, {"B2"}, {"c"}}));
    const std::string &out = dir_.Write("out.tlk", "old contents");

    // An open conflict goes to stdout with exit code 1, and the output file keeps its old
    // contents.
    const Result conflict = Run({"merge", base, ours, theirs, "-o", out});
    EXPECT_EQ(conflict.exit, 1) << conflict.err;
    EXPECT_EQ(conflict.out, "conflict: entry 1: changed on both sides, differently\n");
    EXPECT_EQ(ReadBytes(out), "old contents");

    const Result settled = Run({"merge", base, ours, theirs, "-o", out, "--prefer", "theirs"});
    EXPECT_EQ(settled.exit, 0) << settled.err;
    EXPECT_EQ(settled.out,
              "settled for theirs: entry 1: changed on both sides, differently\nwrote 4 entries "
              "to " +
                  out + "\n");
    // --prefer decides the conflicting entry alone: B2 comes from theirs, yet "d" from ours is
    // still there.
    EXPECT_EQ(ReadBytes(out), BuildTlk({{"a"}, {"B2"}, {"c"}, {"d"}}));

    // Written over OURS itself, as a merge driver does.
    const std::string &clean = dir_.Write("clean.tlk", BuildTlk({{"A"}, {"b"}, {"c"}}));
    // The tables given as ours and theirs change different entries, so both changes are kept. As
    // the output is also an input, the merge must have read it before it writes.
    const Result merged = Run({"merge", base, clean, ours, "-o", clean});
    EXPECT_EQ(merged.exit, 0) << merged.err;
    EXPECT_EQ(merged.out, "wrote 4 entries to " + clean + "\n");
    EXPECT_EQ(ReadBytes(clean), BuildTlk({{"A"}, {"B1"}, {"c"}, {"d"}}));

    // Three wrong command lines: an unknown side, a missing third table, and --prefer given to
    // diff.
    EXPECT_EQ(Run({"merge", base, ours, theirs, "-o", out, "--prefer", "mine"}).exit, 2);
    EXPECT_EQ(Run({"merge", base, ours, "-o", out}).exit, 2);
    EXPECT_EQ(Run({"diff", base, ours, "--prefer", "ours"}).exit, 2);
}

// Export and import through the tool: each format by its extension, back to the same
// bytes; stdout by default; bad input and bad command lines.
TEST_F(CliTest, ExportThenImportGivesTheTableBack) {
    const std::string &table = dir_.File("sample.tlk");
    ASSERT_EQ(Run({"sample", table}).exit, 0);
    const std::string original = ReadBytes(table);  // as a save writes it
    // Without -o and --format, the export is JSON lines on stdout; the loop checks that the .jsonl
    // file has the same bytes.
    const Result listing = Run({"export", table});
    ASSERT_EQ(listing.exit, 0) << listing.err;
    for (const char *extension : {"jsonl", "csv", "po"}) {
        const std::string &text = dir_.File(std::string("t.") + extension);
        const Result out = Run({"export", table, "-o", text});
        ASSERT_EQ(out.exit, 0) << extension << ": " << out.err;
        if (std::string(extension) == "jsonl") {
            EXPECT_EQ(ReadBytes(text), listing.out);
        }
        const std::string &back = dir_.File(std::string("back-") + extension + ".tlk");
        std::vector<std::string> import = {"import", text, "-o", back};
        // A PO import needs the table it was made from, while the other formats refuse --base.
        if (std::string(extension) == "po") import.insert(import.end(), {"--base", table});
        const Result in = Run(import);
        EXPECT_EQ(in.exit, 0) << extension << ": " << in.err;
        EXPECT_EQ(in.out, "wrote 8 entries to " + back + "\n");
        EXPECT_EQ(ReadBytes(back), original) << extension;
    }
    // --format wins over the extension; --bom marks a CSV as UTF-8.
    const Result csv = Run({"export", table, "--format", "csv", "--bom"});
    EXPECT_EQ(csv.out.rfind("\xEF\xBB\xBFindex,misc,", 0), 0u) << csv.out.substr(0, 20);
}

// A CSV for spreadsheet programs (with a byte order mark) imports and appends as any other.
TEST_F(CliTest, CsvWithAByteOrderMarkImportsAndAppends) {
    const std::string &table = dir_.File("sample.tlk");
    ASSERT_EQ(Run({"sample", table}).exit, 0);
    const std::string &csv = dir_.File("t.csv");
    ASSERT_EQ(Run({"export", table, "-o", csv, "--bom"}).exit, 0);
    // Makes sure that the mark is really in the file; without it, the import below would prove
    // nothing about marks.
    ASSERT_EQ(ReadBytes(csv).rfind("\xEF\xBB\xBFindex,", 0), 0u);
    const std::string &back = dir_.File("back.tlk");
    const Result imported = Run({"import", csv, "-o", back});
    EXPECT_EQ(imported.exit, 0) << imported.err;
    EXPECT_EQ(ReadBytes(back), ReadBytes(table));

    const std::string &base = dir_.Write("base.tlk", BuildTlk({{"Hello"}}));
    // Written by hand, with unk1, null and offset left empty. The index 0 is ignored, and the line
    // becomes entry 1 after "Hello".
    const std::string &more = dir_.Write("more.csv",
                                         "\xEF\xBB\xBFindex,misc,unk1,unk2,null,offset,text\r\n"
                                         "0,npc,,4,,,New line\r\n");
    const std::string &out = dir_.File("out.tlk");
    const Result appended = Run({"append", base, more, "-o", out});
    EXPECT_EQ(appended.exit, 0) << appended.err;
    EXPECT_EQ(appended.out, "addition 0: entry 1\nwrote 2 entries to " + out + "\n");
    EXPECT_EQ(ReadBytes(out), BuildTlk({{"Hello"}, {"New line", "npc", 4}}));
}

TEST_F(CliTest, ImportRefusesBadInputAndLeavesTheOutput) {
    const std::string &out = dir_.Write("out.tlk", "precious");
    // The second line repeats index 0. Unlike append, import requires the numbers to run in order,
    // and 2:10 is the place of the wrong number itself.
    const std::string &bad = dir_.Write("bad.jsonl", "{\"index\":0}\n{\"index\":0}\n");
    const Result r = Run({"import", bad, "-o", out});
    EXPECT_EQ(r.exit, 3);
    EXPECT_EQ(r.err, "tlktool: " + bad + ":2:10: index 0 is out of order; expected 1\n");
    EXPECT_EQ(ReadBytes(out), "precious");
    // The complete list of names also shows that a failed import leaves no half-written file
    // behind.
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"bad.jsonl", "out.tlk", "stderr", "stdout"}));

    const std::string &table = dir_.File("t.tlk");
    ASSERT_EQ(Run({"sample", table}).exit, 0);
    // clang-format off
    const std::vector<std::string> usage[] = {
        {"import", bad},                                    // no -o
        {"import", dir_.File("x.po"), "-o", out},           // a PO needs --base
        {"import", bad, "-o", out, "--base", table},        // --base is for PO only
        {"import", dir_.File("x.txt"), "-o", out},          // no format from the name
        {"export", table, "--format", "xml"},
        {"export", table, "-o", dir_.File("x.txt")},
        {"export", table, "--bom"},                         // JSON lines have no BOM
        {"dump", table, "-o", out},                         // -o belongs to export and import
    };
    // clang-format on
    for (const std::vector<std::string> &args : usage) {
        const Result u = Run(args);
        EXPECT_EQ(u.exit, 2) << args[0] << " " << args.back() << ": " << u.err;
        EXPECT_NE(u.err.find(" --help'."), std::string::npos) << u.err;
    }
    // None of the refused command lines naming this output has touched it.
    EXPECT_EQ(ReadBytes(out), "precious");
}

}  // namespace
