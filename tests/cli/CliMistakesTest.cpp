// The mistakes people make with tlktool, each answered with the right exit code and a
// line they can act on; and an output that is an input is never written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/CliFixture.h"
#include "platform/SysError.h"

using namespace testing_tlk;

namespace {

// A system's text without the line break Windows' texts end with.
std::string Reason(int code) {
    std::string text = platform::SystemErrorText(code);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

class CliMistakes : public CliTest {
protected:
    void SetUp() override {
        table_ =
            dir_.Write("t.tlk", TableBuilder().Entry("Caf\xE9").Entry("Two", "npc", 3).Bytes());
        ASSERT_EQ(Run({"export", table_, "-o", dir_.File("t.jsonl")}).exit, 0);
        ASSERT_EQ(Run({"export", table_, "-o", dir_.File("t.po")}).exit, 0);
        folder_ = dir_.Path() + "/d";
        std::filesystem::create_directory(folder_);
        notTable_ = dir_.Write("notes.txt", "Dear diary, today I learned...\n");
    }

    struct Mistake {
        std::vector<std::string> args;
        int exit;
        std::string start;  // what stderr begins with after "tlktool: "
    };

    void Expect(const std::vector<Mistake> &mistakes) {
        for (const Mistake &m : mistakes) {
            std::string line;
            for (const std::string &a : m.args) line += a + " ";
            const Result r = Run(m.args);
            EXPECT_EQ(r.exit, m.exit) << line << "\n" << r.err;
            EXPECT_EQ(r.err.rfind("tlktool: " + m.start, 0), 0u) << line << "\n" << r.err;
            // The core's internals never reach the user.
            EXPECT_EQ(r.err.find("raised"), std::string::npos) << line << "\n" << r.err;
            EXPECT_EQ(r.err.find("Reason:"), std::string::npos) << line << "\n" << r.err;
        }
    }

    std::string table_, folder_, notTable_;
};

TEST_F(CliMistakes, FilesThatCannotBeReadAreNamedInPlainWords) {
    const std::string missing = dir_.Path() + "/talk";
    const std::string notFound = Reason(platform::ErrorFileNotFound);
    const std::string notTable = ": not a TLK V3.0 table (it does not start with \"TLK V3.0\")";
    Expect({
        {{"find", missing, table_}, 3, missing + ": cannot open: " + notFound},
        {{"info", missing}, 3, missing + ": cannot open: " + notFound},
        {{"diff", table_, missing}, 3, missing + ": cannot open: " + notFound},
        {{"dump", folder_}, 3, folder_ + ": is a folder, not a table"},
        {{"export", folder_, "-o", dir_.File("x.csv")}, 3, folder_ + ": is a folder, not a table"},
        {{"info", notTable_}, 3, notTable_ + notTable},
        {{"check", table_, "--reference", notTable_}, 3, notTable_ + notTable},
        {{"import", dir_.File("t.po"), "-o", dir_.File("x.tlk"), "--base", notTable_},
         3,
         notTable_ + notTable},
        {{"info", dir_.Write("claims.tlk", HeaderBytes(1000000000u, 20))},
         3,
         dir_.File("claims.tlk") +
             ": the table is damaged: it claims 1000000000 entries, more than a file of 20 "
             "bytes can hold"},
    });
}

TEST_F(CliMistakes, WrongCommandLines) {
    const std::string out = dir_.File("out.tlk");
    const std::string po = dir_.File("t.po");
    Expect({
        {{"frobnicate"}, 2, "unknown command frobnicate"},
        {{"help", "frobnicate"}, 2, "unknown command frobnicate"},
        {{"dump", table_, "--from", "3"}, 2, "--from 3 is past the end of the table (2 entries)"},
        {{"find", table_, ""}, 2, "find needs a TEXT that is not empty"},
        {{"dump", table_, "--bom"}, 2, "--bom belongs to export"},
        {{"info", table_, "-o", out},
         2,
         "-o belongs to append, merge, export, import, tm and recover"},
        {{"append", table_, table_}, 2, "append needs -o OUT"},
        {{"merge", table_, table_, table_}, 2, "merge needs -o OUT"},
        {{"import", dir_.File("t.jsonl")}, 2, "import needs -o OUT"},
        {{"recover", dir_.File("j.tlkjournal")}, 2, "recover needs -o OUT"},
        {{"import", po, "-o", out, "--base-codepage", "windows-1251"},
         2,
         "a PO file is read onto the table it was made from: add --base TABLE"},
        {{"import", dir_.File("t.jsonl"), "-o", out, "--base-codepage", "windows-1251"},
         2,
         "--base-codepage belongs to a PO file's --base"},
        {{"import", po, "-o", out, "--base", table_, "--base-codepage", "utf-8"},
         2,
         "unknown or multi-byte code page utf-8"},
        {{"export", table_, "--format", "xml"}, 2, "unknown format xml"},
        {{"diff", table_, table_, "--format", "JSON"}, 2, "diff prints text or jsonl, not 'json'"},
        {{"check", table_, "--reference", table_, "--checks", "spelling"},
         2,
         "--checks: spelling is checked by tlktool spell; the checks are tokens, newlines,"},
        {{"spell", table_, "--dict", "en_US", "--words", dir_.Path() + "/no-words"},
         3,
         dir_.Path() + "/no-words: no such folder of word lists (--words)"},
        {{"recover", dir_.File("j.tlkjournal"), "-o", dir_.File("rec.csv")},
         2,
         "recover writes a table or JSON lines, not " + dir_.File("rec.csv")},
    });
    // A wrong command line points at the command's own help.
    EXPECT_NE(Run({"dump", table_, "--bom"}).err.find("Try 'tlktool dump --help'."),
              std::string::npos);
}

TEST_F(CliMistakes, MissingOutputFolderIsReportedOneWay) {
    const std::string nowhere = dir_.Path() + "/no/such/folder/";
    const std::string jsonl = dir_.File("t.jsonl");
    const std::string reason = Reason(platform::ErrorPathNotFound);
    Expect({
        {{"sample", nowhere + "s.tlk"}, 3, nowhere + "s.tlk: cannot create: " + reason},
        {{"export", table_, "-o", nowhere + "x.csv"},
         3,
         nowhere + "x.csv: cannot create: " + reason},
        {{"import", jsonl, "-o", nowhere + "x.tlk"},
         3,
         nowhere + "x.tlk: cannot create: " + reason},
        {{"append", table_, jsonl, "-o", nowhere + "x.tlk"},
         3,
         nowhere + "x.tlk: cannot create: " + reason},
        {{"merge", table_, table_, table_, "-o", nowhere + "x.tlk"},
         3,
         nowhere + "x.tlk: cannot create: " + reason},
    });
}

// Whatever the name, an output that is one of the inputs is refused and left as it was.
TEST_F(CliMistakes, TheOutputIsNeverAnInput) {
    const std::string jsonl = dir_.File("t.jsonl");
    const std::string po = dir_.File("t.po");
    const std::string other = dir_.Path() + "/d/../t.tlk";  // t.tlk by another name
    const std::string tableBytes = ReadBytes(table_), jsonlBytes = ReadBytes(jsonl),
                      poBytes = ReadBytes(po);
    const std::vector<std::vector<std::string>> commands = {
        {"export", table_, "-o", table_, "--format", "jsonl"},
        {"export", table_, "-o", other, "--format", "csv"},
        {"import", jsonl, "-o", jsonl},
        {"import", po, "-o", po, "--format", "po", "--base", table_},
        {"import", po, "-o", other, "--base", table_},
        {"append", table_, jsonl, "-o", other},
        {"append", table_, jsonl, "-o", jsonl},
        {"merge", table_, table_, table_, "-o", other},
    };
    for (const std::vector<std::string> &args : commands) {
        const Result r = Run(args);
        EXPECT_EQ(r.exit, 2) << args[0] << " " << args[3] << ": " << r.err;
        EXPECT_NE(r.err.find(": write to another file"), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadBytes(table_), tableBytes);
    EXPECT_EQ(ReadBytes(jsonl), jsonlBytes);
    EXPECT_EQ(ReadBytes(po), poBytes);
}

// Every command that writes a named file says so on its last line, the same way.
TEST_F(CliMistakes, EveryWriterSaysWhatItWrote) {
    const std::string jsonl = dir_.File("t.jsonl");
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string wrote;
    };
    const std::string a = dir_.File("a.tlk"), b = dir_.File("b.csv"), c = dir_.File("c.tlk"),
                      d = dir_.File("d.tlk"), e = dir_.File("e.tlk");
    const Case cases[] = {
        {{"sample", a}, a, "wrote 8 entries to " + a},
        {{"export", table_, "-o", b, "--format", "CSV"}, b, "wrote 2 entries to " + b},
        {{"import", b, "-o", c}, c, "wrote 2 entries to " + c},
        {{"append", table_, jsonl, "-o", d}, d, "wrote 4 entries to " + d},
        {{"merge", table_, table_, c, "-o", e}, e, "wrote 2 entries to " + e},
    };
    for (const Case &k : cases) {
        const Result r = Run(k.args);
        ASSERT_EQ(r.exit, 0) << k.args[0] << ": " << r.err;
        EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), k.wrote + "\n")
            << k.args[0] << ": " << r.out;
    }
    // --format takes any case, as extensions do: the CSV above imports back exactly.
    EXPECT_EQ(ReadBytes(c), ReadBytes(table_));
    // On standard output the table is the answer: nothing more is said.
    const Result piped = Run({"import", jsonl, "-o", "-"});
    EXPECT_EQ(piped.exit, 0);
    EXPECT_EQ(piped.out, ReadBytes(table_));
    EXPECT_EQ(piped.err, "");
}

}  // namespace

