// Spell-checking with Debian's own dictionaries. A language whose dictionary is not
// installed (the Windows test run carries only the English one) is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/CodePage.h"
#include "support/LanguageLines.h"
#include "support/TestBuilder.h"
#include "translation/Spelling.h"

using namespace testing_tlk;

namespace {

// Loads the page anew at each call and returns it by value. A name that cannot be loaded fails the
// test but does not stop it.
platform::CodePage Page(const char *name) {
    platform::CodePage page;
    EXPECT_TRUE(platform::CodePage::Load(name, &page)) << name;
    return page;
}

// The text in the page's bytes; the test's texts are all writable there.
std::string Bytes(const std::string &utf8, const platform::CodePage &page) {
    std::string out;
    platform::TextError error;
    EXPECT_TRUE(page.FromUtf8(utf8, &out, &error)) << utf8;
    return out;
}

std::u16string Utf16(const std::string &utf8) {
    // Not through a page, which could not hold every character.
    std::u16string out;
    std::size_t i = 0;
    const auto *s = reinterpret_cast<const std::uint8_t *>(utf8.data());
    while (i < utf8.size()) {
        // The call also moves i past the character it read, which is what brings the loop to its
        // end.
        const std::int32_t cp = platform::NextUtf8(s, utf8.size(), &i);
        if (cp >= 0x10000) {
            // Characters above U+FFFF become a surrogate pair. For U+1F600 the rest is 0xF600: its
            // upper bits, 0x3D, give 0xD83D, and its lower ten bits, 0x200, give 0xDE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// The installed dictionary of a language, loaded once per test program.
std::shared_ptr<tlk::Dictionary> Load(const std::string &language,
                                      const std::string &wordListFolder = "") {
    const std::vector<tlk::DictionaryFile> installed =
        tlk::FindDictionaries(tlk::DefaultDictionaryFolders());
    const tlk::DictionaryFile *file = tlk::FindLanguage(installed, language);
    // A language that is not installed gives null without failing the test, and the callers skip
    // on it. A dictionary that is installed but does not load is a failure, recorded below.
    if (file == nullptr) return nullptr;
    std::string error;
    std::shared_ptr<tlk::Dictionary> d = tlk::Dictionary::Load(*file, wordListFolder, &error);
    EXPECT_TRUE(d) << error;
    return d;
}

// Loads a dictionary at the first request and hands out the same object afterwards; a null for a
// missing language is remembered too. Since the tests share it, a test that adds or ignores words
// must take its own from Load, or its words would be known in the tests that run later.
std::shared_ptr<tlk::Dictionary> Shared(const std::string &language) {
    static std::map<std::string, std::shared_ptr<tlk::Dictionary>> loaded;
    auto it = loaded.find(language);
    if (it == loaded.end()) it = loaded.emplace(language, Load(language)).first;
    return it->second;
}

// Drops the offsets and keeps the order and the repeats, for tests that care only about which
// words are reported.
std::vector<std::string> WordsOf(const std::vector<tlk::SpellingError> &errors) {
    std::vector<std::string> words;
    for (const tlk::SpellingError &e : errors) words.push_back(e.word);
    return words;
}

struct Case {
    const char *language;
    const char *page;  // the table's
    const char *text;  // UTF-8
    // The original text; a word that stands in it too, such as a name, is not reported in the
    // translation.
    const char *reference;
    // In the order of the text. Words that differ in case are separate errors, as "Teh" and "teh"
    // are.
    std::vector<std::string> unknown;
};

// Each text is checked twice, once as bytes of the table's page and once as UTF-16, and both ways
// must report the same words. This covers the conversion from the table's page to the dictionary's
// encoding, which may differ.
TEST(Spelling, WordsOfEachLanguageThroughItsTablesPage) {
    const Case cases[] = {
        // English: plain words, a typo, tokens, digits, capitals, a kept name, joiners.
        {"en_US", "windows-1252", "The traveler sat by the harbor.", "", {}},
        {"en_US", "windows-1252", "Teh traveler sat by teh harbor.", "", {"Teh", "teh"}},
        {"en_US", "windows-1252", "Hello, <PlayerName>! <CUSTOM1234> waits.", "", {}},
        {"en_US", "windows-1252", "<PlayerName>'s sword", "", {}},
        {"en_US", "windows-1252", "You found 25 coins, 3rd key, x2 and B52.", "", {}},
        {"en_US", "windows-1252", "The NPC shouts ARGHH.", "", {}},
        {"en_US", "windows-1252", "Welcome to Vardelm, friend.", "Welcome to Vardelm.", {}},
        {"en_US", "windows-1252", "Welcome to Vardelm, friend.", "", {"Vardelm"}},
        {"en_US", "windows-1252", "Don\xE2\x80\x99t, it's a well-known trick.", "", {}},
        {"en_US", "windows-1252", "A well-knwon trick.", "", {"well-knwon"}},
        // Polish: the dictionary is ISO-8859-2, the table Windows-1250.
        {"pl_PL", "windows-1250", "Zażółć gęślą jaźń, przyjacielu.", "", {}},
        {"pl_PL", "windows-1250", "Dzien dobry w <Town>, przyjacielu.", "", {"Dzien"}},
        {"pl_PL", "windows-1250", "Witaj w Vardelm po 12 latach.", "Welcome to Vardelm.", {}},
        // Russian with Ё and ё.
        {"ru_RU", "windows-1251", "Ёлка зелёная, а ещё ёжик.", "", {}},
        {"ru_RU", "windows-1251", "Превет, <PlayerName>! Вот 5 монет.", "", {"Превет"}},
        {"ru_RU", "windows-1251", "Добро пожаловать в Вардельм.", "", {"Вардельм"}},
        // German: ß and umlauts, compounds.
        {"de_DE", "windows-1252", "Grüß Gott, die Straße ist schön.", "", {}},
        {"de_DE", "windows-1252", "Grüss Gott, die Strase ist schön.", "", {"Grüss", "Strase"}},
    };
    // Counts the cases that really ran. Without it a machine with no dictionaries would report
    // success for a test that checked nothing.
    int checked = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + ": " + c.text);
        const std::shared_ptr<tlk::Dictionary> d = Shared(c.language);
        if (!d) continue;
        ++checked;
        const tlk::SpellChecker checker(d);
        const platform::CodePage page = Page(c.page);
        // The reference has a page of its own, since the original may be in a different one from
        // the translation. The references above are plain ASCII, so their bytes can be passed on
        // as they stand.
        const platform::CodePage english = Page("windows-1252");
        EXPECT_EQ(WordsOf(checker.CheckText(Bytes(c.text, page), page, c.reference, &english)),
                  c.unknown);
        // The editor's text gives the same words.
        EXPECT_EQ(WordsOf(checker.CheckUtf16(Utf16(c.text), Utf16(c.reference))), c.unknown);
    }
    if (checked == 0) GTEST_SKIP() << "no dictionary of the test's languages is installed";
}

// An offset counts units of the input as it was given, not of a converted copy. "Café " is five
// bytes in Windows-1252, while in UTF-8 the é would make it six. The second "wrold" touches the
// token before it and is expected to give no error. In UTF-16 the emoji takes two units, and with
// space, letter and space the word starts at 5.
TEST(Spelling, OffsetsCountTheInputsCodeUnits) {
    const std::shared_ptr<tlk::Dictionary> d = Shared("en_US");
    if (!d) GTEST_SKIP() << "en_US is not installed";
    const tlk::SpellChecker checker(d);
    const platform::CodePage page = Page("windows-1252");
    // Bytes: "Café " is 5 bytes in Windows-1252 (and kept by the reference).
    EXPECT_EQ(checker.CheckText(Bytes("Caf\xC3\xA9 wrold <Var0>wrold", page), page,
                                Bytes("Caf\xC3\xA9", page)),
              (std::vector<tlk::SpellingError>{{5, 5, "wrold"}}));
    // UTF-16: the emoji before is two units.
    EXPECT_EQ(checker.CheckUtf16(Utf16("\xF0\x9F\x98\x80 a wrold")),
              (std::vector<tlk::SpellingError>{{5, 5, "wrold"}}));
}

TEST(Spelling, CapitalsAndCustomTokensAreOptions) {
    const std::shared_ptr<tlk::Dictionary> d = Shared("en_US");
    if (!d) GTEST_SKIP() << "en_US is not installed";
    tlk::SpellOptions options;
    options.skipAllCaps = false;
    // This pattern takes the place of the usual one: {naem} is now a token and is passed over,
    // while <naem> is ordinary text whose word is checked.
    options.tokenPattern = "\\{\\w+\\}";
    const tlk::SpellChecker checker(d, options);
    ASSERT_TRUE(checker.IsValid()) << checker.Error();
    EXPECT_EQ(WordsOf(checker.CheckUtf16(u"ARGHH, {naem} and <naem>")),
              (std::vector<std::string>{"ARGHH", "naem"}));
    // Words gives the words as the checker cuts them, known or not: a hyphen joins two parts into
    // one word, and the token {x} is left out.
    EXPECT_EQ(checker.Words(u"{x} one-two <y>"), (std::vector<std::string>{"one-two", "y"}));

    // An unclosed group is not a valid expression. The constructor still returns, so whoever
    // passes a pattern in has to ask IsValid before using the checker.
    options.tokenPattern = "(";
    const tlk::SpellChecker broken(d, options);
    EXPECT_FALSE(broken.IsValid());
    EXPECT_NE(broken.Error().find("regular expression"), std::string::npos) << broken.Error();
}

// The texts go in as UTF-16, so characters that no single table page holds together can reach the
// checker. A word that cannot be converted is reported as unknown rather than skipped or cut
// short.
TEST(Spelling, AWordTheDictionarysEncodingCannotHoldIsUnknown) {
    const std::shared_ptr<tlk::Dictionary> d = Shared("pl_PL");
    if (!d) GTEST_SKIP() << "pl_PL is not installed";
    EXPECT_EQ(d->Encoding(), "ISO8859-2");
    const tlk::SpellChecker checker(d);
    // Ё and Ø are not in ISO-8859-2.
    EXPECT_EQ(WordsOf(checker.CheckUtf16(u"Ёлка i Ørsted, kot")),
              (std::vector<std::string>{"Ёлка", "Ørsted"}));
    // There is nothing to look up for such a word, so the list of suggestions is empty.
    EXPECT_TRUE(d->Suggest("Ørsted").empty());
}

TEST(Spelling, SuggestionsComeBackInUtf8) {
    int checked = 0;
    // The Russian pair is in lower case and the Polish one in a capital, and both need the way
    // back from the dictionary's encoding to UTF-8.
    for (const auto &[language, word, expected] :
         {std::tuple{"en_US", "wrold", "world"}, std::tuple{"pl_PL", "Dzien", "Dzień"},
          std::tuple{"ru_RU", "превет", "привет"}}) {
        const std::shared_ptr<tlk::Dictionary> d = Shared(language);
        if (!d) continue;
        ++checked;
        const std::vector<std::string> s = d->Suggest(word, 10);
        EXPECT_LE(s.size(), 10u);
        // The right word has to be among the suggestions but not first, since the ranking depends
        // on the dictionary that is installed.
        EXPECT_NE(std::find(s.begin(), s.end(), expected), s.end())
            << language << ": " << ::testing::PrintToString(s);
    }
    if (checked == 0) GTEST_SKIP() << "no dictionary of the test's languages is installed";
}

// Follows one word list through its life: created by the first added word, replaced from outside,
// read by a new Dictionary, and added to again. The dictionaries come from Load because they need
// the scratch folder and because their words must not reach other tests.
TEST(Spelling, PersonalWordList) {
    ScratchDir dir;
    const std::string folder = dir.Path() + "/words";
    // A list written elsewhere: a byte order mark, CR LF, no final line break.
    std::shared_ptr<tlk::Dictionary> d = Load("en_US", folder);
    if (!d) GTEST_SKIP() << "en_US is not installed";
    EXPECT_EQ(d->WordListPath(), folder + "/en_US.txt");
    // Has to be unknown beforehand, or the checks after AddWord would prove nothing.
    EXPECT_FALSE(d->IsKnown("Vardelm"));
    std::string error;
    ASSERT_TRUE(d->AddWord("Vardelm", &error)) << error;  // creates the folder and file
    EXPECT_TRUE(d->IsKnown("Vardelm"));
    EXPECT_TRUE(d->IsKnown("VARDELM"));  // the dictionary's own case rules apply
    // An ignored word is known to this object only. The file comparison below shows that it is not
    // written to the list.
    d->IgnoreWord("Borvik");
    EXPECT_TRUE(d->IsKnown("Borvik"));
    EXPECT_EQ(ReadBytes(d->WordListPath()), "Vardelm\n");

    dir.Write("words/en_US.txt",
              "\xEF\xBB\xBF"
              "Aelindra\r\nVardelm\r\nCyrran");
    // The list is read when a dictionary is loaded, so a new one is needed to see the file just
    // written.
    d = Load("en_US", folder);
    EXPECT_TRUE(d->IsKnown("Aelindra"));
    EXPECT_TRUE(d->IsKnown("Cyrran"));
    EXPECT_FALSE(d->IsKnown("Borvik"));  // ignored only for that session
    // The words come in the order of the file, without the byte order mark and without the
    // carriage returns.
    EXPECT_EQ(d->PersonalWords(), (std::vector<std::string>{"Aelindra", "Vardelm", "Cyrran"}));
    ASSERT_TRUE(d->AddWord("Borvik", &error)) << error;
    ASSERT_TRUE(d->AddWord("Borvik", &error)) << error;  // once in the file
    // What was in the file stays byte for byte, mark and CR LF included. "Cyrran" had no line
    // break after it, so one is put in first; otherwise the file would end in "CyrranBorvik".
    EXPECT_EQ(ReadBytes(d->WordListPath()),
              "\xEF\xBB\xBF"
              "Aelindra\r\nVardelm\r\nCyrran\nBorvik\n");
    // The file holds one word to a line, so a word with a line break in it would come back as two.
    EXPECT_FALSE(d->AddWord("two\nlines", &error));

    // A Polish word goes into the ISO-8859-2 dictionary; the file stays UTF-8.
    std::shared_ptr<tlk::Dictionary> pl = Load("pl_PL", folder);
    // A plain return and not a skip, because the English part has already been tested by now.
    if (!pl) return;
    EXPECT_FALSE(pl->IsKnown("Kłębuś"));
    ASSERT_TRUE(pl->AddWord("Kłębuś", &error)) << error;
    // Loaded again so that the word has to come from the UTF-8 file and be converted for the
    // dictionary, not from the memory of the object that added it.
    pl = Load("pl_PL", folder);
    EXPECT_TRUE(pl->IsKnown("Kłębuś"));
    EXPECT_EQ(ReadBytes(folder + "/pl_PL.txt"), "Kłębuś\n");
}

// The reference has only two entries, so the later ones have no original to excuse a name. That is
// why "Vardelm" is accepted in entry 1 and counted in entry 3.
TEST(Spelling, TheWholeTableByFrequency) {
    const std::shared_ptr<tlk::Dictionary> d = Shared("en_US");
    if (!d) GTEST_SKIP() << "en_US is not installed";
    ScratchDir dir;
    TTLK table(dir.Write("t.tlk", TableBuilder()
                                      .Entry("Teh cat and teh dog.")
                                      .Entry("Welcome to Vardelm.")
                                      .Entry("")
                                      .Entry("Teh end of Vardelm, <PlayerName>.")
                                      .Entry("Qwzx.")
                                      .Bytes())
                   .c_str());
    TTLK reference(
        dir.Write("r.tlk", TableBuilder().Entry("The cat.").Entry("Welcome to Vardelm.").Bytes())
            .c_str());
    // Both tables are loaded before the checker goes through them.
    table.LoadData();
    reference.LoadData();
    const platform::CodePage page = Page("windows-1252");
    const tlk::SpellChecker checker(d);
    const std::vector<tlk::UnknownWord> words = checker.CheckTable(table, page, &reference, page);
    // Asserted, because the loop below uses the position of each word to index the expected list.
    // The most frequent word comes first, and equal counts follow in byte order, which puts "teh"
    // after the capitalised words.
    ASSERT_EQ(words.size(), 4u);
    // Vardelm stands in the reference of entry 1, not of entry 3.
    const std::vector<std::tuple<std::string, std::uint64_t, std::vector<std::uint32_t>>> expected =
        {{"Teh", 2, {0, 3}}, {"Qwzx", 1, {4}}, {"Vardelm", 1, {3}}, {"teh", 1, {0}}};
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i].word, std::get<0>(expected[i]));
        EXPECT_EQ(words[i].occurrences, std::get<1>(expected[i]));
        EXPECT_EQ(words[i].entries, std::get<2>(expected[i]));
    }

    // Counted entry by entry, as the editor spells a table between its events: the same
    // words, occurrences and entries.
    tlk::SpellingTally tally;
    // Append takes no entry number: the nth call stands for entry n. So the entries must come in
    // order and without gaps, and the empty entry 2 is appended like the others.
    for (std::uint32_t i = 0; i < table.LoadedCount(); ++i)
        tally.Append(checker.CheckEntry(table, page, &reference, page, i));
    for (const tlk::UnknownWord &word : words) {
        SCOPED_TRACE(word.word);
        const std::int64_t id = tally.IdOf(word.word);
        ASSERT_GE(id, 0);
        const tlk::SpellingTally::Word &counted = tally.Words()[static_cast<std::size_t>(id)];
        EXPECT_EQ(counted.occurrences, word.occurrences);
        // The tally holds the number of entries and the first of them, where CheckTable gives the
        // whole list.
        EXPECT_EQ(counted.entries, word.entries.size());
        EXPECT_EQ(counted.first, word.entries.front());
    }
}

