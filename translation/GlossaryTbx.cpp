// Glossaries in TBX (TBX-Basic), read with libxml2's streaming reader. A glossary comes
// from outside: the reader never loads a DTD or an external entity, touches no network,
// and refuses entity references outright, so that no document can make it read files or
// expand entities into gigabytes.
#include <libxml/xmlreader.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/FileIO.h"
#include "platform/SysError.h"
#include "translation/Glossary.h"

namespace tlk {

namespace {

// Documents larger than this are no glossary anyone keeps by hand or exports.
constexpr std::uint64_t MaxTbxBytes = std::uint64_t{256} << 20;

struct TbxTerm {
    std::string text;
    bool forbidden = false;
};

struct TbxEntry {
    std::uint64_t line = 0;
    std::string note;
    std::map<std::string, std::vector<TbxTerm>> languages;  // by language as written
};

std::string Lower(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Trimmed(const std::string &s) {
    const std::size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") + 1 - first);
}

const char *Text(const xmlChar *s) {
    return reinterpret_cast<const char *>(s);
}

class TbxReader {
public:
    explicit TbxReader(const std::string &name) : name_(name) {}

    // Reads every entry; false with "NAME:LINE:COLUMN: what" in *error.
    bool Run(std::string_view text, std::string *error) {
        text_ = text;
        if (text.size() > MaxTbxBytes) {
            *error = name_ + ": larger than any glossary this program reads (256 MiB)";
            return false;
        }
        // No DTD, no external entity, no network; entities are left as references,
        // which Next refuses.
        xmlTextReaderPtr reader = xmlReaderForMemory(
            text.data(), static_cast<int>(text.size()), nullptr, nullptr,
            XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
        if (reader == nullptr) {
            *error = name_ + ": not enough memory to read it";
            return false;
        }
        xmlTextReaderSetStructuredErrorHandler(reader, &TbxReader::OnError, this);
        bool ok = true;
        for (;;) {
            const int got = xmlTextReaderRead(reader);
            if (got == 0) break;
            if (got < 0 || !error_.empty()) {
                if (error_.empty()) error_ = At(reader) + "not well-formed XML";
                ok = false;
                break;
            }
            if (!Node(reader)) {
                ok = false;
                break;
            }
        }
        if (ok && !sawRoot_) {
            error_ = name_ + ":1:1: expected a TBX document (martif)";
            ok = false;
        }
        xmlFreeTextReader(reader);
        if (!ok) *error = error_;
        return ok;
    }

    const std::vector<TbxEntry> &Entries() const { return entries_; }
    const std::string &DocumentLanguage() const { return documentLanguage_; }

private:
    static void OnError(void *self, xmlErrorPtr e) {
        auto *reader = static_cast<TbxReader *>(self);
        if (e == nullptr || e->level < XML_ERR_ERROR || !reader->error_.empty()) return;
        std::string message = e->message != nullptr ? Trimmed(e->message) : "not well-formed XML";
        reader->error_ = reader->name_ + ":" + std::to_string(e->line > 0 ? e->line : 1) + ":" +
                         std::to_string(e->int2 > 0 ? e->int2 : 1) + ": " + message;
    }

    // Where the parser is: past the node being read.
    std::string At(xmlTextReaderPtr reader) const {
        const int line = xmlTextReaderGetParserLineNumber(reader);
        const int column = xmlTextReaderGetParserColumnNumber(reader);
        return name_ + ":" + std::to_string(line > 0 ? line : 1) + ":" +
               std::to_string(column > 0 ? column : 1) + ": ";
    }

    // Where the element being read begins: its line is the node's, and its column that
    // of the last "<NAME" on that line before where the parser is.
    std::string AtElement(xmlTextReaderPtr reader, const std::string &name) const {
        const xmlNodePtr node = xmlTextReaderCurrentNode(reader);
        const long line = node != nullptr ? xmlGetLineNo(node) : -1;
        if (line <= 0) return At(reader);
        std::size_t begin = 0;
        for (long k = 1; k < line && begin != std::string_view::npos; ++k) {
            begin = text_.find('\n', begin);
            if (begin != std::string_view::npos) ++begin;
        }
        if (begin == std::string_view::npos) return At(reader);
        std::size_t end = text_.find('\n', begin);
        if (end == std::string_view::npos) end = text_.size();
        const std::string_view lineText = text_.substr(begin, end - begin);
        std::size_t limit = lineText.size();
        if (xmlTextReaderGetParserLineNumber(reader) == line) {
            const int column = xmlTextReaderGetParserColumnNumber(reader);
            if (column > 0) limit = std::min<std::size_t>(limit, static_cast<std::size_t>(column));
        }
        std::size_t found = std::string_view::npos;
        for (std::size_t at = lineText.find("<" + name); at != std::string_view::npos && at < limit;
             at = lineText.find("<" + name, at + 1))
            found = at;
        if (found == std::string_view::npos) return At(reader);
        std::uint64_t column = 1;
        for (std::size_t i = 0; i < found; ++i)
            if ((static_cast<unsigned char>(lineText[i]) & 0xC0) != 0x80) ++column;
        return name_ + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
    }

    static std::string Attribute(xmlTextReaderPtr reader, const char *name) {
        xmlChar *value = xmlTextReaderGetAttribute(reader, BAD_CAST name);
        if (value == nullptr) return {};
        std::string s = Text(value);
        xmlFree(value);
        return s;
    }

    static std::string Language(xmlTextReaderPtr reader) {
        xmlChar *value = xmlTextReaderGetAttributeNs(reader, BAD_CAST "lang", XML_XML_NAMESPACE);
        if (value == nullptr) return Attribute(reader, "lang");
        std::string s = Text(value);
        xmlFree(value);
        return s;
    }

    bool Node(xmlTextReaderPtr reader) {
        const int type = xmlTextReaderNodeType(reader);
        if (type == XML_READER_TYPE_ENTITY_REFERENCE || type == XML_READER_TYPE_ENTITY) {
            error_ = At(reader) + "entity references are not read in a glossary";
            return false;
        }
        // A document that declares entities is refused as soon as its DOCTYPE is read.
        if (type == XML_READER_TYPE_DOCUMENT_TYPE) {
            const xmlNodePtr node = xmlTextReaderCurrentNode(reader);
            const auto *dtd = node != nullptr && node->type == XML_DTD_NODE
                                  ? reinterpret_cast<const xmlDtd *>(node)
                                  : nullptr;
            if (dtd != nullptr && (dtd->entities != nullptr || dtd->pentities != nullptr)) {
                error_ = At(reader) + "entity declarations are not read in a glossary";
                return false;
            }
        }
        const char *local = Text(xmlTextReaderConstLocalName(reader));
        const std::string name = local != nullptr ? local : "";
        if (type == XML_READER_TYPE_ELEMENT) {
            const bool empty = xmlTextReaderIsEmptyElement(reader) != 0;
            if (!sawRoot_) {
                sawRoot_ = true;
                if (name != "martif" && name != "tbx") {
                    error_ =
                        AtElement(reader, name) + "expected a TBX document (martif), not " + name;
                    return false;
                }
                documentLanguage_ = Language(reader);
            } else if (name == "termEntry" || name == "conceptEntry") {
                entries_.emplace_back();
                entries_.back().line = static_cast<std::uint64_t>(
                    std::max(1, xmlTextReaderGetParserLineNumber(reader)));
                inEntry_ = true;
            } else if (inEntry_ && (name == "langSet" || name == "langSec")) {
                language_ = Language(reader);
                if (language_.empty()) {
                    error_ = AtElement(reader, name) + "a " + name + " without xml:lang";
                    return false;
                }
            } else if (inEntry_ && (name == "tig" || name == "ntig" || name == "termSec")) {
                tig_ = TbxTerm{};
                inTig_ = true;
            } else if (inTig_ && name == "term") {
                collect_ = &tig_.text;
            } else if (inTig_ && name == "termNote") {
                status_.clear();
                collect_ = Attribute(reader, "type") == "administrativeStatus" ? &status_ : nullptr;
            } else if (inEntry_ &&
                       (name == "note" ||
                        (name == "descrip" && Attribute(reader, "type") == "definition"))) {
                note_.clear();
                collect_ = entries_.back().note.empty() ? &note_ : nullptr;
            }
            if (!empty) return true;
            // An empty element ends at once.
        }
        if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE ||
            type == XML_READER_TYPE_WHITESPACE || type == XML_READER_TYPE_CDATA) {
            if (collect_ != nullptr) {
                const char *value = Text(xmlTextReaderConstValue(reader));
                if (value != nullptr) *collect_ += value;
            }
            return true;
        }
        if (type == XML_READER_TYPE_END_ELEMENT || type == XML_READER_TYPE_ELEMENT) {
            if (name == "term" || name == "termNote") {
                if (name == "termNote" && collect_ == &status_) {
                    const std::string s = Lower(Trimmed(status_));
                    tig_.forbidden = s.find("deprecated") != std::string::npos ||
                                     s.find("superseded") != std::string::npos;
                }
                collect_ = nullptr;
            } else if ((name == "note" || name == "descrip") && collect_ == &note_) {
                entries_.back().note = Trimmed(note_);
                collect_ = nullptr;
            } else if (name == "tig" || name == "ntig" || name == "termSec") {
                tig_.text = Trimmed(tig_.text);
                if (inEntry_ && !tig_.text.empty() && !language_.empty())
                    entries_.back().languages[language_].push_back(tig_);
                inTig_ = false;
            } else if (name == "langSet" || name == "langSec") {
                language_.clear();
            } else if (name == "termEntry" || name == "conceptEntry") {
                inEntry_ = false;
            }
        }
        return true;
    }

    std::string name_;
    std::string_view text_;
    std::string error_;
    bool sawRoot_ = false;
    std::string documentLanguage_;
    std::vector<TbxEntry> entries_;
    bool inEntry_ = false, inTig_ = false;
    std::string language_;
    TbxTerm tig_;
    std::string status_, note_;
    std::string *collect_ = nullptr;
};

bool ReadWholeFile(const std::string &path, std::string *out, std::string *error) {
    const platform::FileHandle file = platform::OpenForReading(path.c_str());
    if (file == platform::InvalidFile) {
        *error = path + ": cannot open: " + platform::SystemErrorText(platform::LastErrorCode());
        return false;
    }
    std::uint64_t size = 0;
    bool ok = platform::FileSize(file, &size);
    if (ok && size > MaxTbxBytes) {
        platform::CloseFile(file);
        *error = path + ": larger than any glossary this program reads (256 MiB)";
        return false;
    }
    std::uint64_t done = 0;
    if (ok) {
        out->resize(static_cast<std::size_t>(size));
        ok = platform::ReadBytes(file, out->data(), size, &done);
        out->resize(static_cast<std::size_t>(done));
    }
    if (!ok)
        *error = path + ": cannot read: " + platform::SystemErrorText(platform::LastErrorCode());
    platform::CloseFile(file);
    return ok;
}

std::vector<std::string> LanguagesOf(const std::vector<TbxEntry> &entries) {
    std::vector<std::string> languages;
    for (const TbxEntry &e : entries)
        for (const auto &[language, terms] : e.languages)
            if (std::find(languages.begin(), languages.end(), language) == languages.end())
                languages.push_back(language);
    std::sort(languages.begin(), languages.end());
    return languages;
}

// The file's language that `wanted` names: the same tag in any case, else the only one
// with its first part ("pl" for "pl-PL"). Empty when none or several fit.
std::string Choose(const std::vector<std::string> &languages, const std::string &wanted) {
    const std::string w = Lower(wanted);
    for (const std::string &l : languages)
        if (Lower(l) == w) return l;
    auto primary = [](const std::string &tag) {
        return Lower(tag.substr(0, tag.find_first_of("-_")));
    };
    std::string found;
    for (const std::string &l : languages) {
        if (primary(l) != primary(wanted)) continue;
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

}  // namespace

bool ParseTbxGlossary(std::string_view text, const std::string &name,
                      const GlossaryOptions &options, std::vector<GlossaryTerm> *terms,
                      std::string *error) {
    TbxReader reader(name);
    if (!reader.Run(text, error)) return false;
    const std::vector<std::string> languages = LanguagesOf(reader.Entries());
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
        if (const auto t = e.languages.find(target); t != e.languages.end())
            for (const TbxTerm &term : t->second)
                (term.forbidden ? base.forbidden : base.translations).push_back(term.text);
        for (const TbxTerm &term : s->second) {
            if (term.forbidden) continue;  // a deprecated original is no longer in the texts
            GlossaryTerm g = base;
            g.term = term.text;
            read.push_back(std::move(g));
        }
    }
    *terms = std::move(read);
    return true;
}

bool ReadTbxGlossary(const std::string &path, const GlossaryOptions &options,
                     std::vector<GlossaryTerm> *terms, std::string *error) {
    std::string text;
    return ReadWholeFile(path, &text, error) && ParseTbxGlossary(text, path, options, terms, error);
}

bool TbxLanguages(const std::string &path, std::vector<std::string> *languages,
                  std::string *error) {
    std::string text;
    if (!ReadWholeFile(path, &text, error)) return false;
    TbxReader reader(path);
    if (!reader.Run(text, error)) return false;
    *languages = LanguagesOf(reader.Entries());
    return true;
}

}  // namespace tlk
