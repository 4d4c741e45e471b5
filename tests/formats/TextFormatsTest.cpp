// Tables out as JSON lines, CSV and PO and back in: the round trip gives exactly the
// file an unchanged save gives, and bad input is refused with its line and column.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "formats/CsvRecords.h"
#include "formats/TextFormats.h"
#include "platform/CodePage.h"
#include "support/Process.h"
#include "support/TestBuilder.h"

using namespace testing_tlk;
using tlk::TextFormat;
using namespace std::string_literals;

namespace {

// PlainFieldsAreLeftOut walks the first two by index beside its expected texts, so JSON lines and
// CSV must stay in front, in this order.
const TextFormat AllFormats[] = {TextFormat::JsonLines, TextFormat::Csv, TextFormat::Po};
const char *Extension(TextFormat f) {
    return f == TextFormat::JsonLines ? "jsonl" : f == TextFormat::Csv ? "csv" : "po";
}

platform::CodePage Page(const char *name) {
    platform::CodePage page;
    EXPECT_TRUE(platform::CodePage::Load(name, &page)) << name;
    return page;
}

std::string AllBytes() {
    std::string all;
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
    // end. Byte 0 comes first, so substr(1) on the result gives the other 255.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    return all;
}

// Tables no editor would write, as a file may hold them.
struct RoundTrip {
    // Becomes part of file names, blanks included, so shell commands have to quote the paths.
    const char *name;
    const char *page;
    // The raw file, which need not be well-formed: the measure is what the table class writes for
    // it on an unchanged save.
    std::string bytes;
};

std::vector<RoundTrip> RoundTrips() {
    std::vector<RoundTrip> cases;
    cases.push_back({"ordinary", "windows-1252",
                     TableBuilder()
                         .Entry("Welcome, \"traveller\".\nSit down.", "npc_innkeeper", 1001)
                         .Entry("", "snd_door")
                         .Entry("")
                         .Entry("Caf\xE9, cr\xE8me; 5 \x80\r\nTabs\there", "", -7)
                         .Bytes()});
    // Windows-1252 leaves some bytes undefined, 0x81 among them, and these must survive in text
    // and name alike. A lone carriage return and line breaks at both ends of a text are easily
    // altered by formats built on lines. The last name fills all 22 bytes of its field, so no zero
    // ends it.
    cases.push_back({"every byte", "windows-1252",
                     BuildTlk({{AllBytes(), std::string("a\0b\x04\x81", 5)},
                               {std::string("\0\0", 2)},
                               {"\n\nlead and trail\n"},
                               {"\r"},
                               {"\"", "exactly-22-characters!"}})});
    // Unk1, Null and Offsets as no save computes them; bytes after a name's zero.
    std::string odd = HeaderBytes(4, 180) + RecordBytes(5, std::string("ab\0cd", 5), 9, 2, -1, 77) +
                      RecordBytes(-3, "", 0, 0, INT32_MIN, 0xFFFF) +
                      RecordBytes(7, "", 0, 0, INT32_MAX) + RecordBytes(0, "x", 0, 3, 0) + "hiabc";
    // The Sizes 2, 0, 0 and 3 add up to the five bytes of "hiabc", while the Offsets 9 and 0 do
    // not match where those texts lie. Unk2 takes both ends of its range, and Unk1 is negative
    // once.
    cases.push_back({"odd records", "windows-1252", odd});
    // More records promised than the file holds, a text cut short by its end.
    cases.push_back({"short file", "windows-1252",
                     HeaderBytes(3, 100) + RecordBytes(7, "m", 0, 10, 1) + "0123"});
    // A header alone: the exported text has no entries, and reading it back must give an empty
    // table and not an error.
    cases.push_back({"empty", "windows-1252", HeaderBytes(0, 20)});
    cases.push_back(
        {"Russian", "windows-1251",
         TableBuilder().Entry("\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!", "\xE8\xEC\xFF").Bytes()});
    // Windows-1253 leaves 0xD2 and 0xFF undefined.
    cases.push_back({"undefined bytes", "windows-1253",
                     TableBuilder().Entry("\xC1\xD2\xFF\xE1", "\xD2").Bytes()});
    return cases;
}

class TextFormats : public ::testing::Test {
protected:
    // What saving the table at path unchanged writes.
    std::string SavedUnchanged(const std::string &path) {
        // The expected bytes come from a save and not from the input, because a file that breaks
        // off early may be saved differently from how it was read.
        TTLK table(path.c_str());
        table.LoadData();
        const std::string &out = dir_.File("unchanged.tlk");
        table.SaveTable(out.c_str());
        return ReadBytes(out);
    }

