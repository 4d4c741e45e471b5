// Spell-checking with Debian's own dictionaries. A language whose dictionary is not
// installed (the Windows test run carries only the English one) is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/CodePage.h"
#include "support/TestBuilder.h"
#include "translation/Spelling.h"

using namespace testing_tlk;

namespace {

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
        const std::int32_t cp = platform::NextUtf8(s, utf8.size(), &i);
        if (cp >= 0x10000) {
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
    if (file == nullptr) return nullptr;
    std::string error;
    std::shared_ptr<tlk::Dictionary> d = tlk::Dictionary::Load(*file, wordListFolder, &error);
    EXPECT_TRUE(d) << error;
    return d;
}

std::shared_ptr<tlk::Dictionary> Shared(const std::string &language) {
    static std::map<std::string, std::shared_ptr<tlk::Dictionary>> loaded;
    auto it = loaded.find(language);
    if (it == loaded.end()) it = loaded.emplace(language, Load(language)).first;
    return it->second;
}

std::vector<std::string> WordsOf(const std::vector<tlk::SpellingError> &errors) {
    std::vector<std::string> words;
    for (const tlk::SpellingError &e : errors) words.push_back(e.word);
    return words;
}

struct Case {
    const char *language;
    const char *page;  // the table's
    const char *text;  // UTF-8
    const char *reference;
    std::vector<std::string> unknown;
};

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
    int checked = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + ": " + c.text);
        const std::shared_ptr<tlk::Dictionary> d = Shared(c.language);
        if (!d) continue;
        ++checked;
        const tlk::SpellChecker checker(d);
        const platform::CodePage page = Page(c.page);
        const platform::CodePage english = Page("windows-1252");
        EXPECT_EQ(WordsOf(checker.CheckText(Bytes(c.text, page), page, c.reference, &english)),
                  c.unknown);
        // The editor's text gives the same words.
        EXPECT_EQ(WordsOf(checker.CheckUtf16(Utf16(c.text), Utf16(c.reference))), c.unknown);
    }
    if (checked == 0) GTEST_SKIP() << "no dictionary of the test's languages is installed";
}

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
    options.tokenPattern = "\\{\\w+\\}";
    const tlk::SpellChecker checker(d, options);
    ASSERT_TRUE(checker.IsValid()) << checker.Error();
    EXPECT_EQ(WordsOf(checker.CheckUtf16(u"ARGHH, {naem} and <naem>")),
              (std::vector<std::string>{"ARGHH", "naem"}));
    EXPECT_EQ(checker.Words(u"{x} one-two <y>"), (std::vector<std::string>{"one-two", "y"}));

    options.tokenPattern = "(";
    const tlk::SpellChecker broken(d, options);
    EXPECT_FALSE(broken.IsValid());
    EXPECT_NE(broken.Error().find("regular expression"), std::string::npos) << broken.Error();
}

TEST(Spelling, AWordTheDictionarysEncodingCannotHoldIsUnknown) {
    const std::shared_ptr<tlk::Dictionary> d = Shared("pl_PL");
    if (!d) GTEST_SKIP() << "pl_PL is not installed";
    EXPECT_EQ(d->Encoding(), "ISO8859-2");
    const tlk::SpellChecker checker(d);
    // Ё and Ø are not in ISO-8859-2.
    EXPECT_EQ(WordsOf(checker.CheckUtf16(u"Ёлка i Ørsted, kot")),
              (std::vector<std::string>{"Ёлка", "Ørsted"}));
    EXPECT_TRUE(d->Suggest("Ørsted").empty());
}

TEST(Spelling, SuggestionsComeBackInUtf8) {
    int checked = 0;
    for (const auto &[language, word, expected] :
         {std::tuple{"en_US", "wrold", "world"}, std::tuple{"pl_PL", "Dzien", "Dzień"},
          std::tuple{"ru_RU", "превет", "привет"}}) {
        const std::shared_ptr<tlk::Dictionary> d = Shared(language);
        if (!d) continue;
        ++checked;
        const std::vector<std::string> s = d->Suggest(word, 10);
        EXPECT_LE(s.size(), 10u);
        EXPECT_NE(std::find(s.begin(), s.end(), expected), s.end())
            << language << ": " << ::testing::PrintToString(s);
    }
    if (checked == 0) GTEST_SKIP() << "no dictionary of the test's languages is installed";
}

