// Glossaries in TBX (TBX-Basic), streamed through the safe XML reader of formats/Xml.h:
// no DTD, no external entity and no entity declaration is ever read.
#include <algorithm>
#include <map>

#include "formats/Xml.h"
#include "translation/Glossary.h"

namespace tlk {

namespace {

// Turns a TBX file into glossary terms in two steps. First a handler takes the XML reader's events
// one by one and gathers entries, each holding its terms by language; then, once the parse has
// succeeded, the source and target languages are chosen and the entries become GlossaryTerm
// records. The choice waits for the end because it depends on which languages the whole file
// holds. A reader keeps its state from one event to the next, so each parse starts with a new one.
struct TbxTerm {
    std::string text;
    bool forbidden = false;
};

struct TbxEntry {
    std::uint64_t line = 0;
    std::string note;
    // Keys keep the file's spelling, so "en" and "EN" are separate languages here; case is ignored
    // only when Choose compares them.
    std::map<std::string, std::vector<TbxTerm>> languages;  // by language as written
};

// Changes ASCII letters only and leaves the other bytes alone, so UTF-8 text stays valid; enough
// for language tags and status values.
std::string Lower(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Trimmed(const std::string &s) {
    const std::size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    // The search for the last character can't fail, since a non-blank one was found above. For " a
    // b " first is 1 and the last is 3, so 3 + 1 - 1 = 3 characters are kept: "a b".
    return s.substr(first, s.find_last_not_of(" \t\r\n") + 1 - first);
}

// Prefers xml:lang and falls back to a plain lang; empty when the element has neither.
std::string Language(const std::vector<xml::Attribute> &attributes) {
    const std::string_view *lang = xml::FindAttribute(attributes, "xml:lang");
    if (lang == nullptr) lang = xml::FindAttribute(attributes, "lang");
    return lang != nullptr ? std::string(*lang) : std::string();
}

std::string AttributeOf(const std::vector<xml::Attribute> &attributes, std::string_view name) {
    const std::string_view *value = xml::FindAttribute(attributes, name);
    return value != nullptr ? std::string(*value) : std::string();
}

// The entries of a TBX, language by language.
class TbxReader : public xml::Handler {
public:
    const std::vector<TbxEntry> &Entries() const { return entries_; }
    const std::string &DocumentLanguage() const { return documentLanguage_; }
    // False when the document had no root element at all.
    bool SawRoot() const { return sawRoot_; }

    // Opens the state that later events rely on. Elements are recognised only inside their
    // parents, through inEntry_ and inTig_; unknown elements pass without effect, so a wrapper
    // between a tig and its term does no harm.
    bool Start(std::string_view element, const std::vector<xml::Attribute> &attributes,
               std::string *error) override {
        const std::string name(element);
        if (!sawRoot_) {
            sawRoot_ = true;
            if (name != "martif" && name != "tbx") {
                *error = "expected a TBX document (martif), not " + name;
                return false;
            }
            documentLanguage_ = Language(attributes);
        } else if (name == "termEntry" || name == "conceptEntry") {
            entries_.emplace_back();
            // The line comes from the xml::Handler base and is taken as the entry opens; its terms
            // carry it later.
            entries_.back().line = line;
            inEntry_ = true;
        } else if (inEntry_ && (name == "langSet" || name == "langSec")) {
            language_ = Language(attributes);
            if (language_.empty()) {
                *error = "a " + name + " without xml:lang";
                return false;
            }
        } else if (inEntry_ && (name == "tig" || name == "ntig" || name == "termSec")) {
            // Starts from a blank term, so neither text nor a forbidden mark carries over from the
            // one before.
            tig_ = TbxTerm{};
            inTig_ = true;
        } else if (inTig_ && name == "term") {
            collect_ = &tig_.text;
        } else if (inTig_ && name == "termNote") {
            status_.clear();
            // A termNote of another type collects nothing, and End tells the two apart by whether
            // collect_ points at status_.
            collect_ =
                AttributeOf(attributes, "type") == "administrativeStatus" ? &status_ : nullptr;
        } else if (inEntry_ &&
                   (name == "note" ||
                    (name == "descrip" && AttributeOf(attributes, "type") == "definition"))) {
            note_.clear();
            // The first note or definition that isn't blank wins. A blank one leaves the entry's
            // note empty, so the next still gets its turn.
            collect_ = entries_.back().note.empty() ? &note_ : nullptr;
        }
        return true;
    }

    bool Text(std::string_view text, std::string *) override {
        // Appends rather than assigns, so text that comes in several pieces, or is split by child
        // elements, ends up joined.
        if (collect_ != nullptr) collect_->append(text);
        return true;
    }

    bool End(std::string_view element, std::string *) override {
        const std::string name(element);
        if (name == "term" || name == "termNote") {
            if (name == "termNote" && collect_ == &status_) {
                const std::string s = Lower(Trimmed(status_));
                // Looks for a part of the value, so both "deprecatedTerm-admn-sts" and a bare
                // "Deprecated" count, while "preferredTerm-admn-sts" doesn't.
                tig_.forbidden = s.find("deprecated") != std::string::npos ||
                                 s.find("superseded") != std::string::npos;
            }
            collect_ = nullptr;
        } else if ((name == "note" || name == "descrip") && collect_ == &note_) {
            entries_.back().note = Trimmed(note_);
            collect_ = nullptr;
        } else if (name == "tig" || name == "ntig" || name == "termSec") {
            tig_.text = Trimmed(tig_.text);
            // The term is stored only as its element closes, because the status that makes it
            // forbidden may follow its text. Blank terms and those outside a language are dropped,
            // so a language enters the map only with a real term.
            if (inEntry_ && !tig_.text.empty() && !language_.empty())
                entries_.back().languages[language_].push_back(tig_);
            inTig_ = false;
        } else if (name == "langSet" || name == "langSec") {
            // Cleared so that a term after this section can't be filed under its language.
            language_.clear();
        } else if (name == "termEntry" || name == "conceptEntry") {
            inEntry_ = false;
        }
        return true;
    }

private:
    bool sawRoot_ = false;
    std::string documentLanguage_;
    std::vector<TbxEntry> entries_;
    bool inEntry_ = false, inTig_ = false;
    std::string language_;
    TbxTerm tig_;
    std::string status_, note_;
    // Where Text puts characters: null to drop them, else a member of this same object. A copied
    // reader would still point into the one it was copied from.
    std::string *collect_ = nullptr;
};

std::vector<std::string> LanguagesOf(const std::vector<TbxEntry> &entries) {
    std::vector<std::string> languages;
    for (const TbxEntry &e : entries)
        for (const auto &[language, terms] : e.languages)
            if (std::find(languages.begin(), languages.end(), language) == languages.end())
                languages.push_back(language);
    // The order is by bytes of the tag, which makes the lists in error messages and the result of
    // TbxLanguages independent of the order of entries.
    std::sort(languages.begin(), languages.end());
    return languages;
}

// The file's language that `wanted` names: the same tag in any case, else the only one
// with its first part ("pl" for "pl-PL"). Empty when none or several fit.
std::string Choose(const std::vector<std::string> &languages, const std::string &wanted) {
    const std::string w = Lower(wanted);
    // The whole tag goes first: with "en" and "en-US" in the file, "en-US" finds itself, though
    // the first parts alone would fit both.
    for (const std::string &l : languages)
        if (Lower(l) == w) return l;
    auto primary = [](const std::string &tag) {
        return Lower(tag.substr(0, tag.find_first_of("-_")));
    };
    std::string found;
    for (const std::string &l : languages) {
        if (primary(l) != primary(wanted)) continue;
        // A second fit makes the choice ambiguous: "en" against "en-GB" and "en-US" gives empty
        // rather than the first of them.
        if (!found.empty()) return {};
        found = l;
    }
    return found;
}

std::string List(const std::vector<std::string> &items) {
    std::string s;
    for (const std::string &i : items) s += (s.empty() ? "" : ", ") + i;
    return s;
}

// Settles the two languages, then builds the terms. On failure *terms is left as it was; on
// success it is replaced, not added to.
bool FromEntries(const TbxReader &reader, const std::string &name, const GlossaryOptions &options,
                 std::vector<GlossaryTerm> *terms, std::string *error) {
    if (!reader.SawRoot()) {
        *error = name + ":1:1: expected a TBX document (martif)";
        return false;
    }
    const std::vector<std::string> languages = LanguagesOf(reader.Entries());
    // A TBX without terms is a valid, empty glossary, even when the options name languages it
    // lacks.
    if (languages.empty()) {
        terms->clear();
        return true;
    }
    std::string source, target;
    if (!options.sourceLanguage.empty()) {
        source = Choose(languages, options.sourceLanguage);
        if (source.empty()) {
            *error = name + ": holds no terms in " + options.sourceLanguage + " (it holds " +
                     List(languages) + ")";
            return false;
        }
    }
    if (!options.targetLanguage.empty()) {
        target = Choose(languages, options.targetLanguage);
        if (target.empty()) {
            *error = name + ": holds no terms in " + options.targetLanguage + " (it holds " +
                     List(languages) + ")";
            return false;
        }
    }
    // The order of these fallbacks matters: the caller's choice, then the document's own language,
    // then elimination. The last needs a known target and exactly two languages: "en" and "pl"
    // with target "pl" leave "en".
    if (source.empty() && !reader.DocumentLanguage().empty())
        source = Choose(languages, reader.DocumentLanguage());
    if (source.empty() && !target.empty() && languages.size() == 2)
        source = languages[0] == target ? languages[1] : languages[0];
    if (source.empty()) {
        *error = name + ": cannot tell which of " + List(languages) +
                 " is the original's language: name it";
        return false;
    }
    if (target.empty()) {
        std::vector<std::string> others;
        for (const std::string &l : languages)
            if (l != source) others.push_back(l);
        // Without a named target, the one language besides the source is taken; none or several is
        // an error, and the message lists the candidates.
        if (others.size() != 1) {
            *error = name + (others.empty() ? ": holds no translations of its " + source + " terms"
                                            : ": holds " + List(others) + " besides " + source +
                                                  ": choose the translations' language");
            return false;
        }
        target = others[0];
    }
    std::vector<GlossaryTerm> read;
    for (const TbxEntry &e : reader.Entries()) {
        const auto s = e.languages.find(source);
        if (s == e.languages.end()) continue;
        GlossaryTerm base;
        base.line = e.line;
        base.note = e.note;
        // An entry lacking the target language still yields its terms, with no translations or
        // forbidden forms.
        if (const auto t = e.languages.find(target); t != e.languages.end())
            for (const TbxTerm &term : t->second)
                (term.forbidden ? base.forbidden : base.translations).push_back(term.text);
        for (const TbxTerm &term : s->second) {
            if (term.forbidden) continue;  // a deprecated original is no longer in the texts
            // Each source term gets its own copy of the entry's forms. Two source terms with two
            // good translations and one deprecated make two records, each with two translations
            // and one forbidden form.
            GlossaryTerm g = base;
            g.term = term.text;
            read.push_back(std::move(g));
        }
    }
    *terms = std::move(read);
    return true;
}

}  // namespace

bool ParseTbxGlossary(std::string_view text, const std::string &name,
                      const GlossaryOptions &options, std::vector<GlossaryTerm> *terms,
                      std::string *error) {
    TbxReader reader;
    // Entries are looked at only after the whole text has parsed, so a broken document never gives
    // a partial glossary.
    return xml::Parse(text, name, reader, error) &&
           FromEntries(reader, name, options, terms, error);
}

bool ReadTbxGlossary(const std::string &path, const GlossaryOptions &options,
                     std::vector<GlossaryTerm> *terms, std::string *error) {
    TbxReader reader;
    return xml::ParseFile(path, reader, error) && FromEntries(reader, path, options, terms, error);
}

bool TbxLanguages(const std::string &path, std::vector<std::string> *languages,
                  std::string *error) {
    TbxReader reader;
    if (!xml::ParseFile(path, reader, error)) return false;
    *languages = LanguagesOf(reader.Entries());
    return true;
}

}  // namespace tlk
