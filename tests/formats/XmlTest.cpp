// Outside XML is read as events or as a tree; documents that declare entities or point
// at other files are refused or left unresolved, and every failure names its place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/Xml.h"
#include "support/TestBuilder.h"

using namespace testing_tlk;
using tlk::xml::Attribute;

namespace {

// Writes the events down as one line each: "<name a=v>", "</name>", "'text'".
class Recorder : public tlk::xml::Handler {
public:
    std::string log;
    // Counts the bytes of each Text call on its own, so a test can show that no text arrived even
    // when Parse returns an error instead of the log.
    std::size_t textBytes = 0;
    std::string failOn;  // an element whose start the handler refuses

    // A refusal takes both steps: the reason goes into *error and false is returned. The refused
    // element is not logged, because the name is checked first.
    bool Start(std::string_view name, const std::vector<Attribute> &attributes,
               std::string *error) override {
        if (name == failOn) {
            *error = "no " + std::string(name) + " here";
            return false;
        }
        log += "<" + std::string(name);
        for (const Attribute &a : attributes)
            log += " " + std::string(a.name) + "=" + std::string(a.value);
        log += ">";
        return true;
    }
    bool End(std::string_view name, std::string *) override {
        log += "</" + std::string(name) + ">";
        return true;
    }
    bool Text(std::string_view text, std::string *) override {
        textBytes += text.size();
        // One run of text may arrive in several calls. A log ending in a quote means the last
        // event was text, since tags end in '>', so the closing quote is dropped and the run goes
        // on: 'x ' followed by & becomes 'x &'. The expected logs therefore don't depend on where
        // the parser splits text.
        if (log.empty() || log.back() != '\'')
            log += "'";
        else
            log.pop_back();
        log += std::string(text) + "'";
        return true;
    }
};

// Returns the log on success, or "ERROR " and the message on failure. The recorder belongs to the
// caller and is not cleared here, so a second successful parse with it would add to the first log.
std::string Parse(const std::string &bytes, Recorder *recorder) {
    std::string error;
    if (!tlk::xml::Parse(bytes, "in.xml", *recorder, &error)) return "ERROR " + error;
    return recorder->log;
}

TEST(Xml, DeliversElementsAttributesAndDecodedText) {
    Recorder r;
    // The declaration and the DOCTYPE leave nothing in the log, the CDATA section joins the text
    // before it, and <b/> yields a start and an end.
    EXPECT_EQ(Parse("<?xml version='1.0'?>\n<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">\n"
                    "<a xml:lang=\"de\" n='1'>x &amp; &lt;y&gt; &#x1F600;&quot;"
                    "<![CDATA[<raw>&]]><b/></a>",
                    &r),
              "<a xml:lang=de n=1>'x & <y> \xF0\x9F\x98\x80\"<raw>&'<b></b></a>");
}

TEST(Xml, ReadsUtf16AsUtf8) {
    // "<a>é</a>" in UTF-16LE with its byte order mark.
    std::string bytes = "\xFF\xFE";
    // Each code unit is written low byte first. U+1F600 takes two units, D83D and DE00, so it goes
    // in as 3D D8 00 DE and must come out as one four-byte UTF-8 character.
    for (char16_t c : std::u16string(u"<a>\u00E9\U0001F600</a>")) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    Recorder r;
    EXPECT_EQ(Parse(bytes, &r), "<a>'\xC3\xA9\xF0\x9F\x98\x80'</a>");
}

TEST(Xml, RefusesEveryEntityDeclarationBeforeExpandingAny) {
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n";
    for (int i = 1; i <= 9; ++i)
        laughs += " <!ENTITY lol" + std::to_string(i) + " \"" + [&] {
            std::string refs;
            for (int k = 0; k < 10; ++k)
                refs += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
            return refs;
        }() + "\">\n";
    laughs += "]>\n<lolz>&lol9;</lolz>\n";
    // No nesting here: one entity of 50,000 bytes used 50,000 times would come to 2.5 billion
    // bytes.
    const std::string quadratic = "<!DOCTYPE q [<!ENTITY a \"" + std::string(50000, 'a') +
                                  "\">]><q>" +
                                  [] {
                                      std::string refs;
                                      for (int k = 0; k < 50000; ++k) refs += "&a;";
                                      return refs;
                                  }() +
                                  "</q>";
    // clang-format off
    const struct { const char *name; std::string doc; std::string error; } cases[] = {
        {"billion laughs", laughs, "in.xml:3:"},
        {"quadratic blow-up", quadratic, "in.xml:1:"},
        {"external entity", "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><x>&e;</x>",
         "in.xml:1:"},
        {"parameter entity", "<!DOCTYPE x [<!ENTITY % p SYSTEM \"http://example.invalid/p\"> %p;]><x/>",
         "in.xml:1:"},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        const std::string result = Parse(c.doc, &r);
        // rfind from position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(result.rfind("ERROR " + c.error, 0), 0u) << result;
        EXPECT_NE(result.find("entity declarations are not accepted"), std::string::npos) << result;
        EXPECT_EQ(r.textBytes, 0u);
    }
}

TEST(Xml, NeverReadsTheDtdADocumentNames) {
    ScratchDir dir;
    // Were the DTD read, &secret; would become its text.
    const std::string &dtd = dir.Write("evil.dtd", "<!ENTITY secret \"LEAKED\">");
    Recorder r;
    // Either outcome will do, an error or a log, as long as the DTD's text is in neither.
    const std::string result = Parse("<!DOCTYPE x SYSTEM \"" + dtd + "\"><x>a&secret;b</x>", &r);
    EXPECT_EQ(result.find("LEAKED"), std::string::npos) << result;
}

// Lines and columns count from 1, and the column given is the one just past the offending markup:
// "<b></a>" fills columns 1 to 7, hence 2:8, and "  &nope;" fills 1 to 8, hence 2:9.
TEST(Xml, FailuresNameFileLineAndColumn) {
    // clang-format off
    const struct { const char *doc; const char *error; } cases[] = {
        {"<a>\n<b></a>", "in.xml:2:8: "},
        {"<a>\n  &nope;</a>", "in.xml:2:9: "},
        {"<a x='1' x='2'/>", "in.xml:1:"},
        {"", "in.xml:1:1: "},
        {"<a>text", "in.xml:1:"},
        {"<a/><b/>", "in.xml:1:"},
        {"<a>\n\n  <stop/></a>", "in.xml:3:"},  // the handler's own refusal
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.doc);
        Recorder r;
        // Set for every case, but only the last document has such an element.
        r.failOn = "stop";
        const std::string result = Parse(c.doc, &r);
        EXPECT_EQ(result.rfind(std::string("ERROR ") + c.error, 0), 0u) << result;
    }
    Recorder r;
    r.failOn = "stop";
    EXPECT_NE(Parse("<a>\n<stop/></a>", &r).find("in.xml:2:"), std::string::npos);
    EXPECT_NE(Parse("<a>\n<stop/></a>", &r).find(": no stop here"), std::string::npos);
}

