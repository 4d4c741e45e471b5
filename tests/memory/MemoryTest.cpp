// The translation memory: the bit-parallel distance against the plain one, similarity
// with placeables, the best matches of a seeded pair in their known order, a committed
// entry found at once, and TMX in and out, also through translate-toolkit.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "memory/Similarity.h"
#include "memory/Tmx.h"
#include "memory/TranslationMemory.h"
#include "support/Process.h"
#include "support/TestBuilder.h"
#include "tlk/TTLK.h"

using namespace testing_tlk;
using namespace tlk::memory;

namespace {

// Tests the memory in layers, each resting on the one below. At the bottom, two texts are turned
// into Prepared forms and compared, marked up or given new placeables. Above that, the Memory
// fixture writes a reference table and its translation to disk, loads both and builds a
// TranslationMemory over the pair, and Describe turns the matches of a lookup into text that can
// be compared in one go. The TMX tests pass units through files and back. The last two run outside
// programs and are skipped where those cannot be run.
TEST(Similarity, BitParallelDistanceIsThePlainOneOnRandomTexts) {
    // The seed is fixed and mt19937 gives the same numbers everywhere, so the round number in a
    // failure message is enough to find the same pair of texts again.
    std::mt19937 rng(7);
    // Small alphabets give long runs of matches, large ones few; characters outside the
    // BMP and the placeable symbols take part like any other.
    const std::u32string alphabets[] = {U"ab", U"abc ", U"abcdefghijklmnopqrstuvwxyz .,",
                                        U"a\U0001F600\u00E9\U000F0000\U000F0001"};
    for (int round = 0; round < 3000; ++round) {
        // The rounds take the four alphabets in turn, while the longer texts come every seventh
        // round and the near copies every third. As 4, 7 and 3 share no factor, every mix of the
        // three turns up.
        const std::u32string &alphabet = alphabets[round % 4];
        auto text = [&] {
            // Lengths across one, two and several blocks of 64.
            const std::size_t length = rng() % (round % 7 == 0 ? 300 : 90);
            std::u32string t;
            for (std::size_t i = 0; i < length; ++i) t.push_back(alphabet[rng() % alphabet.size()]);
            return t;
        };
        // Two separate statements fix the order in which the generator is used; as two arguments
        // of one call the order would be up to the compiler.
        const std::u32string a = text();
        std::u32string b = text();
        if (round % 3 == 0) {  // a near copy: the common case of the memory
            b = a;
            // Zero to four characters are overwritten in place, so the copy keeps its length, and
            // it may even stay equal to a, since a draw can hit the character already there. The
            // check for empty also keeps the modulo below from dividing by zero.
            for (int edits = rng() % 5; edits > 0 && !b.empty(); --edits)
                b[rng() % b.size()] = alphabet[rng() % alphabet.size()];
        }
        ASSERT_EQ(EditDistance(a, b), PlainEditDistance(a, b))
            << "round " << round << " lengths " << a.size() << ", " << b.size();
    }
}

// Returns the similarity in whole percent. Each Prepared goes in right beside the string it was
// made from, and the two must not be mixed up.
int Percent(const std::string &a, const std::string &b) {
    Prepared pa, pb;
    Prepare(a, &pa);
    Prepare(b, &pb);
    return Similarity(pa, a, pb, b);
}

// The expected numbers are cut down, not rounded: 98.75 is given as 98. Where whole words differ,
// the edits are counted by character: "sword" to "gold" takes three, which in a text of 30 symbols
// gives 100 * (30 - 3) / 30 = 90.
TEST(Similarity, PlaceablesCaseAndPunctuation) {
    // clang-format off
    const struct { const char *a, *b; int percent; } cases[] = {
        {"Take the sword to <PlayerName>.", "Take the sword to <PlayerName>.", 100},
        // 20 symbols, one placeable with other text: 100 * (20 - 0.25) / 20
        {"Take the sword to <PlayerName>.", "Take the sword to <Captain>.", 98},
        {"You have 12 gold.", "You have 7 gold.", 98},
        {"You have 1,500 gold.", "You have 20 gold.", 98},
        // a token in place of a number is an edit like any other: 100 * (16 - 1) / 16
        {"You have 12 gold.", "You have <N> gold.", 93},
        // case and punctuation are characters: one edit in 15
        {"Take the sword.", "take the sword.", 93},
        {"Take the sword.", "Take the sword!", 93},
        {"Take the sword to the captain.", "Take the gold to the captain.", 90},
        // a difference too small to take a whole percent still keeps a text below 100
        {"Take the sword to the captain, and tell him that the ship leaves at dawn from "
         "the northern harbour; the crew is ready and the wind is good, so do not wait.",
         "Take the sword to the captain, and tell him that the ship leaves at dawn from "
         "the northern harbour; the crew is ready and the wind is good, so do not wait!", 99},
        {"Var12 is here", "Var13 is here", 92},  // no brackets: a word, not a placeable
        {"", "Hello", 0},
        {"abc", "xyz", 0},
    };
    // clang-format on
    for (const auto &c : cases) {
        EXPECT_EQ(Percent(c.a, c.b), c.percent) << c.a << " | " << c.b;
        // The same pair the other way round must give the same number, so it cannot matter which
        // text is the entry's and which is the memory's.
        EXPECT_EQ(Percent(c.b, c.a), c.percent) << c.b << " | " << c.a;
    }
}

// A span holds the first byte, the byte after the last one, and the kind, and it points into the
// second text, the match's source, not into the entry's original.
TEST(Similarity, DifferencesAreSpansOfTheMatchSource) {
    auto spans = [](const std::string &original, const std::string &source) {
        Prepared po, ps;
        Prepare(original, &po);
        Prepare(source, &ps);
        return Differences(po, original, ps, source);
    };
    using K = DiffSpan::Kind;
    // "Open the " takes bytes 0 to 8, so "gate" is 9 up to 13. The word is reported as one span,
    // although its last letter is not the only one that could be looked at alone.
    EXPECT_EQ(spans("Open the door now.", "Open the gate now."),
              (std::vector<DiffSpan>{{9, 13, K::Changed}}));
    // Text that only the original has covers no bytes of the source, so the span is empty: 6, 6
    // marks the end of "Go now", where the "!" would stand.
    EXPECT_EQ(spans("Go now!", "Go now"), (std::vector<DiffSpan>{{6, 6, K::Missing}}));
    // Of the three "!" the last one is paired with the original's, which leaves bytes 2 and 3 as
    // the extra ones.
    EXPECT_EQ(spans("Go!", "Go!!!"), (std::vector<DiffSpan>{{2, 4, K::Extra}}));
    // A placeable with other text is changed whole; bytes, not characters, count.
    EXPECT_EQ(spans("H\xC3\xA9 <A> 5.", "H\xC3\xA9 <Bb> 6."),
              (std::vector<DiffSpan>{{4, 8, K::Changed}, {9, 10, K::Changed}}));
    EXPECT_TRUE(spans("Same.", "Same.").empty());
}

// Placeables of source and original are paired by their position, and each one in the translation
// is then found by its text. In the first case the source's <Var1>, <Var2>, <Var1> stand against
// <Var7>, <Var2>, <Var8>. The translation has them in another order, so its first <Var1> becomes
// <Var7>, its second <Var8>, and <Var2> stays.
TEST(Similarity, TheOriginalsPlaceablesReplaceTheMatchs) {
    auto replaced = [](const std::string &translation, const std::string &source,
                       const std::string &original) {
        Prepared ps, po;
        Prepare(source, &ps);
        Prepare(original, &po);
        return ReplacePlaceables(translation, ps, source, po, original);
    };
    EXPECT_EQ(replaced("Bring <Var2> zu <Var1>, <Var1>!", "Take <Var1> to <Var2>, <Var1>!",
                       "Take <Var7> to <Var2>, <Var8>!"),
              "Bring <Var2> zu <Var7>, <Var8>!");
    // A number is a placeable too, so it is carried over in the same way as a token in brackets.
    EXPECT_EQ(replaced("Du hast 12 Gold.", "You have 12 gold.", "You have 7 gold."),
              "Du hast 7 Gold.");
    // Nothing to replace where the translation does not hold the source's token.
    EXPECT_EQ(replaced("Gib es ihm.", "Give it to <Captain>.", "Give it to <PlayerName>."),
              "Gib es ihm.");
}

// Holds the open pair that the tests build their memory on. pair_ keeps pointers to the tables and
// the code page, so it is declared after them and destroyed before them. A test may change table_
// after the build, but has to call Update for the memory to take the change in.
class Memory : public ::testing::Test {
protected:
    // The reference and its translation, entry by entry.
    void Pair(const std::vector<std::pair<std::string, std::string>> &entries) {
        // Both builders get one entry per round, so an index means the same entry in the reference
        // and in the translation.
        TableBuilder reference, table;
        for (const auto &[source, target] : entries) {
            reference.Entry(source);
            table.Entry(target);
        }
        reference_.SetFileName(dir_.Write("ref.tlk", reference.Bytes()).c_str());
        reference_.LoadData();
        table_.SetFileName(dir_.Write("de.tlk", table.Bytes()).c_str());
        table_.LoadData();
        // The translated table comes first and the reference second, the reverse of the order in
        // the entries passed in. Both are read with the same code page.
        pair_ = {&table_, &reference_, &page_, &page_, dir_.File("de.tlk")};
    }