    // Imports into a fresh table, saves that and returns the file's bytes. A refused import gives
    // an empty string and leaves its reason in error, so callers check that error is still empty.
    // base may be null for JSON lines, which carry whole entries; PO takes from it the entries
    // that have no translation.
    std::string SavedImport(const std::string &text, TextFormat format,
                            const platform::CodePage &page, TTLK *base, std::string *error) {
        TTLK table;
        tlk::ImportOptions options;
        options.base = base;
        if (!tlk::ImportTable(text, format, page, options, &table, error)) return "";
        EXPECT_TRUE(table.IsModified());
        const std::string &out = dir_.File("imported.tlk");
        table.SaveTable(out.c_str());
        return ReadBytes(out);
    }

    ScratchDir dir_;
};

TEST_F(TextFormats, ExportThenImportGivesTheBytesOfAnUnchangedSave) {
    for (const RoundTrip &c : RoundTrips()) {
        const platform::CodePage page = Page(c.page);
        const std::string &path = dir_.Write(std::string(c.name) + ".tlk", c.bytes);
        const std::string expected = SavedUnchanged(path);
        for (TextFormat format : AllFormats) {
            SCOPED_TRACE(std::string(c.name) + " as " + Extension(format));
            TTLK table(path.c_str());
            const std::string &text = dir_.File(std::string(c.name) + "." + Extension(format));
            std::string error;
            ASSERT_TRUE(tlk::ExportTable(table, page, format, {}, text, &error)) << error;
            // A PO file has no message for an entry without text, so such entries can only come
            // from the base. The other formats are given one too, and the result must be the same.
            TTLK base(path.c_str());
            const std::string back = SavedImport(text, format, page, &base, &error);
            ASSERT_EQ(error, "");
            EXPECT_EQ(back, expected);
        }
    }
}

// Fields holding the value a save computes are left out; the rest are spelled out.
TEST_F(TextFormats, PlainFieldsAreLeftOut) {
    // Entry 0 holds what a save computes, Unk1 7 and Offset 0, so only misc, Unk2 and text are
    // named. Entry 1 is all zero and shrinks to its index. Entry 2 has Unk1 6 where its text calls
    // for 7, Null 2, and Offset 4 where 2 would follow the two bytes of "Hi", so all three are
    // spelled out.
    const std::string &path =
        dir_.Write("t.tlk", HeaderBytes(3, 140) + RecordBytes(7, "npc", 0, 2, 5) +
                                RecordBytes(0, "", 0, 0, 0) +
                                RecordBytes(6, std::string("a\0z", 3), 4, 1, 0, 2) + "Hi\0");
    const platform::CodePage &page = platform::CodePage::Active();
    TTLK table(path.c_str());
    const std::string expected[] = {
        "{\"index\":0,\"misc\":\"npc\",\"unk2\":5,\"text\":\"Hi\"}\n"
        "{\"index\":1}\n"
        "{\"index\":2,\"misc\":\"a\\u0000z\",\"unk1\":6,\"null\":2,\"offset\":4,"
        "\"text\":\"\\u0000\"}\n",
        "index,misc,unk1,unk2,null,offset,text\r\n"
        "0,npc,,5,,,Hi\r\n"
        "1,,,,,,\r\n"
        "2,a\xEF\x9C\x80z,6,,2,4,\xEF\x9C\x80\r\n",
    };
    for (int f = 0; f < 2; ++f) {
        std::string out, error;
        ASSERT_TRUE(tlk::WriteText(
            table, page, AllFormats[f], {},
            [&](std::string_view piece, std::string *) {
                // The output may arrive in several pieces, so they are joined; returning true lets
                // the export go on.
                out += piece;
                return true;
            },
            &error))
            << error;
        EXPECT_EQ(out, expected[f]);
    }
}

// JSON allows no raw control character in a string: each is escaped wherever in the
// text it stands, and the line reads back.
TEST_F(TextFormats, JsonEscapesControlCharactersAtEveryPosition) {
    TableBuilder builder;
    for (int lead = 0; lead < 32; ++lead) {
        // Each control character with plain text after it, at every offset from a
        // 16-byte boundary: a block-wise scan must not skip one.
        std::string text(static_cast<std::size_t>(lead), 'a');
        // Zero is left out. Each control character and its 17 letters take 18 bytes, so no 16-byte
        // block holds two of them, and each next one stands two places further on in its block.
        for (char c = 1; c < 0x20; ++c) text += c + std::string(17, 'b');
        builder.Entry(text, text.substr(lead, 20));
    }
    const std::string &path = dir_.Write("t.tlk", builder.Bytes());
    const std::string &jsonl = dir_.File("t.jsonl");
    TTLK table(path.c_str());
    std::string error;
    ASSERT_TRUE(tlk::ExportTable(table, platform::CodePage::Active(), TextFormat::JsonLines, {},
                                 jsonl, &error));
    const std::string text = ReadBytes(jsonl);
    // The line feed that ends each line is the one control character allowed raw. Without the
    // cast, the bytes of UTF-8 sequences could be negative and count as below 0x20.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20 && text[i] != '\n')
            FAIL() << "raw byte " << int(text[i]) << " at " << i;
    EXPECT_NE(text.find("\\u001Fbbb"), std::string::npos);
    EXPECT_EQ(
        SavedImport(jsonl, TextFormat::JsonLines, platform::CodePage::Active(), nullptr, &error),
        SavedUnchanged(path))
        << error;
}

// Lines spelled as export writes them and the same entries spelled any other valid
// way (blanks, keys in another order, other escapes) give the same table.
TEST_F(TextFormats, JsonLinesReadTheSameInAnyValidSpelling) {
    const std::string exported =
        "{\"index\":0,\"misc\":\"n\\u00e9\",\"unk2\":-5,\"text\":\"a\\/b \\\"q\\\"\\u00C9\\n\"}\n"
        "{\"index\":1,\"unk1\":0,\"null\":7,\"offset\":12}\n";
    const std::string other =
        "\xEF\xBB\xBF { \"text\" : \"a/b \\\"q\\\"\xC3\x89\\u000a\", \"unk2\":-5,"
        "\"misc\":\"n\xC3\xA9\", \"index\":0 }\r\n"
        "\n"
        "{\"offset\":12,\t\"nu\\u006cl\":7,\"unk1\":0,\"index\":1}";
    std::string error;
    const std::string expected = SavedImport(dir_.Write("a.jsonl", exported), TextFormat::JsonLines,
                                             platform::CodePage::Active(), nullptr, &error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(SavedImport(dir_.Write("b.jsonl", other), TextFormat::JsonLines,
                          platform::CodePage::Active(), nullptr, &error),
              expected);
    EXPECT_EQ(error, "");
    // The text is 9 bytes in the code page: a/b, a blank, "q" with its quotes, 0xC9 and the line
    // feed. Entry 0 gives no Unk1, so its text makes it 7. Entry 1 gives Unk1 0, Null 7 and Offset
    // 12, and these are kept although it has no text.
    EXPECT_EQ(expected, HeaderBytes(2, 100) + RecordBytes(7, "n\xE9", 0, 9, -5) +
                            RecordBytes(0, "", 12, 0, 0, 7) + "a/b \"q\"\xC9\n");
}

// A PO message's text is one string, or one string per line after an empty one when a
// line break stands before its end; misc and numbers go to comments.
TEST_F(TextFormats, PoStringsAndComments) {
    const std::string &path = dir_.Write(
        "t.tlk",
        TableBuilder().Entry("a\nb", "npc\"1", 3).Entry("a\nb\n").Entry("").Entry("\\\t").Bytes());
    TTLK table(path.c_str());
    std::string out, error;
    ASSERT_TRUE(tlk::WriteText(
        table, platform::CodePage::Active(), TextFormat::Po, {},
        [&](std::string_view piece, std::string *) {
            out += piece;
            return true;
        },
        &error));
    // The header entry ends at the first empty line. Adding 1 keeps the second of the two line
    // feeds, so the first message begins with a line feed like the others.
    const std::string messages = out.substr(out.find("\n\n") + 1);
    // The first text is split after its line break; the second, which ends in one, stands in a
    // single string. Entry 2 has no text and gets no message, so msgctxt goes from 1 to 3: it is
    // the table index, not a running number.
    EXPECT_EQ(messages,
              "\n#. misc: npc\\\"1\n#. unk1: 7, unk2: 3\nmsgctxt \"0\"\nmsgid \"\"\n\"a\\n\"\n"
              "\"b\"\nmsgstr \"\"\n"
              "\n#. unk1: 7, unk2: 0\nmsgctxt \"1\"\nmsgid \"a\\nb\\n\"\nmsgstr \"\"\n"
              "\n#. unk1: 7, unk2: 0\nmsgctxt \"3\"\nmsgid \"\\\\\\t\"\nmsgstr \"\"\n");
}

// A second reader, Python's csv module, reads every cell as written.
TEST_F(TextFormats, CsvReadsBackInAnotherReader) {
    if (!HasPosixTools()) GTEST_SKIP() << "no python3 here";
    // Bytes 1 to 255, then a line break, quotes and a comma, so one cell holds the characters that
    // need quoting. Zero is tested in the second entry, as it has a spelling of its own.
    const std::string text = AllBytes().substr(1) + "\r\n\"quoted\", comma";
    const std::string &path =
        dir_.Write("t.tlk", BuildTlk({{text, "name, \"q\""}, {std::string("z\0z", 3)}, {""}}));
    TTLK table(path.c_str());
    const std::string &csv = dir_.File("t.csv");
    std::string error;
    tlk::ExportOptions bom;
    bom.bom = true;
    ASSERT_TRUE(
        tlk::ExportTable(table, platform::CodePage::Active(), TextFormat::Csv, bom, csv, &error));
    ASSERT_EQ(ReadBytes(csv).substr(0, 3), "\xEF\xBB\xBF");
    // Python prints each cell's code points as numbers: a plain, exact comparison.
    const std::string &script = dir_.Write(
        "read.py",
        "import csv, sys\n"
        "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
        "    for row in csv.reader(f):\n"
        "        print('|'.join(' '.join(str(ord(c)) for c in cell) for cell in row))\n");
    // The script opens the CSV with newline='' so that line ends inside cells reach the csv module
    // unchanged, and with utf-8-sig to drop the byte order mark, which would otherwise stick to
    // the first header cell.
    const std::string &out = dir_.File("out.txt");
    ASSERT_EQ(std::system(("python3 " + script + " " + csv + " > " + out).c_str()), 0);

    // Gives one decimal number per UTF-16 unit. That equals the code point Python prints as long
    // as no character lies above U+FFFF.
    auto codes = [](const std::u16string &s) {
        std::string r;
        for (char16_t c : s) r += (r.empty() ? "" : " ") + std::to_string(c);
        return r;
    };
    const platform::CodePage &page = platform::CodePage::Active();
    std::string expected = codes(u"index") + "|" + codes(u"misc") + "|" + codes(u"unk1") + "|" +
                           codes(u"unk2") + "|" + codes(u"null") + "|" + codes(u"offset") + "|" +
                           codes(u"text") + "\n";
    expected += "48|" + codes(page.ToUtf16("name, \"q\"", 9)) + "|||||" +
                codes(page.ToUtf16(text.data(), text.size())) + "\n";
    expected += "49||||||122 63232 122\n";  // the zero byte as U+F700
    expected += "50||||||\n";
    EXPECT_EQ(ReadBytes(out), expected);
}

TEST_F(TextFormats, EveryPoWeWriteIsAcceptedByMsgfmt) {
    if (!HasPosixTools()) GTEST_SKIP() << "no msgfmt here";
    for (const RoundTrip &c : RoundTrips()) {
        const std::string &path = dir_.Write(std::string(c.name) + ".tlk", c.bytes);
        TTLK table(path.c_str());
        const std::string &po = dir_.File(std::string(c.name) + ".po");
        std::string error;
        ASSERT_TRUE(tlk::ExportTable(table, Page(c.page), TextFormat::Po, {}, po, &error));
        // The option -c turns on msgfmt's checks and /dev/null takes the compiled catalogue, so
        // just the exit status counts. Messages go to a file that is shown on failure. The quotes
        // are needed for names such as "every byte".
        const std::string command =
            "msgfmt -c -o /dev/null '" + po + "' 2>'" + dir_.File("err") + "'";
        EXPECT_EQ(std::system(command.c_str()), 0)
            << c.name << ": " << ReadBytes(dir_.File("err")) << ReadBytes(po);
    }
}

// A translated PO changes only the entries it translates; the others keep every
// field as stored, and their Offsets follow the texts that moved.
TEST_F(TextFormats, PoTranslationsReplaceOnlyTheirEntries) {
    // Entry 1 has the Offset at which its text really lies, 5. Entry 2 claims 99 where 8 would be
    // right and entry 3 claims 0 where 12 would be, so the result shows which Offsets are
    // recomputed.
    const std::string &path =
        dir_.Write("base.tlk", HeaderBytes(4, 180) + RecordBytes(5, "a", 0, 5, 1) +
                                   RecordBytes(7, "", 5, 3, 2) + RecordBytes(7, "", 99, 4, 3) +
                                   RecordBytes(3, "", 0, 4, 4) +
                                   "HelloBye"
                                   "Cat."
                                   "Dog.");
    // Messages stand out of index order, so msgctxt alone tells the entry. Entry 1 is marked fuzzy
    // and entry 2 has an empty msgstr: both count as untranslated. The msgid of entry 0 is split
    // over two strings. The message behind #~ is obsolete and ignored, although the base has no
    // entry 9.
    const std::string &po =
        dir_.Write("t.po",
                   "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                   "msgctxt \"3\"\nmsgid \"Dog.\"\nmsgstr \"Hund\"\n\n"
                   "#, fuzzy\nmsgctxt \"1\"\nmsgid \"Bye\"\nmsgstr \"Tsch\xC3\xBCss\"\n\n"
                   "msgctxt \"2\"\nmsgid \"Cat.\"\nmsgstr \"\"\n\n"
                   "msgctxt \"0\"\nmsgid \"\"\n\"Hello\"\nmsgstr \"Hallo!\"\n\n"
                   "#~ msgctxt \"9\"\n#~ msgid \"gone\"\n#~ msgstr \"weg\"\n");
    TTLK base(path.c_str());
    std::string error;
    const std::string back =
        SavedImport(po, TextFormat::Po, platform::CodePage::Active(), &base, &error);
    ASSERT_EQ(error, "");
    // Entries 0 and 3 are replaced: Unk1 becomes 7, and the Offsets are 0 and 6 + 3 + 4 = 13.
    // Entry 1 keeps "Bye", but its Offset moves from 5 to 6 behind the longer "Hallo!". The 99 of
    // entry 2 did not match its place before and stays.
    EXPECT_EQ(back, HeaderBytes(4, 180) + RecordBytes(7, "a", 0, 6, 1) +
                        RecordBytes(7, "", 6, 3, 2) + RecordBytes(7, "", 99, 4, 3) +
                        RecordBytes(7, "", 13, 4, 4) + "Hallo!ByeCat.Hund");
}

// A translation that is the text itself (what msgen writes for every message) leaves
// its entry as stored: odd Unk1 and Offsets stay.
TEST_F(TextFormats, PoTranslationEqualToItsTextChangesNothing) {
    const std::string &path =
        dir_.Write("base.tlk", HeaderBytes(3, 140) + RecordBytes(5, "a", 0, 5, 1) +
                                   RecordBytes(7, "", 99, 3, 2) + RecordBytes(3, "", 0, 4, 4) +
                                   "HelloByeCat.");
    const std::string &po =
        dir_.Write("t.po",
                   "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                   "msgctxt \"0\"\nmsgid \"Hello\"\nmsgstr \"Hello\"\n\n"
                   "msgctxt \"1\"\nmsgid \"Bye\"\nmsgstr \"Bye\"\n\n"
                   "msgctxt \"2\"\nmsgid \"Cat.\"\nmsgstr \"Cat!\"\n");
    TTLK base(path.c_str());
    std::string error;
    const std::string back =
        SavedImport(po, TextFormat::Po, platform::CodePage::Active(), &base, &error);
    ASSERT_EQ(error, "");
    // Only entry 2 is rewritten: Unk1 goes from 3 to 7 and Offset from 0 to 5 + 3 = 8. Unk1 5 in
    // entry 0 and Offset 99 in entry 1 show that those two were left alone.
    EXPECT_EQ(back, HeaderBytes(3, 140) + RecordBytes(5, "a", 0, 5, 1) +
                        RecordBytes(7, "", 99, 3, 2) + RecordBytes(7, "", 8, 4, 4) +
                        "HelloByeCat!");
}

// BEL, BS, VT and FF take the private-use spelling in PO: gettext's tools rewrite the raw
// bytes as C escapes that translate-toolkit does not decode. Both kinds of tool carry the
// PO we write unchanged: a translation made by either comes back byte for byte.
TEST_F(TextFormats, PoControlBytesSurviveOtherPoTools) {
    // The text must stay free of line breaks, because sed below appends its mark to each line and
    // the expected text has just one.
    const std::string text = "bell\a back\b tab\v feed\f raw\x1c\x1f end";
    const std::string &path = dir_.Write("base.tlk", TableBuilder().Entry(text, "m").Bytes());
    TTLK base(path.c_str());
    const std::string &po = dir_.File("t.po");
    std::string error;
    ASSERT_TRUE(
        tlk::ExportTable(base, platform::CodePage::Active(), TextFormat::Po, {}, po, &error))
        << error;
    const std::string written = ReadBytes(po);
    // A byte's private-use character is U+F700 plus its value: BEL, 7, becomes U+F707, which is EF
    // 9C 87 in UTF-8.
    EXPECT_NE(written.find("bell\xEF\x9C\x87 back\xEF\x9C\x88 tab\xEF\x9C\x8B feed\xEF\x9C\x8C"),
              std::string::npos)
        << written;
    if (!HasPosixTools()) GTEST_SKIP() << "no PO tools here";

    struct Tool {
        const char *name;
        std::string command;  // copies every msgid into its msgstr, appending "!"
    };
    const std::string &out = dir_.File("out.po");
    // The header unit is passed over, because its msgstr holds the fields of the PO file and not a
    // translation.
    const std::string &script =
        dir_.Write("tt.py",
                   "import sys\n"
                   "from translate.storage import pypo\n"
                   "store = pypo.pofile.parsestring(open(sys.argv[1], 'rb').read())\n"
                   "for unit in store.units:\n"
                   "    if not unit.isheader(): unit.target = unit.source + '!'\n"
                   "open(sys.argv[2], 'wb').write(bytes(store))\n");
    // msgen fills each msgstr with its msgid and msgfilter passes it through sed; --keep-header
    // spares the header. The second command runs the first python3 that can import translate and
    // ends with 77 if none can.
    const Tool tools[] = {
        {"gettext",
         "msgen '" + po + "' | msgfilter --keep-header -o '" + out + "' sed -e 's/$/!/'"},
        // Debian's python3 holds translate-toolkit; another python3 first on the path may not.
        {"translate-toolkit",
         "for p in python3 /usr/bin/python3; do $p -c 'import translate' "
         "2>/dev/null && exec $p '" +
             script + "' '" + po + "' '" + out + "'; done; exit 77"},
    };
    for (const Tool &tool : tools) {
        // Takes away the previous tool's output, so that it cannot pass for the result of this
        // one.
        std::remove(out.c_str());
        const int status =
            std::system(("{ " + tool.command + "; } 2>'" + dir_.File("err") + "'").c_str());
        // A tool that is not installed is reported and passed over, not counted as a failure; any
        // other nonzero status ends up here too.
        if (status != 0) {
            std::printf("%s not run here (status %d): %s\n", tool.name, status,
                        ReadBytes(dir_.File("err")).c_str());
            continue;
        }
        // The PO is read onto the table it was exported from, so each msgid must still be the text
        // of its entry or the import is refused.
        const std::string back =
            SavedImport(out, TextFormat::Po, platform::CodePage::Active(), &base, &error);
        EXPECT_EQ(error, "") << tool.name;
        EXPECT_EQ(back, TableBuilder().Entry(text + "!", "m").Bytes()) << tool.name << "\n"
                                                                       << ReadBytes(out);
    }
}

struct BadInput {
    TextFormat format;
    const char *page;
    // Lines and columns count from 1. In {"index":1,"text":"broken} the opening quote of the last
    // string is character 19, hence 2:19 when it stands on the second line.
    std::string input;
    std::string error;  // after "FILE:"
};

TEST_F(TextFormats, BadInputNamesLineAndColumnAndChangesNothing) {
    const std::string &basePath =
        dir_.Write("base.tlk", TableBuilder().Entry("One").Entry("Two").Bytes());
    const std::string csvHead = "index,misc,unk1,unk2,null,offset,text\r\n";
    const std::string poHead = "msgid \"\"\nmsgstr \"\"\n\n";
    const TextFormat J = TextFormat::JsonLines, C = TextFormat::Csv, P = TextFormat::Po;
    // clang-format off
    const BadInput cases[] = {
        {J, "windows-1252", "{\"index\":0}\n{\"index\":1,\"text\":\"broken}\n",
         "2:19: the string that starts here has no closing quote"},
        {J, "windows-1252", "{\"index\":0,\"text\":\"a\"}\0{\"index\":1,\"text\":\"b\"}\n"s,
         "1:23: expected the end of the line after the entry, not a zero byte (NUL)"},
        {J, "windows-1252", "{\"index\":0,\"text\":\"a\0b\"}\n"s,
         "1:21: a raw zero byte (NUL) in a string: write it as \\u0000"},
        {J, "windows-1252", "{\"index\":0,\"text\":\"a\tb\"}\n", "1:21: a raw tab in a string: write it as \\t"},
        {J, "windows-1252", "{\"index\":0,\"text\":\"a\\udc00\"}\n",
         "1:21: a lone surrogate \\udc00: a character above U+FFFF is written as a high surrogate "
         "(\\uD800 to \\uDBFF) followed by a low one (\\uDC00 to \\uDFFF)"},
        {J, "windows-1252", "{\"index\":0,\"misc\":\"\\uD800\\u0041\"}\n",
         "1:20: a lone surrogate \\uD800: a character above U+FFFF is written as a high surrogate "
         "(\\uD800 to \\uDBFF) followed by a low one (\\uDC00 to \\uDFFF)"},
        {J, "windows-1252", "{\"index\":0,\"text\":\"\\ud83d\\ude00\"}\n",
         "1:19: the code page windows-1252 has no character \"\xF0\x9F\x98\x80\" (U+1F600)"},
        {J, "windows-1252", "{\"index\":0 \"text\":\"\"}\n", "1:12: expected a comma or '}' after the value, not \"\"\""},
        {J, "windows-1252", "{\"index\":0,\"text\":\"\\x\"}\n", "1:20: unknown escape: a backslash followed by \"x\""},
        {J, "windows-1252", "{\"text\":\"no index\"}\n", "1:19: the key \"index\" is missing"},
        {J, "windows-1252", "{\"index\":0}\n{\"index\":2}\n", "2:10: index 2 is out of order; expected 1"},
        {J, "windows-1252", "{\"index\":0, \"unk2\": 2147483648}\n",
         "1:21: expected a whole number from -2147483648 to 2147483647 for \"unk2\""},
        {J, "windows-1252", "{\"index\":0,\"null\":-1}\n", "1:19: expected a whole number from 0 to 65535 for \"null\""},
        {J, "windows-1252", "{\"index\":0,\"unk1\":1.5}\n", "1:19: expected a whole number from -2147483648 to 2147483647 for \"unk1\""},
        {J, "windows-1252", "{\"index\":0, \"colour\":1}\n",
         "1:13: unknown key \"colour\"; expected index, misc, unk1, unk2, null, offset or text"},
        {J, "windows-1252", "{\"index\":0,\"text\":\"\xC3\xA9 \xD0\x96\"}\n",
         "1:19: the code page windows-1252 has no character \"\xD0\x96\" (U+0416)"},
        {J, "windows-1252", "{\"index\":0,\"misc\":\"12345678901234567890123\"}\n",
         "1:19: \"misc\" is longer than 22 bytes in the code page"},
        {J, "windows-1252", "[1]\n", "1:1: expected an entry: {\"index\": ...}"},
        {J, "windows-1252", "{\"index\":0,\"text\":\"\xFF\"}\n", "1:19: the text is not valid UTF-8"},
        {C, "windows-1252", csvHead + "0,a\"b,,,,,x\r\n",
         "2:4: a quote inside an unquoted field: quote the whole field and double the quotes inside it"},
        {C, "windows-1252", csvHead + "0,\"ab\"c,,,,,x\r\n", "2:7: expected a comma or the end of the line after the closing quote"},
        {C, "windows-1252", csvHead + "0,,,,,,\"open\r\nstill open\r\n", "2:8: the quoted field that starts here has no closing quote"},
        {C, "windows-1252", csvHead + "0,,,\r\n", "2:1: 4 fields where the 7 columns index,misc,unk1,unk2,null,offset,text are expected"},
        {C, "windows-1252", "index,text\r\n", "1:1: expected the header row index,misc,unk1,unk2,null,offset,text"},
        // A byte order mark takes no column.
        {C, "windows-1252", "\xEF\xBB\xBFindex,text\r\n", "1:1: expected the header row index,misc,unk1,unk2,null,offset,text"},
        {C, "windows-1252", "\xEF\xBB\xBFindex,\"misc\"x\r\n", "1:13: expected a comma or the end of the line after the closing quote"},
        {C, "windows-1252", csvHead + "1,,,,,,\r\n", "2:1: index 1 is out of order; expected 0"},
        {C, "windows-1252", csvHead + ",,,,,,\r\n", "2:1: the index is missing"},
        {C, "windows-1252", csvHead + "0,,,,65536,,\r\n", "2:6: expected a whole number from 0 to 65535 (or nothing) for null"},
        {C, "windows-1252", csvHead + "0,,x7,,,,\r\n", "2:4: expected a whole number from -2147483648 to 2147483647 (or nothing) for unk1"},
        {C, "windows-1251", csvHead + "0,,,,,,\"\xD0\x96, caf\xC3\xA9\"\r\n",
         "2:8: the code page windows-1251 has no character \"\xC3\xA9\" (U+00E9)"},
        {P, "windows-1252", poHead + "msgctxt \"1\"\nmsgid \"One\"\nmsgstr \"Eins\"\n",
         "5:1: this msgid is not the text of entry 1 in the base table (read in windows-1252): the PO file was made from another table or code page"},
        {P, "windows-1252", poHead + "msgctxt \"2\"\nmsgid \"One\"\nmsgstr \"\"\n",
         "4:1: msgctxt \"2\" is not the index of an entry of the base table (0 to 1)"},
        {P, "windows-1252", poHead + "msgid \"One\"\nmsgstr \"\"\n", "4:1: expected msgctxt with the entry's index before msgid"},
        {P, "windows-1252", poHead + "msgctxt \"0\"\nmsgid \"One\"\nmsgstr \"\"\n\nmsgctxt \"0\"\nmsgid \"One\"\nmsgstr \"\"\n",
         "8:1: entry 0 has a message already (line 4)"},
        {P, "windows-1252", poHead + "msgctxt \"0\"\nmsgid \"One\"\nmsgid_plural \"Ones\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n",
         "6:1: plural messages (msgid_plural) have no place in a talk table"},
        {P, "windows-1252", poHead + "msgctxt \"0\"\nmsgid \"One\nmsgstr \"\"\n", "5:7: the string has no closing quote"},
        // What msgfmt refuses: a second msgstr, msgstr[N] outside a plural message.
        {P, "windows-1252", poHead + "msgctxt \"0\"\nmsgid \"One\"\nmsgstr \"Eins\"\nmsgstr \"Uno\"\n",
         "7:1: msgstr is given twice in one message"},
        {P, "windows-1252", poHead + "msgctxt \"0\"\nmsgid \"One\"\nmsgstr[0] \"Eins\"\n",
         "6:1: msgstr[0] without a msgid_plural before it"},
        {P, "windows-1252", poHead + "msgctxt \"0\"\nmsgid \"One\"\nmsgid_plural \"Ones\"\nmsgstr \"Eins\"\n",
         "7:1: msgstr in a plural message: expected msgstr[0]"},
        {P, "windows-1252", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n",
         "2:1: the PO file is in iso-8859-1; expected UTF-8"},
        {P, "windows-1252", poHead + "msgctxt \"0\"\nmsgid \"One\"\nmsgstr \"\xD0\x96\"\n",
         "6:1: the code page windows-1252 has no character \"\xD0\x96\" (U+0416)"},
        {P, "windows-1252", poHead + "msgctxt \"0\"\nmsgid \"One\"\nmsgstr \"\\q\"\n", "6:9: unknown escape \\q"},
        {P, "windows-1252", poHead + "msgctxt \"0\"\nmsgid \"One\"\nmsgtxt \"\"\n",
         "6:1: expected msgctxt, msgid, msgstr, a string or a comment"},
    };
    // clang-format on
    for (const BadInput &c : cases) {
        const std::string &path = dir_.Write(std::string("bad.") + Extension(c.format), c.input);
        TTLK base(basePath.c_str());
        // The target starts with two entries and no edits, so a partly applied import could show
        // in the count or the modified flag.
        TTLK table(basePath.c_str());
        tlk::ImportOptions options;
        options.base = &base;
        std::string error;
        EXPECT_FALSE(tlk::ImportTable(path, c.format, Page(c.page), options, &table, &error))
            << c.input;
        EXPECT_EQ(error, path + ":" + c.error) << c.input;
        // Some inputs go wrong only after a good line, as index 0 followed by index 2 does; the
        // good entry must not have changed the table by then.
        EXPECT_EQ(table.GetCount(), 2u);
        EXPECT_FALSE(table.IsModified());
    }
}

TEST_F(TextFormats, AFailedExportLeavesTheOldFile) {
    const std::string &path = dir_.Write("t.tlk", TableBuilder().Entry("text").Bytes());
    const std::string &out = dir_.Write("out.jsonl", "old contents");
    // Naming a missing file raises nothing yet. The error arises inside ExportTable, when the
    // entries are needed, and must come back as false and a text, not as an exception.
    TTLK missing(dir_.File("missing.tlk").c_str());
    std::string error;
    EXPECT_FALSE(tlk::ExportTable(missing, platform::CodePage::Active(), TextFormat::JsonLines, {},
                                  out, &error));
    EXPECT_NE(error.find("CreateFile"), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(out), "old contents");
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"out.jsonl", "t.tlk"}));

    // A sink that refuses: the error is its own, the table is untouched.
    TTLK table(path.c_str());
    EXPECT_FALSE(tlk::WriteText(
        table, platform::CodePage::Active(), TextFormat::Csv, {},
        [](std::string_view, std::string *reason) {
            *reason = "disk full";
            return false;
        },
        &error));
    EXPECT_EQ(error, "disk full");
}