TEST(Xml, ReadsAFileInPiecesAndTellsAMissingOne) {
    ScratchDir dir;
    // Texts that straddle the reader's pieces come out whole.
    std::string doc = "<r>";
    std::string expected = "<r>";
    // The document comes to a little over a megabyte, with a reference and a two-byte character in
    // each text, so that some are likely to fall on a boundary between pieces.
    for (int i = 0; i < 30000; ++i) {
        const std::string text = "unit " + std::to_string(i) + " &amp; \xC3\xA9";
        doc += "<u n='" + std::to_string(i) + "'>" + text + "</u>";
        expected +=
            "<u n=" + std::to_string(i) + ">'unit " + std::to_string(i) + " & \xC3\xA9'</u>";
    }
    doc += "</r>";
    expected += "</r>";
    Recorder r;
    std::string error;
    ASSERT_TRUE(tlk::xml::ParseFile(dir.Write("big.xml", doc), r, &error)) << error;
    EXPECT_EQ(r.log, expected);

    const std::string missing = dir.Path() + "/missing.xml";
    EXPECT_FALSE(tlk::xml::ParseFile(missing, r, &error));
    // A file that can't be opened has no line or column, so the message starts with the path
    // alone.
    EXPECT_EQ(error.rfind(missing + ": cannot open: ", 0), 0u) << error;
}

TEST(Xml, BuildsATree) {
    tlk::xml::Node root;
    std::string error;
    ASSERT_TRUE(tlk::xml::ParseTree("<a k='v'>\n x<b>y</b>z\n<c/></a>", "t.xml", &root, &error))
        << error;
    EXPECT_EQ(root.name, "a");
    ASSERT_NE(root.Attr("k"), nullptr);
    EXPECT_EQ(*root.Attr("k"), "v");
    EXPECT_EQ(root.Attr("x"), nullptr);
    // The text of the descendants is joined in document order: "\n x", "y", "z\n", and nothing
    // from c.
    EXPECT_EQ(root.AllText(), "\n xyz\n");
    // Stops the test here if the count is wrong, since the lines below index into children.
    ASSERT_EQ(root.children.size(), 4u);  // text, b, text, c
    EXPECT_EQ(root.children[1].name, "b");
    EXPECT_EQ(root.children[3].name, "c");
    EXPECT_EQ(root.children[3].line, 3u);
    EXPECT_FALSE(tlk::xml::ParseTree("<a>", "t.xml", &root, &error));
}

}  // namespace