// Errors as the checker gives them, for a tally fed without a dictionary.
std::vector<tlk::SpellingError> ErrorsOf(const std::vector<std::string> &words) {
    // The offsets are all 0, since the tally tests compare only words and counts.
    std::vector<tlk::SpellingError> errors;
    for (const std::string &w : words) errors.push_back({0, w.size(), w});
    return errors;
}

TEST(Spelling, TheTallyIsAlwaysTheCountOfWhatTheEntriesHoldNow) {
    // Entries spelled in order (more than the tally keeps in one piece), then changed at
    // random (the first holder of a word among them, and entries not spelled yet, which
    // the tally leaves to their turn): after each change the tally must be what a count
    // made afresh gives.
    const std::vector<std::string> vocabulary = {"dragn", "sleepz", "wyrmz", "Vardelm", "teh"};
    std::minstd_rand random(7);
    const auto words = [&] {
        // From 0 to 3 words. The same word may come twice in one entry, which makes occurrences
        // and entries differ.
        std::vector<std::string> list(random() % 4);
        for (std::string &w : list) w = vocabulary[random() % vocabulary.size()];
        return list;
    };
    constexpr std::uint32_t Spelled = 9000;
    // The plain record of what each entry holds now. The tally is fed the same changes and
    // compared with counts made from this.
    std::vector<std::vector<std::string>> holds(Spelled);
    tlk::SpellingTally tally;
    for (std::vector<std::string> &entry : holds) {
        entry = words();
        tally.Append(ErrorsOf(entry));
    }
    ASSERT_EQ(tally.Spelled(), Spelled);
    for (int step = 0; step < 400; ++step) {
        // Most changes among the first entries, where the words' first holders are.
        const auto entry =
            static_cast<std::uint32_t>(random() % (step % 2 == 0 ? 40 : Spelled + 5));
        const std::vector<std::string> now = words();
        tally.Replace(entry, ErrorsOf(now));
        // A change to an entry that has not been spelled must leave the tally as it is, so the
        // record is not changed either.
        if (entry < Spelled) holds[entry] = now;
        for (const std::string &word : vocabulary) {
            SCOPED_TRACE("step " + std::to_string(step) + ", " + word);
            std::uint64_t occurrences = 0;
            std::uint32_t entries = 0, first = 0;
            for (std::uint32_t e = 0; e < Spelled; ++e) {
                const auto n = std::count(holds[e].begin(), holds[e].end(), word);
                occurrences += static_cast<std::uint64_t>(n);
                // The increment yields the old value, so the condition holds at the first entry
                // with the word and at no later one.
                if (n > 0 && entries++ == 0) first = e;
            }
            const std::int64_t id = tally.IdOf(word);
            // A word without an id must not occur anywhere. The reverse is not asked for: a word
            // whose last use has gone may keep its id with counts of 0.
            if (id < 0) {
                EXPECT_EQ(occurrences, 0u);
                continue;
            }
            const tlk::SpellingTally::Word &w = tally.Words()[static_cast<std::size_t>(id)];
            EXPECT_EQ(w.occurrences, occurrences);
            ASSERT_EQ(w.entries, entries);
            // With no entry left that holds the word, there is no first one to compare.
            if (entries > 0) {
                EXPECT_EQ(w.first, first);
            }
        }
    }
    // An entry's ids must give back its words in their order, repeats included, after all the
    // changes.
    for (std::uint32_t e = 0; e < Spelled; ++e) {
        std::vector<std::string> held;
        for (const std::uint32_t id : tally.EntryWords(e)) held.push_back(tally.Words()[id].word);
        ASSERT_EQ(held, holds[e]) << "entry " << e;
    }
    EXPECT_TRUE(tally.EntryWords(Spelled).empty());
    // Learn reports whether something changed: true the first time, false for a word already
    // learned, and false for one the tally has not met.
    EXPECT_TRUE(tally.Learn("teh"));
    EXPECT_TRUE(tally.Words()[static_cast<std::size_t>(tally.IdOf("teh"))].learned);
    EXPECT_FALSE(tally.Learn("teh"));
    EXPECT_FALSE(tally.Learn("never"));
}

