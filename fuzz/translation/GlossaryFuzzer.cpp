// libFuzzer target over one glossary reader (CSV or TBX, chosen when building with
// TLK_FUZZ_GLOSSARY). Any bytes must either read or be refused with an error text that
// names the file; nothing may crash, read outside a buffer, load a file or run away with
// memory. A glossary that reads is made ready and checked against a few texts, so that
// the matcher meets whatever terms the reader lets through.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"
#include "translation/Glossary.h"

namespace {

constexpr bool Tbx = TLK_FUZZ_GLOSSARY;
constexpr std::size_t MaxInput = 1u << 20;

void Fail(const char *what, const std::string &detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

const platform::CodePage &Western() {
    static const platform::CodePage page = [] {
        platform::CodePage p;
        if (!platform::CodePage::Load("windows-1252", &p)) std::abort();
        return p;
    }();
    return page;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > MaxInput) return -1;
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    std::vector<tlk::GlossaryTerm> terms;
    std::string error;
    tlk::GlossaryOptions options;
    if (Tbx) options.targetLanguage = "pl";
    const bool read = Tbx ? tlk::ParseTbxGlossary(input, "g.tbx", options, &terms, &error)
                          : tlk::ParseCsvGlossary(input, "g.csv", &terms, &error);
    if (!read) {
        if (error.rfind(Tbx ? "g.tbx" : "g.csv", 0) != 0)
            Fail("an error that names no file", error);
        return 0;
    }
    const auto glossary = tlk::Glossary::Make(std::move(terms), "g", &error);
    if (!glossary) {
        if (error.empty()) Fail("refused without a reason", "");
        return 0;
    }
    // Texts with tokens, line breaks, letters of both cases and the raw input's start.
    const std::string original = "The Gate of <PlayerName>,\r\nthe gate's ASHEN lantern. " +
                                 std::string(input.substr(0, 200));
    const std::string translation =
        "Brama <PlayerName>, latarnia i lampa. " + std::string(input.substr(input.size() / 2, 200));
    const std::vector<tlk::TextSpan> tokens = {{12, 12}};
    std::vector<tlk::GlossaryProblem> problems;
    glossary->Check(translation, Western(), {}, original, Western(), tokens, &problems);
    for (const tlk::GlossaryProblem &p : problems)
        if (p.term >= glossary->Terms().size() || p.message.empty())
            Fail("a problem without its term or message", p.message);
    std::vector<tlk::TermHit> hits;
    glossary->FindTerms(original, Western(), tokens, &hits);
    for (const tlk::TermHit &h : hits)
        if (h.offset + h.length > original.size() || h.term >= glossary->Terms().size())
            Fail("a hit outside the text", std::to_string(h.offset));
    std::u16string wide(original.begin(), original.end());
    for (const tlk::TermHit &h : glossary->FindTerms(wide))
        if (h.offset + h.length > wide.size())
            Fail("a hit outside the text", std::to_string(h.offset));
    return 0;
}