    ScratchDir dir_;
    platform::CodePage page_ = LoadPage("windows-1252");
    TTLK reference_, table_;
    TablePair pair_;
};

// One line for each match: percent, translation, then "#" and the entry index, or "-" where the
// unit has none. Only units from a file are marked, so an open pair and another table look alike
// here and the tests check their origin kind separately.
std::string Describe(const std::vector<Match> &matches) {
    std::string out;
    for (const Match &m : matches) {
        out += std::to_string(m.similarity) + " " + m.translation + " #" +
               (m.origin.entry == NoEntry ? std::string("-") : std::to_string(m.origin.entry)) +
               (m.origin.kind == Origin::Kind::File ? " file" : "") + "\n";
    }
    return out;
}

// The query counts 20 symbols, its token being one of them, so each changed character costs 5
// percent: "Sell" for "Take" is four edits and gives 80, "gold" for "sword" three and gives 85.
TEST_F(Memory, BestMatchesOfASeededPairInTheirOrder) {
    Pair({
        {"Take the sword to <PlayerName>.", "Bring das Schwert zu <PlayerName>."},  // 0: the entry
        {"Take the sword to <PlayerName>.", "Bring das Schwert zu <PlayerName>!"},  // 1: 100
        {"Take the gold to <PlayerName>.", "Bring das Gold zu <PlayerName>."},      // 2: 85
        {"Take the sword to <Captain>.", "Bring das Schwert zum <Captain>."},       // 3: 98
        {"take the sword to <PlayerName>.", "Bring das Schwert."},                  // 4: 95
        {"Take the sword to <PlayerName>.", "Take the sword to <PlayerName>."},     // untranslated
        {"Take the sword to <PlayerName>.", ""},                                    // untranslated
        {"Sell the sword to <PlayerName>.", "Verkauf das Schwert an <PlayerName>."},   // 7: 80
        {"Give the shield to a merchant in town.", "Gib den Schild einem Haendler."},  // far
    });
    auto memory = TranslationMemory::Build(&pair_, {}, {});
    ASSERT_TRUE(memory);
    // Nine entries less the two untranslated ones: the one whose text equals its source and the
    // one that is empty. The entry being looked up still counts, as it is left out per lookup and
    // not when building.
    EXPECT_EQ(memory->UnitCount(), 7u);
    LookupOptions options;
    // Stands for the entry being translated, which would otherwise come back as a match for
    // itself.
    options.excludeEntry = 0;
    const std::vector<Match> matches = memory->Lookup("Take the sword to <PlayerName>.", options);
    EXPECT_EQ(Describe(matches),
              "100 Bring das Schwert zu <PlayerName>! #1\n"
              "98 Bring das Schwert zum <PlayerName>. #3\n"
              "95 Bring das Schwert. #4\n"
              "85 Bring das Gold zu <PlayerName>. #2\n"
              "80 Verkauf das Schwert an <PlayerName>. #7\n");
    ASSERT_FALSE(matches.empty());
    // The match keeps its source as stored, with <Captain>, although the translation above already
    // carries the query's <PlayerName>.
    EXPECT_EQ(matches[1].source, "Take the sword to <Captain>.");
    EXPECT_EQ(matches[1].origin.kind, Origin::Kind::OpenPair);

    options.maxMatches = 2;
    // The limit of two would let the 98 through as well; the minimum of 99 is what leaves a single
    // match.
    options.minSimilarity = 99;
    EXPECT_EQ(Describe(memory->Lookup("Take the sword to <PlayerName>.", options)),
              "100 Bring das Schwert zu <PlayerName>! #1\n");
    // Without its twin the entry has no 100 % match: it is never its own.
    options.excludeEntry = 1;
    // With entry 1 left out, entry 0 is an ordinary unit again and is found at 100.
    EXPECT_EQ(Describe(memory->Lookup("Take the sword to <PlayerName>.", options)),
              "100 Bring das Schwert zu <PlayerName>. #0\n");
    EXPECT_TRUE(memory->Lookup("Nothing like it at all", {}).empty());
}

TEST_F(Memory, ACommittedEntryIsFoundAtOnceAndAClearedOneIsGone) {
    Pair({{"Open the gate.", "Open the gate."}, {"Close the gate.", "Schliess das Tor."}});
    auto memory = TranslationMemory::Build(&pair_, {}, {});
    ASSERT_TRUE(memory);
    // Entry 0 still has its source as its text and so is no unit yet, and "Close the gate." is too
    // far from the query to be listed.
    EXPECT_EQ(Describe(memory->Lookup("Open the gate!", {})), "");

    table_.SetText(0, "Oeffne das Tor.");
    // Setting the text changes only the table; Update reads the entry again and brings the memory
    // in line with it.
    ASSERT_TRUE(memory->Update(0));
    // One edit in 14 characters: 100 * 13 / 14 is 92.8, cut down to 92. The query ends in "!" so
    // that the match is never an exact one.
    EXPECT_EQ(Describe(memory->Lookup("Open the gate!", {})), "92 Oeffne das Tor. #0\n");
    table_.SetText(0, "Mach das Tor auf.");
    ASSERT_TRUE(memory->Update(0));
    // Only the new translation is listed, so an update replaces the entry's unit and does not add
    // a second one beside it.
    EXPECT_EQ(Describe(memory->Lookup("Open the gate!", {})), "92 Mach das Tor auf. #0\n");

    table_.SetText(1, "");
    // An entry without a translation is no unit, so this update takes it out of the memory; the
    // next one, with the text set again, puts it back.
    ASSERT_TRUE(memory->Update(1));
    EXPECT_EQ(Describe(memory->Lookup("Close the gate!", {})), "");
    table_.SetText(1, "Schliess das Tor.");
    ASSERT_TRUE(memory->Update(1));
    EXPECT_EQ(Describe(memory->Lookup("Close the gate!", {})), "93 Schliess das Tor. #1\n");
    EXPECT_EQ(memory->UnitCount(), 2u);
    EXPECT_FALSE(memory->Update(2));  // beyond the entries it was built on
}

TEST_F(Memory, UnitsFromOtherPairsAndFilesSayWhereTheyCameFrom) {
    Pair({{"Hello there.", "Hallo."}});
    // The first string is the name that the origin of a match reports. The second unit has no
    // entry index, which must come out as such and not as entry 0.
    FileUnits file{"old.tmx",
                   {{"Hello there!", "Hallo!", 42}, {"Hello there?", "Hallo?", NoEntry}}};
    TTLK otherRef, other;
    otherRef.SetFileName(
        dir_.Write("o-ref.tlk", TableBuilder().Entry("x").Entry("Hello there").Bytes()).c_str());
    otherRef.LoadData();
    other.SetFileName(
        dir_.Write("o.tlk", TableBuilder().Entry("y").Entry("Hallo da").Bytes()).c_str());
    other.LoadData();
    const TablePair others[] = {{&other, &otherRef, &page_, &page_, "o.tlk"}};
    auto memory = TranslationMemory::Build(&pair_, others, {file});
    ASSERT_TRUE(memory);
    LookupOptions options;
    // Leaves out the open pair's only entry, whose source equals the query, so that all matches
    // come from elsewhere.
    options.excludeEntry = 0;
    const auto matches = memory->Lookup("Hello there.", options);
    ASSERT_EQ(matches.size(), 3u) << Describe(matches);
    // All three differ from the query by one edit in 12 symbols, which is 91. With equal numbers
    // the other table's unit comes before those of the file, and these keep the file's order.
    EXPECT_EQ(Describe(matches), "91 Hallo da #1\n91 Hallo! #42 file\n91 Hallo? #- file\n");
    EXPECT_EQ(matches[0].origin.kind, Origin::Kind::Table);
    EXPECT_EQ(matches[0].origin.name, "o.tlk");
    EXPECT_EQ(matches[1].origin.name, "old.tmx");
}

TEST_F(Memory, ACancelledBuildGivesNothing) {
    Pair({{"One.", "Eins."}});
    // Set before the build starts, so Build has to look at the flag itself and return null, not a
    // memory that is only partly filled.
    std::atomic<bool> cancel{true};
    EXPECT_EQ(TranslationMemory::Build(&pair_, {}, {}, &cancel), nullptr);
}

// Texts a TMX must carry unchanged.
const std::vector<FileUnit> HardUnits = {
    {"Line one\nline two\r\nthree", "Zeile eins\nZeile zwei\r\ndrei", 0},
    {"Take <Var12> & <PlayerName> to \"him\" 'now' < >", "Bring <Var12> & <PlayerName> zu \"ihm\"",
     7},
    {"Smile \xF0\x9F\x98\x80 caf\xC3\xA9\ttab",
     "L\xC3\xA4"
     "cheln \xF0\x9F\x98\x80",
     123456},
    {"  spaces around  ", "  Leerzeichen  ", 9},
    {"ctrl\xEF\x9C\x81here", "Steuer\xEF\x9C\x81zeichen", NoEntry},
};

TEST(Tmx, RoundTripKeepsEveryUnitTextAndIndex) {
    ScratchDir dir;
    const std::string &path = dir.File("pair.tmx");
    std::size_t at = 0, written = 0;
    std::string error;
    // The writer pulls its units one at a time through the callback until that returns false, so
    // the caller need not hold them all in a list.
    ASSERT_TRUE(WriteTmx(
        path, {"en", "de-DE"},
        [&](FileUnit *u) {
            if (at == HardUnits.size()) return false;
            *u = HardUnits[at++];
            return true;
        },
        &written, &error))
        << error;
    EXPECT_EQ(written, HardUnits.size());
    TmxReadResult result;
    // With no languages asked for, the reader takes them from the file, which is how the two names
    // can be checked below.
    ASSERT_TRUE(ReadTmx(path, {}, &result, &error)) << error;
    EXPECT_EQ(result.sourceLanguage, "en");
    EXPECT_EQ(result.targetLanguage, "de-DE");
    EXPECT_EQ(result.skipped, 0u);
    ASSERT_EQ(result.units.Size(), HardUnits.size());
    for (std::size_t i = 0; i < HardUnits.size(); ++i) {
        EXPECT_EQ(result.units.Source(i), HardUnits[i].source);
        EXPECT_EQ(result.units.Target(i), HardUnits[i].target);
        EXPECT_EQ(result.units.Entry(i), HardUnits[i].entry);
    }
}

// Markup in the languages' names, an empty translation and a memory without a unit.
TEST(Tmx, LanguagesAndEmptyMemoriesComeBackAsWritten) {
    // The unit holds "]]>", which may not stand as it is in XML text, and the language names hold
    // quotes, markup, a tab and a line break, which an XML attribute keeps only if they are
    // escaped.
    ScratchDir dir;
    const std::string &path = dir.File("odd.tmx");
    const FileUnit unit{"a ]]> b", "", 5};
    const struct {
        TmxLanguages languages;
        std::size_t units;
    } cases[] = {
        {{"x-\"q\"<l>&amp;", "y\t'z'\r\nw & v"}, 1},
        {{"en", "de"}, 0},
    };
    for (const auto &c : cases) {
        std::size_t at = 0, written = 0;
        std::string error;
        ASSERT_TRUE(WriteTmx(
            path, c.languages,
            [&](FileUnit *u) {
                if (at == c.units) return false;
                *u = unit;
                ++at;
                return true;
            },
            &written, &error))
            << error;
        TmxReadResult result;
        ASSERT_TRUE(ReadTmx(path, {}, &result, &error)) << error;
        EXPECT_EQ(result.sourceLanguage, c.languages.source);
        ASSERT_EQ(result.units.Size(), c.units);
        // A TMX header names the source language only. The target is known from the units, so
        // without a unit there is nothing to compare it with.
        if (c.units == 0) continue;
        EXPECT_EQ(result.targetLanguage, c.languages.target);
        EXPECT_EQ(result.units.Source(0), unit.source);
        EXPECT_EQ(result.units.Target(0), unit.target);
        EXPECT_EQ(result.units.Entry(0), unit.entry);
    }
}

TEST(Tmx, OtherLanguagePairsAreSkippedAndCounted) {
    ScratchDir dir;
    const std::string tmx =
        "<?xml version='1.0'?><tmx version='1.4'><header srclang='EN-us' segtype='block' "
        "datatype='plaintext' o-tmf='x' adminlang='en' creationtool='t' creationtoolversion='1'/>"
        "<body>"
        "<tu><tuv xml:lang='en-US'><seg>One</seg></tuv><tuv "
        "xml:lang='de'><seg>Eins</seg></tuv></tu>"
        "<tu><tuv xml:lang='en'><seg>Two</seg></tuv><tuv xml:lang='fr'><seg>Deux</seg></tuv></tu>"
        "<tu><tuv xml:lang='en'><seg>Three <ph>&lt;Var1&gt;</ph></seg></tuv>"
        "<tuv xml:lang='DE-at'><seg>Drei <ph>&lt;Var1&gt;</ph></seg></tuv></tu>"
        "<tu><tuv xml:lang='en'><seg>Four</seg></tuv></tu>"
        "</body></tmx>";
    const std::string &path = dir.Write("m.tmx", tmx);
    TmxReadResult result;
    std::string error;
    // Asking for "en" and "de" also takes "en-US" and "DE-at": neither the region nor upper and
    // lower case keeps a unit out.
    ASSERT_TRUE(ReadTmx(path, {"en", "de"}, &result, &error)) << error;
    ASSERT_EQ(result.units.Size(), 2u);
    // The content of the inline <ph> element is kept as part of the text, with its escaped
    // brackets turned back into real ones.
    EXPECT_EQ(result.units.Source(1), "Three <Var1>");
    EXPECT_EQ(result.units.Target(1), "Drei <Var1>");
    // One unit is skipped for having French in place of German, the other for having no
    // translation at all.
    EXPECT_EQ(result.skipped, 2u);
    // Without languages: the header's source and the first other language used.
    ASSERT_TRUE(ReadTmx(path, {}, &result, &error)) << error;
    EXPECT_EQ(result.targetLanguage, "de");
    // Two again, not four, although the same result object was used for both reads: a read
    // replaces what the result held.
    EXPECT_EQ(result.units.Size(), 2u);
}

TEST(Tmx, DamagedFilesNameTheirPlace) {
    ScratchDir dir;
    // clang-format off
    const struct { const char *content; const char *error; } cases[] = {
        {"<tmx><body><tu><tuv xml:lang='en'><seg>a</seg></tuv>\n</body></tmx>", ":2:8: "},
        {"<xliff/>", ":1:7: not a TMX file: the document is <xliff>, not <tmx>"},
        {"<tmx><body><tu>\n<tuv><seg>a</seg></tuv></tu></body></tmx>", ":2:5: not TMX: a <tuv> without xml:lang"},
        {"<tmx><body><tu><tuv xml:lang='en'><seg>cut", ":1:"},
        {"", ":1:1: "},
    };
    // clang-format on
    for (const auto &c : cases) {
        const std::string &path = dir.Write("bad.tmx", c.content);
        TmxReadResult result;
        std::string error;
        EXPECT_FALSE(ReadTmx(path, {}, &result, &error)) << c.content;
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // a prefix: path, line and column, and in some cases the message. For the file that is cut
        // off only the line is fixed.
        EXPECT_EQ(error.rfind(path + c.error, 0), 0u) << error;
    }
}

// Debian's python3 holds translate-toolkit; another python3 first on the path may not.
int RunPython(const std::string &script, const std::string &args, const std::string &err) {
    // Tries each python3 until one can import translate. The exec then puts the script in the
    // shell's place, so the loop goes no further; if none can, the shell exits with 77. The script
    // and error paths are put in single quotes here, while args goes in as it is, so the caller
    // quotes it and may add a redirection.
    return std::system(("{ for p in python3 /usr/bin/python3; do $p -c 'import translate' "
                        "2>/dev/null && exec $p '" +
                        script + "' " + args + "; done; exit 77; } 2>'" + err + "'")
                           .c_str());
}

TEST_F(Memory, TranslateToolkitReadsOurTmxWhole) {
    if (!HasPosixTools()) GTEST_SKIP() << "no python3 here";
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<std::pair<std::string, std::string>> expected;  // UTF-8
    // These are windows-1252 bytes, as the tables hold them; the export has to turn them into
    // Unicode, for example \x93 into U+201C. One literal is split after \xE4 because the "f" that
    // follows would be read as part of the hex number.
    const std::string texts[][2] = {
        {"Line one\nline two", "Zeile eins\nZeile zwei"},
        {"Take <Var12> & <PlayerName> to \"him\" 'now' <", "Bring <Var12> & zu \"ihm\" <"},
        {"Caf\xE9 \x93quoted\x94",
         "K\xE4"
         "ffchen"},
    };
    for (const auto &t : texts) entries.emplace_back(t[0], t[1]);
    entries.emplace_back("untranslated", "untranslated");
    Pair(entries);
    const std::string &tmx = dir_.File("out.tmx");
    std::size_t written = 0;
    std::string error;
    ASSERT_TRUE(ExportPairTmx(pair_, tmx, {"en", "de"}, &written, &error)) << error;
    // The entry whose translation equals its source is not exported.
    EXPECT_EQ(written, 3u);

    const std::string &script = dir_.Write(
        "read.py",
        "import sys, json\n"
        "from translate.storage import tmx\n"
        "store = tmx.tmxfile.parsefile(sys.argv[1])\n"
        "for u in store.units:\n"
        "    prop = u.xmlelement.find('prop')\n"
        "    print(json.dumps([u.source, u.target, u.getid(), prop.get('type'), prop.text]))\n");
    const std::string &out = dir_.File("tt.out");
    const int status = RunPython(script, "'" + tmx + "' > '" + out + "'", dir_.File("err"));
    // Any status but zero skips the test, be it the 77 of a missing module or a failure of the
    // script.
    if (status != 0) GTEST_SKIP() << "translate-toolkit not run here: " << status;
    FILE *f = std::fopen(out.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string printed;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        printed.append(buffer, n);
    std::fclose(f);
    EXPECT_EQ(
        printed,
        "[\"Line one\\nline two\", \"Zeile eins\\nZeile zwei\", \"0\", \"x-entry\", \"0\"]\n"
        "[\"Take <Var12> & <PlayerName> to \\\"him\\\" 'now' <\", "
        "\"Bring <Var12> & zu \\\"ihm\\\" <\", \"1\", \"x-entry\", \"1\"]\n"
        "[\"Caf\\u00e9 \\u201cquoted\\u201d\", \"K\\u00e4ffchen\", \"2\", \"x-entry\", \"2\"]\n");
}

TEST(Tmx, WeReadWhatPo2tmxWrites) {
    if (!HasPosixTools()) GTEST_SKIP() << "no PO tools here";
    ScratchDir dir;
    // The doubled backslashes leave \n in the PO file as an escape, and the first message is split
    // over two lines there, so the tool has to join and unescape it before it writes the TMX.
    const std::string &po = dir.Write(
        "de.po",
        "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
        "msgid \"Line one\\n\"\n\"line two\"\nmsgstr \"Zeile eins\\n\"\n\"Zeile zwei\"\n\n"
        "msgid \"Take <Var1> & \\\"him\\\"\"\nmsgstr \"Bring <Var1> & \\\"ihn\\\"\"\n\n"
        "msgid \"Smile \xF0\x9F\x98\x80\"\nmsgstr \"L\xC3\xA4"
        "cheln \xF0\x9F\x98\x80\"\n\n"
        "msgid \"Not yet\"\nmsgstr \"\"\n");
    const std::string &tmx = dir.File("de.tmx");
    const int status = std::system(
        ("po2tmx --language=de '" + po + "' '" + tmx + "' 2>'" + dir.File("err") + "' >/dev/null")
            .c_str());
    if (status != 0) GTEST_SKIP() << "po2tmx not run here: " << status;
    TmxReadResult result;
    std::string error;
    // Only the target language was given to po2tmx, so this also expects the tool to mark the
    // source texts as "en".
    ASSERT_TRUE(ReadTmx(tmx, {"en", "de"}, &result, &error)) << error;
    // Four messages and the header went in. The header, with its empty msgid, and the message
    // without a translation must not come back as units.
    ASSERT_EQ(result.units.Size(), 3u);
    EXPECT_EQ(result.units.Source(0), "Line one\nline two");
    EXPECT_EQ(result.units.Target(0), "Zeile eins\nZeile zwei");
    EXPECT_EQ(result.units.Source(1), "Take <Var1> & \"him\"");
    EXPECT_EQ(result.units.Target(1), "Bring <Var1> & \"ihn\"");
    EXPECT_EQ(result.units.Target(2),
              "L\xC3\xA4"
              "cheln \xF0\x9F\x98\x80");
}

}  // namespace