TEST(Spelling, PersonalWordList) {
    ScratchDir dir;
    const std::string folder = dir.Path() + "/words";
    // A list written elsewhere: a byte order mark, CR LF, no final line break.
    std::shared_ptr<tlk::Dictionary> d = Load("en_US", folder);
    if (!d) GTEST_SKIP() << "en_US is not installed";
    EXPECT_EQ(d->WordListPath(), folder + "/en_US.txt");
    EXPECT_FALSE(d->IsKnown("Vardelm"));
    std::string error;
    ASSERT_TRUE(d->AddWord("Vardelm", &error)) << error;  // creates the folder and file
    EXPECT_TRUE(d->IsKnown("Vardelm"));
    EXPECT_TRUE(d->IsKnown("VARDELM"));  // the dictionary's own case rules apply
    d->IgnoreWord("Borvik");
    EXPECT_TRUE(d->IsKnown("Borvik"));
    EXPECT_EQ(ReadBytes(d->WordListPath()), "Vardelm\n");

    dir.Write("words/en_US.txt",
              "\xEF\xBB\xBF"
              "Aelindra\r\nVardelm\r\nCyrran");
    d = Load("en_US", folder);
    EXPECT_TRUE(d->IsKnown("Aelindra"));
    EXPECT_TRUE(d->IsKnown("Cyrran"));
    EXPECT_FALSE(d->IsKnown("Borvik"));  // ignored only for that session
    EXPECT_EQ(d->PersonalWords(), (std::vector<std::string>{"Aelindra", "Vardelm", "Cyrran"}));
    ASSERT_TRUE(d->AddWord("Borvik", &error)) << error;
    ASSERT_TRUE(d->AddWord("Borvik", &error)) << error;  // once in the file
    EXPECT_EQ(ReadBytes(d->WordListPath()),
              "\xEF\xBB\xBF"
              "Aelindra\r\nVardelm\r\nCyrran\nBorvik\n");
    EXPECT_FALSE(d->AddWord("two\nlines", &error));

    // A Polish word goes into the ISO-8859-2 dictionary; the file stays UTF-8.
    std::shared_ptr<tlk::Dictionary> pl = Load("pl_PL", folder);
    if (!pl) return;
    EXPECT_FALSE(pl->IsKnown("Kłębuś"));
    ASSERT_TRUE(pl->AddWord("Kłębuś", &error)) << error;
    pl = Load("pl_PL", folder);
    EXPECT_TRUE(pl->IsKnown("Kłębuś"));
    EXPECT_EQ(ReadBytes(folder + "/pl_PL.txt"), "Kłębuś\n");
}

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
    table.LoadData();
    reference.LoadData();
    const platform::CodePage page = Page("windows-1252");
    const tlk::SpellChecker checker(d);
    const std::vector<tlk::UnknownWord> words = checker.CheckTable(table, page, &reference, page);
    ASSERT_EQ(words.size(), 4u);
    // Vardelm stands in the reference of entry 1, not of entry 3.
    const std::vector<std::tuple<std::string, std::uint64_t, std::vector<std::uint32_t>>> expected =
        {{"Teh", 2, {0, 3}}, {"Qwzx", 1, {4}}, {"Vardelm", 1, {3}}, {"teh", 1, {0}}};
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i].word, std::get<0>(expected[i]));
        EXPECT_EQ(words[i].occurrences, std::get<1>(expected[i]));
        EXPECT_EQ(words[i].entries, std::get<2>(expected[i]));
    }

    // The same entries as findings of the check `spelling`, one per distinct word.
    std::vector<tlk::Finding> findings;
    const std::string_view text = table.TextView(0);
    tlk::AppendSpellingFindings(0, text, page, checker.CheckText(text, page), &findings);
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].check, tlk::CheckId::Spelling);
    EXPECT_EQ(std::string(tlk::InfoOf(findings[0].check).key), "spelling");
    EXPECT_EQ(findings[0].message, "unknown word \"Teh\"");
    EXPECT_NE(findings[0].fingerprint, findings[1].fingerprint);
}