namespace {

// A table cut short is read with zeros for what is missing, said once on stderr; the
// commands that would copy the zeros into a new table refuse it unless --force.
TEST_F(CliMistakes, ADamagedTableIsNamedAndNotCopied) {
    // Texts of 10 bytes from byte 140: the cut at 155 takes the second one's end and the third.
    const std::string whole =
        TableBuilder().Entry("0123456789").Entry("abcdefghij").Entry("ABCDEFGHIJ").Bytes();
    ASSERT_EQ(whole.size(), 170u);
    const std::string &cut = dir_.Write("cut.tlk", whole.substr(0, 155));
    const std::string said = "tlktool: " + cut +
                             " ends at byte 155: entries 1\xE2\x80\x93"
                             "2 have texts past the end, read as zero bytes";

    const Result dump = Run({"dump", cut});
    EXPECT_EQ(dump.exit, 0) << dump.err;
    EXPECT_EQ(dump.err, said + "\n");
    EXPECT_NE(dump.out.find("\"text\":\"abcde\\u0000"), std::string::npos) << dump.out;
    EXPECT_EQ(Run({"dump", table_}).err, "");  // a whole table: not a word

    const std::string &out = dir_.File("out.tlk");
    const std::string jsonl = dir_.File("t.jsonl");
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"append", cut, jsonl, "-o", out},
          {"append", table_, cut, "-o", out},
          {"merge", table_, cut, table_, "-o", out},
          {"import", dir_.File("t.po"), "-o", out, "--base", cut}}) {
        const Result r = Run(args);
        EXPECT_EQ(r.exit, 3) << args[0] << ": " << r.err;
        EXPECT_EQ(r.err, said + "; add --force to use it anyway\n") << args[0];
        EXPECT_FALSE(std::filesystem::exists(out)) << args[0];
    }
    const Result forced = Run({"append", cut, jsonl, "-o", out, "--force"});
    EXPECT_EQ(forced.exit, 0) << forced.err;
    EXPECT_EQ(forced.err, said + "\n");

    // A header that claims far more entries than the file holds.
    const std::string &claims = dir_.Write("claims.tlk", HeaderBytes(1000000u, 20));
    const Result info = Run({"info", claims});
    EXPECT_EQ(info.exit, 0) << info.err;
    EXPECT_EQ(info.err, "tlktool: " + claims +
                            " ends at byte 20: the header claims 1000000 entries; entries "
                            "0\xE2\x80\x93"
                            "999999 have no record in the file, read as empty "
                            "entries\n");
}

}  // namespace