TEST(Spelling, AnswersStayRightAsTheDictionaryRemembersMoreOfThem) {
    // A dictionary of its own, whose remembered answers are all this test's: thousands,
    // each asked twice, and known words among them.
    const std::shared_ptr<tlk::Dictionary> d = Load("en_US");
    if (!d) GTEST_SKIP() << "en_US is not installed";
    // Writes i in base 26 with the lowest digit first, so 17 gives "qzraaa". Four letters allow
    // 456976 different words, far more than the 6000 used here.
    const auto madeUp = [](int i) {
        std::string w = "qz";
        for (int k = 0; k < 4; ++k, i /= 26) w += static_cast<char>('a' + i % 26);
        return w;
    };
    const std::vector<std::string> known = {"house", "the", "dragon", "Queen", "well-known"};
    // The second pass asks for the same words again, so answers given from memory must equal those
    // of the first pass.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 6000; ++i) {
            ASSERT_FALSE(d->IsKnown(madeUp(i))) << madeUp(i) << ", pass " << pass;
            ASSERT_TRUE(d->IsKnown(known[i % known.size()])) << known[i % known.size()];
        }
    }
    // Ignoring a word takes back what was remembered of it.
    d->IgnoreWord(madeUp(17));
    EXPECT_TRUE(d->IsKnown(madeUp(17)));
    // Its neighbour stays unknown, so taking back one answer has not changed the other.
    EXPECT_FALSE(d->IsKnown(madeUp(18)));
}