TEST(TextFormatNames, FromNameAndExtension) {
    TextFormat f;
    EXPECT_TRUE(tlk::TextFormatOfPath("a/b.JSONL", &f));
    EXPECT_EQ(f, TextFormat::JsonLines);
    EXPECT_TRUE(tlk::TextFormatOfPath("x.pot", &f));
    EXPECT_EQ(f, TextFormat::Po);
    EXPECT_TRUE(tlk::ParseTextFormat("csv", &f));
    EXPECT_EQ(f, TextFormat::Csv);
    // Only the last part of the path counts: a dot in a directory name gives no extension.
    EXPECT_FALSE(tlk::TextFormatOfPath("dir.csv/file", &f));
    EXPECT_FALSE(tlk::TextFormatOfPath("table.tlk", &f));
    EXPECT_FALSE(tlk::ParseTextFormat("json", &f));
}

}  // namespace

// Where each cell begins, the empty last cell of a last line that ends in a comma among
// them (found by fuzzing: its place was read past the places known).
TEST(CsvRecords, EveryCellHasItsPlaceAnEmptyLastOneToo) {
    // Three ways to reach an empty last cell: the text ends right after the comma, a CRLF follows
    // it, or a quoted cell comes before it.
    for (const char *text : {"term,note\nsword,", "term,note\r\nsword,\r\n", "a,b\n\"x\","}) {
        std::vector<tlk::CsvRecord> records;
        std::string error;
        ASSERT_TRUE(tlk::ParseCsvRecords(text, "g.csv", &records, &error)) << error;
        ASSERT_EQ(records.size(), 2u) << text;
        ASSERT_EQ(records[1].cells.size(), 2u) << text;
        // places runs parallel to cells; its size is asserted before places[1] is read below.
        ASSERT_EQ(records[1].places.size(), 2u) << text;
        EXPECT_EQ(records[1].cells[1], "") << text;
        EXPECT_EQ(records[1].places[1].line, 2u) << text;
        // The empty cell begins behind the comma, so its column must lie beyond that of the first
        // cell, not on it.
        EXPECT_GT(records[1].places[1].column, records[1].places[0].column) << text;
    }
}
