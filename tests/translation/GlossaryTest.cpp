/*
 * Tests the glossary from its files to its findings. CSV or TBX text is parsed into terms, a
 * Glossary is made from them, and a TranslationChecker or a direct term search runs with it on
 * short texts. Most expectations compare whole messages, so a change of wording or of order shows
 * up here. The matcher is also compared with a slow, plain search on random texts, and damaged or
 * hostile files must be refused with an error that names the file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/CodePage.h"
#include "support/TestBuilder.h"
#include "translation/Glossary.h"
#include "translation/IgnoredFindings.h"
#include "translation/TranslationChecks.h"

using namespace testing_tlk;
using tlk::CheckId;
using tlk::Finding;
using tlk::Glossary;
using tlk::GlossaryTerm;

namespace {

// Loads a page at its first use and keeps it until the program ends. A std::map does not move its
// elements when others are added, so a reference returned earlier stays valid; Check relies on
// this when it asks for two pages in one call.
const platform::CodePage &Page(const char *name) {
    static std::map<std::string, platform::CodePage> pages;
    auto it = pages.find(name);
    if (it == pages.end()) it = pages.emplace(name, LoadPage(name)).first;
    return it->second;
}

// A character the page cannot hold marks the test as failed, but the function still returns and
// the test goes on.
std::string Bytes(const std::string &utf8, const platform::CodePage &page) {
    std::string out;
    platform::TextError error;
    EXPECT_TRUE(page.FromUtf8(utf8, &out, &error)) << utf8;
    return out;
}

// Parses and builds in one step. A failure is recorded here but does not stop the test, so the
// callers that use the glossary directly assert the pointer first.
std::shared_ptr<const Glossary> Csv(const std::string &text) {
    std::vector<GlossaryTerm> terms;
    std::string error;
    EXPECT_TRUE(tlk::ParseCsvGlossary(text, "g.csv", &terms, &error)) << error;
    auto glossary = Glossary::Make(std::move(terms), "g.csv", &error);
    EXPECT_TRUE(glossary) << error;
    return glossary;
}

// The glossary findings of one entry (translation in `page`, original in windows-1252).
std::vector<std::string> Check(const std::shared_ptr<const Glossary> &glossary,
                               const std::string &translation, const std::string &original,
                               const char *page = "windows-1252") {
    tlk::CheckOptions options;
    // With the other checks switched off, what comes out can be compared as a whole list of
    // glossary messages.
    options.enabled.reset();
    options.enabled[tlk::Bit(CheckId::Glossary)] = true;
    options.glossary = glossary;
    const tlk::TranslationChecker checker(options, Page(page), Page("windows-1252"));
    std::vector<Finding> out;
    checker.CheckTexts(3, Bytes(translation, Page(page)), "", Bytes(original, Page("windows-1252")),
                       "", &out);
    // The order of the findings is kept, so the expected lists depend on it too.
    std::vector<std::string> messages;
    for (const Finding &f : out) {
        EXPECT_EQ(f.check, CheckId::Glossary);
        messages.push_back(f.message);
    }
    return messages;
}

// In a field, '|' separates alternatives and a '*' at the end stands for whatever ending follows.
// "yes" in the last column makes Order match only as written. PlayerName is a term so that a
// search inside the token <PlayerName> would show itself by a finding.
const char Terms[] =
    "term,translations,forbidden,note,case\n"
    "Ashen Gate,Popielna Brama,Szara Brama,the city's west gate,\n"
    "gate,brama|wrota,,,\n"
    "sword,меч*,клинок*,,\n"
    "lantern,latarni*,lamp*,,\n"
    "Order,Zakon,,the faction,yes\n"
    "PlayerName,Gracz,,,\n";

// Each case goes through Check with the glossary from Terms. The full list of messages is
// compared, so a finding too many fails the test just as a missing one does; an empty list means
// that the translation is accepted.
TEST(Glossary, ChecksTermsAsTheGlossarySays) {
    const auto g = Csv(Terms);
    ASSERT_TRUE(g);
    struct Case {
        const char *page, *original, *translation;
        std::vector<std::string> expected;
    };
    // clang-format off
    const std::vector<Case> cases = {
        // whole words only: "agate" and "gates" hold no "gate"
        {"windows-1250", "An agate, two gates.", "Agat, dwa kamienie.", {}},
        {"windows-1250", "Open the gate.", "Otwórz drzwi.",
         {"\"gate\" should be translated as \"brama\" or \"wrota\""}},
        // either translation will do, in any case
        {"windows-1250", "Open the gate.", "Otwórz WROTA.", {}},
        // one finding per term and entry, however often it stands
        {"windows-1250", "Gate, gate and GATE.", "Drzwi.",
         {"\"gate\" should be translated as \"brama\" or \"wrota\""}},
        // a term of two words, across a line break; the shorter term inside it as well
        {"windows-1250", "By the Ashen\nGate.", "Przy Popielnej Bramie.",
         {"\"Ashen Gate\" should be translated as \"Popielna Brama\"",
          "\"gate\" should be translated as \"brama\" or \"wrota\""}},
        // a forbidden form, across two spaces; its "Brama" is a translation of "gate"
        {"windows-1250", "By the Ashen Gate.", "Przy Szara  Brama.",
         {"\"Szara Brama\" is forbidden for \"Ashen Gate\", use \"Popielna Brama\""}},
        // a forbidden form beside an allowed translation is still a finding
        {"windows-1250", "The lantern.", "Latarnia i lampa.",
         {"\"lamp*\" is forbidden for \"lantern\", use \"latarni*\""}},
        // Polish and Russian endings through '*'
        {"windows-1250", "With the lantern.", "Z latarnią.", {}},
        {"windows-1250", "With the lantern.", "Z latarką.",
         {"\"lantern\" should be translated as \"latarni*\""}},
        {"windows-1251", "With the sword.", "Мечом.", {}},
        {"windows-1251", "A sword.", "Меча нет, есть клинок.",
         {"\"клинок*\" is forbidden for \"sword\", use \"меч*\""}},
        // '*' needs its stem as a whole word's beginning
        {"windows-1251", "A sword.", "Отмеченный.", {"\"sword\" should be translated as \"меч*\""}},
        // case: "Order" matches only as written
        {"windows-1250", "In order to win.", "Aby wygrać.", {}},
        {"windows-1250", "The Order waits.", "Zakon czeka.", {}},
        {"windows-1250", "The Order waits.", "zakon czeka.",
         {"\"Order\" should be translated as \"Zakon\""}},
        // tokens: a term inside one is no term, a translation inside one no translation
        {"windows-1250", "Hello, <PlayerName>.", "Witaj, <PlayerName>.", {}},
        {"windows-1250", "Open the gate.", "Otwórz <brama>.",
         {"\"gate\" should be translated as \"brama\" or \"wrota\""}},
        // an empty translation is the empty check's
        {"windows-1250", "Open the gate.", "", {}},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(Check(g, c.translation, c.original, c.page), c.expected)
            << c.original << " / " << c.translation;
}

// Offsets and lengths count UTF-16 units of the searched text. "Ashen  Gate" starts at 4 and is 11
// units long, one more than the term, because the text has two spaces there. The shorter term
// "gate" is reported as well, at 11, inside the longer hit.
TEST(Glossary, FindsTermsForTheEditorInUtf16) {
    const auto g = Csv(Terms);
    ASSERT_TRUE(g);
    const std::u16string text = u"The Ashen  Gate, <PlayerName> and an order of the Order.";
    const std::vector<tlk::TermHit> hits = g->FindTerms(text);
    // Three hits: the name inside the token is not one, and neither is the lower-case "order".
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(g->Terms()[hits[0].term].term, "Ashen Gate");
    EXPECT_EQ(text.substr(hits[0].offset, hits[0].length), u"Ashen  Gate");
    EXPECT_EQ(g->Terms()[hits[1].term].term, "gate");
    EXPECT_EQ(text.substr(hits[1].offset, hits[1].length), u"Gate");
    EXPECT_EQ(g->Terms()[hits[2].term].term, "Order");
    // The last "Order" in the text is the capitalised one, the only place where this
    // case-sensitive term may match.
    EXPECT_EQ(hits[2].offset, text.rfind(u"Order"));
    EXPECT_EQ(g->Terms()[0].note, "the city's west gate");
}

// The tree walked from word starts against a plain search of every term at every place.
TEST(Glossary, MatcherAgreesWithAPlainSearchOnRandomTexts) {
    // A fixed seed makes a failing round repeatable, and the generator's numbers are the same with
    // each standard library.
    std::mt19937 random(27);
    // The space stands last: a remainder by 4 picks only letters, a remainder by 5 may pick the
    // space too. So few letters make matches and near misses frequent.
    const char letters[] = "abAB ";
    auto word = [&](std::size_t most) {
        std::string w;
        const std::size_t n = 1 + random() % most;
        for (std::size_t k = 0; k < n; ++k) w += letters[random() % 4];
        return w;
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<GlossaryTerm> terms;
        std::set<std::string> seen;
        // Runs until six different terms are found. About a third of them get a second word, and
        // about a third a '*' at the end.
        while (terms.size() < 6) {
            std::string t = word(3);
            if (random() % 3 == 0) t += " " + word(2);
            if (random() % 3 == 0) t += "*";
            std::string key = t;
            for (char &c : key) c = static_cast<char>(std::tolower(c));
            // Terms that differ only in case count as the same one here, and a repeated draw is
            // simply made again. The star belongs to the key, so "ab" and "ab*" may both be in one
            // glossary.
            if (!seen.insert(key).second) continue;
            GlossaryTerm term;
            term.term = t;
            terms.push_back(term);
        }
        std::string text;
        // From 0 to 39 characters, so an empty text is tried as well.
        const std::size_t length = random() % 40;
        while (text.size() < length) text += letters[random() % 5];

        std::string error;
        const auto g = Glossary::Make(terms, "r", &error);
        ASSERT_TRUE(g) << error;
        std::vector<tlk::TermHit> got;
        g->FindTerms(text, Page("windows-1252"), {}, &got);

        // Plain: every term at every place where a word may start, by the same rules.
        std::string lower = text;
        // None of these terms asks for exact case, so lowering both sides gives the comparison the
        // matcher should make. The texts are plain ASCII, for which tolower is enough.
        for (char &c : lower) c = static_cast<char>(std::tolower(c));
        // False past the end, so the callers need no bounds check of their own.
        auto isWord = [&](std::size_t i) { return i < lower.size() && lower[i] != ' '; };
        std::vector<tlk::TermHit> expected;
        for (std::size_t i = 0; i < lower.size(); ++i) {
            // A term may begin only at the first letter of a word; spaces and letters inside a
            // word are passed over.
            if (lower[i] == ' ' || (i > 0 && isWord(i - 1))) continue;
            for (std::uint32_t k = 0; k < g->Terms().size(); ++k) {
                // Read back from the glossary, so that k is the index the matcher's hits refer to.
                std::string p = g->Terms()[k].term;
                for (char &c : p) c = static_cast<char>(std::tolower(c));
                const bool star = p.back() == '*';
                if (star) p.pop_back();
                // One space of the pattern matches any run of spaces.
                std::size_t j = i, q = 0;
                // j walks through the text and q through the pattern. A mismatch leaves the loop
                // with q short of the pattern's end, and so does a text that ends too early.
                while (q < p.size() && j < lower.size()) {
                    if (p[q] == ' ') {
                        if (lower[j] != ' ') break;
                        while (j < lower.size() && lower[j] == ' ') ++j;
                        ++q;
                    } else if (p[q] == lower[j]) {
                        ++j;
                        ++q;
                    } else {
                        break;
                    }
                }
                // The pattern was not used up, so the term does not stand here.
                if (q < p.size()) continue;
                // With a star the hit takes in the rest of the word: in "abba", "ab*" goes from j
                // = 2 to 4 and gives length 4. Without one, a letter that follows means the term
                // is only part of a longer word, so "ab" gives nothing there.
                if (star)
                    while (isWord(j)) ++j;
                else if (isWord(j))
                    continue;
                expected.push_back({i, j - i, k});
            }
        }
        // The two searches may come upon their hits in different orders. Offset, length and term
        // together tell hits apart, so sorting by them leaves only real differences.
        auto order = [](const tlk::TermHit &a, const tlk::TermHit &b) {
            return std::tie(a.offset, a.length, a.term) < std::tie(b.offset, b.length, b.term);
        };
        std::sort(got.begin(), got.end(), order);
        std::sort(expected.begin(), expected.end(), order);
        ASSERT_EQ(got, expected) << "text \"" << text << "\"";
    }
}

// The same terms as in the CSV glossary of the next test. The definition corresponds to the note
// column, and the deprecated and superseded terms to the forbidden one. German stands in one entry
// only, which is enough to leave the translations' language open until it is named.
const char SameTermsTbx[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE martif PUBLIC "ISO 12200:1999A//DTD MARTIF core (DXFcdV04)//EN" "TBXcdv04.dtd">
<martif type="TBX" xml:lang="en">
<martifHeader><fileDesc><sourceDesc><p>test</p></sourceDesc></fileDesc></martifHeader>
<text><body>
<termEntry id="1">
  <descrip type="definition">the city's west gate</descrip>
  <langSet xml:lang="en"><tig><term>Ashen Gate</term></tig></langSet>
  <langSet xml:lang="pl">
    <tig><term>Popielna Brama</term></tig>
    <tig><term>Szara Brama</term>
      <termNote type="administrativeStatus">deprecatedTerm-admn-sts</termNote></tig>
  </langSet>
  <langSet xml:lang="de"><tig><term>Aschentor</term></tig></langSet>
</termEntry>
<termEntry id="2">
  <langSet xml:lang="en"><tig><term>gate</term></tig></langSet>
  <langSet xml:lang="pl"><tig><term>brama</term></tig><tig><term>wrota</term></tig></langSet>
</termEntry>
<termEntry id="3">
  <langSet xml:lang="en"><tig><term>lantern</term></tig></langSet>
  <langSet xml:lang="pl"><tig><term>latarni*</term></tig>
    <tig><term>lamp*</term><termNote type="administrativeStatus">supersededTerm-admn-sts</termNote></tig>
  </langSet>
</termEntry>
</body></text>
</martif>
)";

// The format a glossary comes from must not matter: both are built from equal terms, and the
// findings for the same texts must be equal word for word.
TEST(Glossary, CsvAndTbxWithTheSameTermsFindTheSame) {
    const auto csv =
        Csv("term,translations,forbidden,note\n"
            "Ashen Gate,Popielna Brama,Szara Brama,the city's west gate\n"
            "gate,brama|wrota,,\n"
            "lantern,latarni*,lamp*,\n");
    std::vector<GlossaryTerm> terms;
    std::string error;
    tlk::GlossaryOptions options;
    // Three languages: the translations' must be named; the source is martif's.
    EXPECT_FALSE(tlk::ParseTbxGlossary(SameTermsTbx, "g.tbx", options, &terms, &error));
    EXPECT_EQ(error, "g.tbx: holds de, pl besides en: choose the translations' language");
    options.targetLanguage = "PL-pl";  // no such tag: its first part picks pl
    ASSERT_TRUE(tlk::ParseTbxGlossary(SameTermsTbx, "g.tbx", options, &terms, &error)) << error;
    const auto tbx = Glossary::Make(terms, "g.tbx", &error);
    ASSERT_TRUE(tbx) << error;
    EXPECT_EQ(tbx->Terms()[0].note, "the city's west gate");

    // Forbidden forms, an allowed translation, missing translations, and the second alternative in
    // another case.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"At the Ashen Gate, by the lantern.", "Przy Szara Brama, lampa i brama."},
        {"At the Ashen Gate.", "Przy Popielna Brama."},
        {"A gate and a lantern.", "Drzwi i latarka."},
        {"A gate.", "Wrota."},
    };
    for (const auto &[original, translation] : entries)
        EXPECT_EQ(Check(csv, translation, original, "windows-1250"),
                  Check(tbx, translation, original, "windows-1250"))
            << original;
    // Two empty lists would be equal as well, so one entry is pinned down. "Drzwi i latarka."
    // translates neither term, since "latarka" does not begin with "latarni", and so gives two
    // findings.
    EXPECT_EQ(Check(csv, "Drzwi i latarka.", "A gate and a lantern.", "windows-1250").size(), 2u);
}

// Messages begin with file, line and column, counted from 1. The column is that of the field or
// character at fault: in "gate,brama,x" the surplus field starts at 12, and in the line
// gate,bra"ma the stray quote stands at 9.
TEST(Glossary, RefusesADamagedGlossarySayingWhere) {
    struct Case {
        const char *text, *expected;
    };
    // clang-format off
    const std::vector<Case> csv = {
        {"", "g.csv:1:1: expected a header line naming the columns (term, translations, forbidden, note, case)"},
        {"term,translation\n", "g.csv:1:6: unknown column \"translation\"; the columns are term, translations, forbidden, note and case"},
        {"note,translations\nx,y\n", "g.csv:1:1: the header line names no term column"},
        {"term,Term\n", "g.csv:1:6: the column term is named twice"},
        {"\xEF\xBB\xBFterm,translations\ngate,brama,x\n", "g.csv:2:12: more fields than the 2 columns the header line names"},
        {"term,translations\n\"gate,brama\n", "g.csv:2:1: the quoted field that starts here has no closing quote"},
        {"term,translations\ngate,bra\"ma\n", "g.csv:2:9: a quote inside an unquoted field: quote the whole field and double the quotes inside it"},
        {"translations,term\nbrama,ga*te\n", "g.csv:2:7: the term \"ga*te\" has '*' before its end"},
        {"term,translations\n,brama\n", "g.csv:2:1: the term \"\" is empty"},
        {"term,case\nOrder,maybe\n", "g.csv:2:7: expected yes or no for case, not \"maybe\""},
    };
    // clang-format on
    for (const Case &c : csv) {
        // A new list and a new error for each case, so nothing carries over from the one before.
        std::vector<GlossaryTerm> terms;
        std::string error;
        EXPECT_FALSE(tlk::ParseCsvGlossary(c.text, "g.csv", &terms, &error)) << c.text;
        EXPECT_EQ(error, c.expected);
    }
    // clang-format off
    const std::vector<Case> tbx = {
        {"<martif><text><body><termEntry>\n<langSet xml:lang=\"en\"><tig><term>a</tig>",
         "g.tbx:2:42: Opening and ending tag mismatch: term line 2 and tig"},
        {"<glossary/>", "g.tbx:1:10: expected a TBX document (martif), not glossary"},
        {"<martif><text><body><termEntry><langSet><tig><term>a</term></tig></langSet>"
         "</termEntry></body></text></martif>", "g.tbx:1:40: a langSet without xml:lang"},
        {"<martif><text><body><termEntry><langSet xml:lang=\"en\"><tig><term>a</term></tig>"
         "</langSet><langSet xml:lang=\"fr\"><tig><term>b</term></tig></langSet></termEntry>"
         "</body></text></martif>", "g.tbx: cannot tell which of en, fr is the original's language: name it"},
    };
    // clang-format on
    for (const Case &c : tbx) {
        // A fault at one place is given with its line and column. The last case concerns the
        // languages of the whole document, so its message names only the file.
        std::vector<GlossaryTerm> terms;
        std::string error;
        EXPECT_FALSE(tlk::ParseTbxGlossary(c.text, "g.tbx", {}, &terms, &error)) << c.text;
        EXPECT_EQ(error, c.expected);
    }
}

// XML from outside reads no file and expands no entity.
TEST(Glossary, TbxReadsNoExternalEntityAndRefusesEntityBombs) {
    ScratchDir dir;
    // The content is a marker: should it turn up in the error text, the entity was followed and
    // the file read.
    const std::string secret = dir.Write("secret.txt", "SECRET");
    // A URI the reader would accept on every system ("file:///C:/..." on Windows).
    const std::string uri = (secret.front() == '/' ? "file://" : "file:///") + secret;
    // The declaration stands on the second line, which is the line the error must name. The entity
    // is then used as a term, a place where its content would become part of the glossary.
    const std::string external = "<?xml version=\"1.0\"?>\n<!DOCTYPE martif [<!ENTITY x SYSTEM \"" +
                                 uri +
                                 "\">]>\n<martif xml:lang=\"en\"><text><body><termEntry>"
                                 "<langSet xml:lang=\"en\"><tig><term>&x;</term></tig></langSet>"
                                 "<langSet xml:lang=\"pl\"><tig><term>b</term></tig></langSet>"
                                 "</termEntry></body></text></martif>";
    std::vector<GlossaryTerm> terms;
    std::string error;
    EXPECT_FALSE(tlk::ParseTbxGlossary(external, "g.tbx", {}, &terms, &error));
    EXPECT_EQ(error.find("SECRET"), std::string::npos);
    // Refused at its declaration (whose column depends on the scratch folder's name).
    EXPECT_EQ(error.rfind("g.tbx:2:", 0), 0u) << error;
    EXPECT_NE(error.find(": the document declares the entity \"x\"; entity declarations are not "
                         "accepted"),
              std::string::npos)
        << error;

    // The entities build on each other: a1 is ten times a0, a2 is ten times a1, and so on up to
    // a10. Each level makes the expanded text ten times as long, while the document itself stays
    // small.
    std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE martif [\n<!ENTITY a0 \"lol\">\n";
    for (int k = 1; k <= 10; ++k)
        bomb += "<!ENTITY a" + std::to_string(k) + " \"" + [&] {
            std::string ten;
            for (int n = 0; n < 10; ++n) ten += "&a" + std::to_string(k - 1) + ";";
            return ten;
        }() + "\">\n";
    bomb += "]>\n";
    // Expanded, &a10; would be ten billion characters: in a text and in an attribute.
    for (const char *use : {"<martif xml:lang=\"en\"><text><body><termEntry><langSet "
                            "xml:lang=\"en\"><tig><term>&a10;</term></tig></langSet>",
                            "<martif xml:lang=\"&a10;\"><text><body>"}) {
        EXPECT_FALSE(tlk::ParseTbxGlossary(bomb + use, "g.tbx", {}, &terms, &error));
        // A search from the back that starts at 0 can match only at the very beginning, so this
        // tests the prefix.
        EXPECT_EQ(error.rfind("g.tbx:", 0), 0u) << error;
    }
}

// Ignoring works by finding and not by entry: two terms missing from the same translation must
// have different fingerprints, or setting one aside would hide the other.
TEST(Glossary, EachTermsFindingIsSetAsideAlone) {
    const auto g = Csv(Terms);
    // Unlike in Check, the default set of checks stays on. The texts are plain ASCII and so are
    // the same bytes in both pages.
    tlk::CheckOptions options;
    options.glossary = g;
    const tlk::TranslationChecker checker(options, Page("windows-1250"), Page("windows-1252"));
    std::vector<Finding> out;
    checker.CheckTexts(5, "Drzwi i latarka.", "", "A gate and a lantern.", "", &out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NE(out[0].fingerprint, out[1].fingerprint);

    ScratchDir dir;
    const std::string path = dir.File("t.tlk.ignore.jsonl");
    tlk::IgnoredFindings ignored;
    ignored.Ignore(out[0]);
    ignored.Ignore(out[1]);
    std::string error;
    ASSERT_TRUE(ignored.Save(path, &error)) << error;
    // A fresh object knows nothing but what Save wrote, so the counts below also test the file.
    tlk::IgnoredFindings loaded;
    ASSERT_TRUE(loaded.Load(path, &error)) << error;
    // RemoveIgnored shortens the list it is given, so it works on a copy and out stays complete
    // for the second round.
    std::vector<Finding> findings = out;
    EXPECT_EQ(loaded.RemoveIgnored(&findings), 2u);
    // From here only the second finding is still ignored, and the first must be the one left over.
    EXPECT_TRUE(loaded.Unignore(out[0]));
    findings = out;
    EXPECT_EQ(loaded.RemoveIgnored(&findings), 1u);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].message, out[0].message);
}

// The extension chooses the reader, and its case does not matter: terms.TBX is read as TBX. Errors
// carry the full path that was passed in.
TEST(Glossary, LoadsByExtensionAndNamesTheFileInErrors) {
    ScratchDir dir;
    std::string error;
    tlk::GlossaryOptions options;
    // SameTermsTbx holds two languages besides the original's, so loading it without this choice
    // would fail.
    options.targetLanguage = "pl";
    const auto tbx = tlk::LoadGlossary(dir.Write("terms.TBX", SameTermsTbx), options, &error);
    ASSERT_TRUE(tbx) << error;
    EXPECT_EQ(tbx->Terms().size(), 3u);
    const std::string bad = dir.Write("terms.csv", "term\n\"x\n");
    EXPECT_FALSE(tlk::LoadGlossary(bad, {}, &error));
    EXPECT_EQ(error, bad + ":2:1: the quoted field that starts here has no closing quote");
    EXPECT_FALSE(tlk::LoadGlossary(dir.File("none.csv"), {}, &error));
    // Only the beginning is compared, because the system's own words for the reason follow it.
    EXPECT_EQ(error.rfind(dir.File("none.csv") + ": cannot open: ", 0), 0u) << error;
}

}  // namespace