namespace {

// A Russian table read in the default page: each command that shows or judges its texts
// says once which page it looks written in, and find names --codepage.
TEST_F(CliMistakes, AWrongPageIsPointedOut) {
    // "В таверне тихо." and "Таверна закрыта." in windows-1251.
    const std::string &ru = dir_.Write(
        "ru.tlk", TableBuilder()
                      .Entry("\xC2 \xF2\xE0\xE2\xE5\xF0\xED\xE5 \xF2\xE8\xF5\xEE.")
                      .Entry("\xD2\xE0\xE2\xE5\xF0\xED\xE0 \xE7\xE0\xEA\xF0\xFB\xF2\xE0.")
                      .Bytes());
    const std::string hint =
        "tlktool: " + ru + " looks like windows-1251: add --codepage windows-1251\n";
    const std::string tavern = "\xD1\x82\xD0\xB0\xD0\xB2\xD0\xB5\xD1\x80\xD0\xBD";  // таверн
    std::vector<std::vector<std::string>> commands = {
        {"dump", ru}, {"check", ru, "--reference", table_}, {"find", ru, "Tab"}};
    if (Run({"spell", "--list"}).out.find("en_US\t") != std::string::npos)
        commands.push_back({"spell", ru, "--dict", "en_US"});
    for (const std::vector<std::string> &args : commands) {
        const Result r = Run(args);
        EXPECT_EQ(r.err.substr(0, hint.size()), hint) << args[0];
        EXPECT_EQ(r.err.find(hint, 1), std::string::npos) << args[0] << ": said once";
        std::vector<std::string> right = args;
        right.insert(right.end(), {"--codepage", "windows-1251"});
        EXPECT_EQ(Run(right).err.find("looks like"), std::string::npos) << args[0];
    }
    const Result find = Run({"find", ru, tavern});
    EXPECT_EQ(find.exit, 2);
    EXPECT_NE(find.err.find("has no character"), std::string::npos) << find.err;
    EXPECT_NE(find.err.find(ru + " looks like windows-1251: add --codepage windows-1251\n"),
              std::string::npos)
        << find.err;
    const Result found = Run({"find", ru, tavern, "--all", "--codepage", "windows-1251"});
    EXPECT_EQ(found.exit, 0) << found.err;
    EXPECT_EQ(found.out, "0\n1\n");
    EXPECT_EQ(Run({"dump", table_}).err, "");  // a Latin table in a Latin page
}

}  // namespace