// Three kinds of entries: 3 is empty; 1, 5 and 9 are the same in both tables and so count as
// untranslated; the others differ from the reference. Only the last kind belongs in a sample taken
// with a reference.
TEST(Spelling, ASampleOfTextsSpreadOverTheTableWithoutTheUntranslatedOnes) {
    ScratchDir dir;
    TableBuilder table, reference;
    for (int i = 0; i < 10; ++i) {
        table.Entry(i == 3       ? ""
                    : i % 4 == 1 ? "Same " + std::to_string(i)
                                 : "Ours " + std::to_string(i));
        reference.Entry(i % 4 == 1 ? "Same " + std::to_string(i) : "Theirs");
    }
    TTLK ours(dir.Write("t.tlk", table.Bytes()).c_str()),
        theirs(dir.Write("r.tlk", reference.Bytes()).c_str());
    ours.LoadData();
    theirs.LoadData();
    const platform::CodePage page = Page("windows-1252");
    EXPECT_EQ(
        tlk::SampleTexts(ours, page, &theirs, &page).texts,
        (std::vector<std::string>{"Ours 0", "Ours 2", "Ours 4", "Ours 6", "Ours 7", "Ours 8"}));
    // Without a reference there is nothing to be equal to, so "Same 1" may be taken as well.
    EXPECT_EQ(tlk::SampleTexts(ours, page, nullptr, nullptr, 2).texts,
              (std::vector<std::string>{"Ours 0", "Same 1"}));
    // Fewer wanted than there are: taken at even steps, not the first ones.
    EXPECT_EQ(tlk::SampleTexts(ours, page, nullptr, nullptr, 1).texts.size(), 1u);
    const std::vector<std::string> spread = tlk::SampleTexts(ours, page, nullptr, nullptr, 3).texts;
    EXPECT_EQ(spread.size(), 3u);
    EXPECT_NE(spread.back(), "Same 1");
}

