#pragma once
// A team's glossary: the game's terms, the translations each must be given and the forms
// it must not be given, read from CSV or TBX, and the check that a translated text keeps
// to it.
//
// A term matches whole words, ignoring case unless the term says otherwise; a term, a
// translation or a forbidden form may end in '*' for any ending ("меч*" matches "меча"
// and "мечом"). Runs of whitespace match any run of whitespace. Nothing matches in or
// across a token (<PlayerName>).
//
// Matching walks one tree of all the terms from each place a word may start, so a text
// costs about one step per word whatever the number of terms.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"

namespace tlk {

struct GlossaryTerm {
    std::string term;  // UTF-8, as the glossary writes it
    std::vector<std::string> translations;
    std::vector<std::string> forbidden;
    std::string note;
    bool caseSensitive = false;  // the term and its forms match only in their own case
    std::uint64_t line = 0;      // where the glossary defines it (1-based); 0 when unknown
};

// A place in a text: offset and length in the text's code units (bytes of a
// single-byte text, units of UTF-16).
struct TextSpan {
    std::size_t offset = 0;
    std::size_t length = 0;
    bool operator==(const TextSpan &) const = default;
};

// Where a term of the glossary stands in a text.
struct TermHit {
    std::size_t offset = 0;  // code units, as TextSpan
    std::size_t length = 0;
    std::uint32_t term = 0;  // its index in Terms()
    bool operator==(const TermHit &) const = default;
};

// What an entry's translation does wrong with one term of its original.
struct GlossaryProblem {
    std::uint32_t term = 0;
    bool missing = false;              // none of the term's translations stands in it
    std::vector<std::uint32_t> found;  // the term's forbidden forms that do (indexes)
    std::string message;               // UTF-8, for people
};

class Glossary {
public:
    ~Glossary();
    Glossary(const Glossary &) = delete;
    Glossary &operator=(const Glossary &) = delete;

    // Terms written twice (the same words in the same case rule) become one, with the
    // translations and forbidden forms of both. Null with the reason in *error when a
    // term is empty or has '*' anywhere but at its end; `name` (the file) starts the
    // reason: "NAME:LINE: ...".
    static std::shared_ptr<const Glossary> Make(std::vector<GlossaryTerm> terms,
                                                const std::string &name, std::string *error);

    const std::vector<GlossaryTerm> &Terms() const { return terms_; }

    // The terms of a text in a code page, in order of place (a place that begins two
    // terms gives both, the longer first). Tokens (spans of the text) are left out.
    void FindTerms(std::string_view text, const platform::CodePage &page,
                   std::span<const TextSpan> tokens, std::vector<TermHit> *out) const;
    // The same for the editor's UTF-16; tokens found by the default token shape (see
    // DefaultTokenPattern in TranslationChecks.h).
    std::vector<TermHit> FindTerms(std::u16string_view text) const;

    // The problems of a translation against its original, each text in its own page with
    // its tokens. One problem per term of the original, in the order of Terms().
    void Check(std::string_view text, const platform::CodePage &page,
               std::span<const TextSpan> tokens, std::string_view original,
               const platform::CodePage &originalPage, std::span<const TextSpan> originalTokens,
               std::vector<GlossaryProblem> *out) const;

    // Internal: the tree of patterns and a text made ready for it.
    struct Trie;
    struct Prepared;

private:
    Glossary();

    std::vector<GlossaryTerm> terms_;
    std::unique_ptr<Trie> source_;  // the terms
    std::unique_ptr<Trie> target_;  // their translations and forbidden forms
    struct Forms;
    std::unique_ptr<Forms> forms_;
};

// ---------------------------------------------------------------------------------------
// Glossary files

struct GlossaryOptions {
    // TBX: the language of the originals (the reference's), "en" or "en-US"; empty for
    // the file's own (martif's xml:lang) or, when the file holds two, the one that is
    // not the target.
    std::string sourceLanguage;
    // TBX: the language of the translations; may be empty when the file holds only one
    // besides the source.
    std::string targetLanguage;
};

// CSV: a header line naming the columns (term, and any of translations, forbidden,
// note, case; in any order, any case), then a term a line. Translations and forbidden
// forms are separated by '|'; "case" is "yes" for a term that must match in its case.
bool ReadCsvGlossary(const std::string &path, std::vector<GlossaryTerm> *terms, std::string *error);
bool ParseCsvGlossary(std::string_view text, const std::string &name,
                      std::vector<GlossaryTerm> *terms, std::string *error);

// TBX (TBX-Basic): martif › text › body › termEntry › langSet xml:lang › tig › term.
// A term whose termNote type="administrativeStatus" is deprecatedTerm-admn-sts or
// supersededTerm-admn-sts (or says deprecated or superseded) is a forbidden form of the
// entry's terms; a note or definition of the entry is its note. Read through
// formats/Xml.h: no DTD, no external entity, no entity declaration.
bool ReadTbxGlossary(const std::string &path, const GlossaryOptions &options,
                     std::vector<GlossaryTerm> *terms, std::string *error);
bool ParseTbxGlossary(std::string_view text, const std::string &name,
                      const GlossaryOptions &options, std::vector<GlossaryTerm> *terms,
                      std::string *error);
// The languages a TBX holds (as written, sorted, each once), for choosing the target.
bool TbxLanguages(const std::string &path, std::vector<std::string> *languages, std::string *error);

// A glossary file by its extension (.tbx or .xml: TBX; anything else: CSV), made ready.
// Null with "FILE:LINE:COLUMN: what" (or "FILE: ...") in *error.
std::shared_ptr<const Glossary> LoadGlossary(const std::string &path,
                                             const GlossaryOptions &options, std::string *error);

}  // namespace tlk