namespace {

// After one edit, a save gives every entry the Unk1 it computes: diff shows the edit and
// one line for the rest, unless asked for every field.
TEST_F(CliMistakes, UnkOneRecomputedByASaveIsSummed) {
    std::vector<TlkEntry> before, after;
    for (int i = 0; i < 1200; ++i) {
        const std::string text = "line " + std::to_string(i);
        before.emplace_back(text, "", 0, i % 3 == 0 ? 5 : 1);
        after.emplace_back(i == 7 ? "edited" : text);  // Unk1 as a save computes it: 7
    }
    before.emplace_back("", "npc", 0, 5);  // a name alone: a save writes 6
    after.emplace_back("", "npc");
    before.emplace_back("kept odd", "", 0, 3);  // 3 to 9 is no save's doing
    after.emplace_back("kept odd", "", 0, 9);
    const std::string &a = dir_.Write("old.tlk", BuildTlk(before));
    const std::string &b = dir_.Write("new.tlk", BuildTlk(after));

    const Result r = Run({"diff", a, b});
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_EQ(r.out,
              "entry 7 changed\n"
              "  unk1: 1 -> 7\n"
              "  text: \"line 7\" -> \"edited\"\n"
              "entry 1201 changed\n"
              "  unk1: 3 -> 9\n"
              "1,200 entries: Unk1 recomputed by a save (1\xE2\x86\x92"
              "7: 799, 5\xE2\x86\x92"
              "6: 1, 5\xE2\x86\x92"
              "7: 400); --all-fields lists them\n"
              "1202 changed, 0 removed, 0 added\n");

    const Result all = Run({"diff", a, b, "--all-fields"});
    EXPECT_NE(all.out.find("entry 0 changed\n  unk1: 5 -> 7\n"), std::string::npos);
    EXPECT_EQ(all.out.find("recomputed"), std::string::npos);

    const Result json = Run({"diff", a, b, "--format", "jsonl"});
    std::size_t lines = 0, marked = 0;
    for (std::size_t at = 0; (at = json.out.find('\n', at)) != std::string::npos; ++at) ++lines;
    for (std::size_t at = 0;
         (at = json.out.find("\"unk1_recomputed\":true", at)) != std::string::npos; ++at)
        ++marked;
    EXPECT_EQ(lines, 1202u);
    EXPECT_EQ(marked, 1200u);
    EXPECT_NE(json.out.find("{\"change\":\"changed\",\"index\":1,\"new_index\":1,"
                            "\"unk1_recomputed\":true,\"old\":{\"unk1\":1},\"new\":{\"unk1\":7}}"),
              std::string::npos);
}

}  // namespace