TEST(Spelling, TheLanguageOfATableFromTheWordsEachDictionaryKnows) {
    if (!Shared("en_US") || !Shared("ru_RU")) GTEST_SKIP() << "en_US or ru_RU is not installed";
    const std::vector<tlk::DictionaryFile> installed =
        tlk::FindDictionaries(tlk::DefaultDictionaryFolders());
    // Lines written in one page and read in another.
    const auto sample = [](const std::vector<std::string> &lines, const char *written,
                           const char *read, int copies) {
        // The bytes are made with one page and labelled with the other, so two different names
        // give a text that is read wrongly. The copies repeat the lines to reach enough words for
        // a judgement.
        tlk::TextSample s;
        EXPECT_TRUE(platform::CodePage::Load(read, &s.page));
        for (int k = 0; k < copies; ++k)
            for (const std::string &line : lines) s.texts.push_back(InPage(line, written));
        return s;
    };
    const char *const cyrillic = "windows-1251", *const western = "windows-1252";
    const std::vector<std::string> english = EnglishLines();
    // An empty current means that no dictionary is in use, and an empty best that no language can
    // be named. The misread Russian is the case where the current dictionary is unfit and still
    // none is better: the fault lies in the page. A text of two words is too short to call the
    // current dictionary unfit.
    const struct {
        const char *what;
        tlk::TextSample sample;
        const char *current;
        bool unfit;
        const char *best;
        std::vector<std::string> tried;  // empty: not looked at
    } cases[] = {
        {"Russian, English dictionary",
         sample(RussianLines(), cyrillic, cyrillic, 2),
         "en_US",
         true,
         "ru_RU",
         {"ru_RU", "en_US"}},
        {"Russian bytes read in Windows-1252",
         sample(RussianLines(), cyrillic, western, 2),
         "en_US",
         true,
         "",
         {}},
        {"Russian, its own dictionary",
         sample(RussianLines(), cyrillic, cyrillic, 2),
         "ru_RU",
         false,
         "ru_RU",
         {"ru_RU"}},
        {"English, no dictionary", sample(english, western, western, 2), "", false, "en_US", {}},
        {"too few words", sample({"Дракон спит."}, cyrillic, cyrillic, 1), "en_US", false, "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const tlk::LanguageGuess guess = tlk::GuessLanguage(
            c.sample, installed, *c.current != '\0' ? Shared(c.current) : nullptr);
        EXPECT_EQ(guess.Unfit(c.current), c.unfit);
        EXPECT_EQ(guess.Best(), c.best);
        std::vector<std::string> tried;
        for (const tlk::LanguageFit &fit : guess.fits) tried.push_back(fit.language);
        if (!c.tried.empty()) {
            // Compared in order: where two languages were tried, the better one comes first. With
            // the right dictionary already in use, no other is tried.
            EXPECT_EQ(tried, c.tried);
        }
    }

    // A German table: the languages that share de_DE's files fit alike, de_DE named.
    if (!Shared("de_DE")) return;
    const tlk::LanguageGuess german =
        tlk::GuessLanguage(sample(GermanLines(), western, western, 2), installed, Shared("en_US"));
    EXPECT_TRUE(german.Unfit("en_US"));
    EXPECT_EQ(german.Best(), "de_DE");
    // Looked at only where de_BE is installed as well.
    if (tlk::FindLanguage(installed, "de_BE") != nullptr) {
        EXPECT_EQ(german.Share("de_BE"), german.Share("de_DE"));
    }
}