TEST(Spelling, LoadingOffTheCallersThreadAndCheckingFromMany) {
    const std::vector<tlk::DictionaryFile> installed =
        tlk::FindDictionaries(tlk::DefaultDictionaryFolders());
    const tlk::DictionaryFile *file = tlk::FindLanguage(installed, "en_US");
    if (file == nullptr) GTEST_SKIP() << "en_US is not installed";
    std::future<std::unique_ptr<tlk::Dictionary>> loading = std::async(std::launch::async, [file] {
        std::string error;
        return tlk::Dictionary::Load(*file, "", &error);
    });
    std::shared_ptr<tlk::Dictionary> d = loading.get();
    ASSERT_TRUE(d);
    const tlk::SpellChecker checker(d);
    std::vector<std::future<std::vector<tlk::SpellingError>>> runs;
    for (int i = 0; i < 4; ++i)
        runs.push_back(std::async(std::launch::async, [&checker] {
            std::vector<tlk::SpellingError> last;
            for (int k = 0; k < 50; ++k) last = checker.CheckUtf16(u"Teh quick brwon fox");
            return last;
        }));
    for (auto &run : runs)
        EXPECT_EQ(WordsOf(run.get()), (std::vector<std::string>{"Teh", "brwon"}));
}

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

    auto installed = [](std::initializer_list<const char *> languages) {
        std::vector<tlk::DictionaryFile> list;
        for (const char *l : languages) list.push_back({l, "", ""});
        return list;
    };
    EXPECT_EQ(tlk::SuggestLanguage("windows-1251", installed({"en_US", "ru_RU"})), "ru_RU");
    EXPECT_EQ(tlk::SuggestLanguage("windows-1250", installed({"cs_CZ", "pl_PL"})), "pl_PL");
    EXPECT_EQ(tlk::SuggestLanguage("windows-1250", installed({"cs_CZ", "en_US"})), "cs_CZ");
    EXPECT_EQ(tlk::SuggestLanguage("windows-1252", installed({"en_GB", "de_DE"})), "en_GB");
    EXPECT_EQ(tlk::SuggestLanguage("windows-1252", installed({"de_DE", "en_US"})), "en_US");
    EXPECT_EQ(tlk::SuggestLanguage("windows-1251", installed({"en_US"})), "");
    EXPECT_EQ(tlk::SuggestLanguage("windows-1253", installed({"en_US"})), "");
}

TEST(Spelling, DictionariesThatCannotBeLoaded) {
    ScratchDir dir;
    dir.Write("odd.aff", "SET ISCII-DEVANAGARI\n");
    dir.Write("odd.dic", "1\nfoo\n");
    std::string error;
    EXPECT_FALSE(tlk::Dictionary::Load({"odd", dir.Path() + "/odd.aff", dir.Path() + "/odd.dic"},
                                       "", &error));
    EXPECT_NE(error.find("ISCII-DEVANAGARI"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(tlk::Dictionary::Load({"odd", dir.Path() + "/odd.aff", dir.Path() + "/gone.dic"},
                                       "", &error));
    EXPECT_NE(error.find("gone.dic"), std::string::npos) << error;

    // A dictionary of our own in a single-byte encoding, as the .aff names it.
    dir.Write("tiny.aff", "SET microsoft-cp1251\n");
    dir.Write("tiny.dic", "1\n\xEB\xE5\xF1\n");  // лес
    const std::shared_ptr<tlk::Dictionary> tiny = tlk::Dictionary::Load(
        {"tiny", dir.Path() + "/tiny.aff", dir.Path() + "/tiny.dic"}, "", &error);
    ASSERT_TRUE(tiny) << error;
    EXPECT_TRUE(tiny->IsKnown("лес"));
    EXPECT_FALSE(tiny->IsKnown("лет"));
    EXPECT_FALSE(tiny->IsKnown("läs"));  // not in windows-1251
}

}  // namespace