TEST(Spelling, LoadingOffTheCallersThreadAndCheckingFromMany) {
    const std::vector<tlk::DictionaryFile> installed =
        tlk::FindDictionaries(tlk::DefaultDictionaryFolders());
    const tlk::DictionaryFile *file = tlk::FindLanguage(installed, "en_US");
    if (file == nullptr) GTEST_SKIP() << "en_US is not installed";
    // The lambda holds a pointer into installed, which has to live until the loading is done; get
    // below waits for that.
    std::future<std::unique_ptr<tlk::Dictionary>> loading = std::async(std::launch::async, [file] {
        std::string error;
        return tlk::Dictionary::Load(*file, "", &error);
    });
    std::shared_ptr<tlk::Dictionary> d = loading.get();
    ASSERT_TRUE(d);
    // One checker serves all the threads by reference. It is declared before runs, so the futures,
    // whose destructors wait for their threads, are destroyed before it.
    const tlk::SpellChecker checker(d);
    std::vector<std::future<std::vector<tlk::SpellingError>>> runs;
    for (int i = 0; i < 4; ++i)
        runs.push_back(std::async(std::launch::async, [&checker] {
            std::vector<tlk::SpellingError> last;
            // Repeated so that the four threads really overlap. Only the last result is kept, and
            // a mix-up between threads would show in its words.
            for (int k = 0; k < 50; ++k) last = checker.CheckUtf16(u"Teh quick brwon fox");
            return last;
        }));
    for (auto &run : runs)
        EXPECT_EQ(WordsOf(run.get()), (std::vector<std::string>{"Teh", "brwon"}));
}

// Four rules are tested with made-up files: a dictionary needs both its .aff and its .dic, a
// folder that does not exist is passed over, the result is sorted by language, and for a language
// found twice the earlier folder counts.
TEST(Spelling, FindingAndChoosingDictionaries) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.Path() + "/a");
    std::filesystem::create_directories(dir.Path() + "/b");
    dir.Write("a/xx_XX.aff", "SET UTF-8\n");
    dir.Write("a/xx_XX.dic", "1\nfoo\n");
    dir.Write("a/zz_ZZ.aff", "SET UTF-8\n");  // no .dic
    dir.Write("b/xx_XX.aff", "SET UTF-8\n");
    dir.Write("b/xx_XX.dic", "1\nbar\n");
    dir.Write("b/ww_WW.aff", "SET UTF-8\n");
    dir.Write("b/ww_WW.dic", "1\nbar\n");
    const std::vector<tlk::DictionaryFile> found =
        tlk::FindDictionaries({dir.Path() + "/a", dir.Path() + "/missing", dir.Path() + "/b"});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].language, "ww_WW");
    EXPECT_EQ(found[1].language, "xx_XX");
    EXPECT_EQ(found[1].dicPath, dir.Path() + "/a/xx_XX.dic");  // the first folder wins

    // The paths are left empty, so the suggestion has to come from the language names and the page
    // alone.
    auto installed = [](std::initializer_list<const char *> languages) {
        std::vector<tlk::DictionaryFile> list;
        for (const char *l : languages) list.push_back({l, "", ""});
        return list;
    };
    EXPECT_EQ(tlk::SuggestLanguage("windows-1251", installed({"en_US", "ru_RU"})), "ru_RU");
    EXPECT_EQ(tlk::SuggestLanguage("windows-1250", installed({"cs_CZ", "pl_PL"})), "pl_PL");
    // Without Polish, another language of the same page is taken in preference to English.
    EXPECT_EQ(tlk::SuggestLanguage("windows-1250", installed({"cs_CZ", "en_US"})), "cs_CZ");
    EXPECT_EQ(tlk::SuggestLanguage("windows-1252", installed({"en_GB", "de_DE"})), "en_GB");
    EXPECT_EQ(tlk::SuggestLanguage("windows-1252", installed({"de_DE", "en_US"})), "en_US");
    // An empty answer means that no installed language suits the page; English is not offered as a
    // stopgap for Cyrillic or Greek text.
    EXPECT_EQ(tlk::SuggestLanguage("windows-1251", installed({"en_US"})), "");
    EXPECT_EQ(tlk::SuggestLanguage("windows-1253", installed({"en_US"})), "");
}

// A failed load gives null and an error that names what was at fault, the encoding or the file.
TEST(Spelling, DictionariesThatCannotBeLoaded) {
    ScratchDir dir;
    dir.Write("odd.aff", "SET ISCII-DEVANAGARI\n");
    dir.Write("odd.dic", "1\nfoo\n");
    std::string error;
    EXPECT_FALSE(tlk::Dictionary::Load({"odd", dir.Path() + "/odd.aff", dir.Path() + "/odd.dic"},
                                       "", &error));
    EXPECT_NE(error.find("ISCII-DEVANAGARI"), std::string::npos) << error;
    // Emptied so that the next check cannot pass on the message of the first failure.
    error.clear();
    // The .aff is still the one with the unsupported encoding, yet the message must name the
    // missing .dic.
    EXPECT_FALSE(tlk::Dictionary::Load({"odd", dir.Path() + "/odd.aff", dir.Path() + "/gone.dic"},
                                       "", &error));
    EXPECT_NE(error.find("gone.dic"), std::string::npos) << error;

    // A dictionary of our own in a single-byte encoding, as the .aff names it.
    dir.Write("tiny.aff", "SET microsoft-cp1251\n");
    // The word is stored as three windows-1251 bytes and asked for in UTF-8 below, so the encoding
    // named in the .aff must be understood for the lookup to succeed.
    dir.Write("tiny.dic", "1\n\xEB\xE5\xF1\n");  // лес
    const std::shared_ptr<tlk::Dictionary> tiny = tlk::Dictionary::Load(
        {"tiny", dir.Path() + "/tiny.aff", dir.Path() + "/tiny.dic"}, "", &error);
    ASSERT_TRUE(tiny) << error;
    EXPECT_TRUE(tiny->IsKnown("лес"));
    EXPECT_FALSE(tiny->IsKnown("лет"));
    EXPECT_FALSE(tiny->IsKnown("läs"));  // not in windows-1251
}

}  // namespace
