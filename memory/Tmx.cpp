#include "memory/Tmx.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "formats/Xml.h"
#include "platform/SafeFile.h"
#include "tlk/TTLK.h"

namespace tlk::memory {
namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equal ignoring case, or one is the other with a region or script after a '-' or '_'.
bool SameLanguage(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    if (a.size() == b.size()) return true;
    const char next = a.size() > b.size() ? a[common] : b[common];
    return common > 0 && (next == '-' || next == '_');
}

class TmxReader : public xml::Handler {
public:
    TmxReader(const TmxLanguages &languages, TmxReadResult *result)
        : source_(languages.source), target_(languages.target), result_(result) {}

    bool Start(std::string_view name, const std::vector<xml::Attribute> &attributes,
               std::string *error) override {
        ++depth_;
        if (depth_ == 1) {
            if (name != "tmx") {
                *error = "not a TMX file: the document is <" + std::string(name) + ">, not <tmx>";
                return false;
            }
            return true;
        }
        if (name == "header" && depth_ == 2) {
            if (const auto *lang = xml::FindAttribute(attributes, "srclang");
                lang && source_.empty() && *lang != "*all*")
                source_ = std::string(*lang);
        } else if (name == "tu") {
            if (inUnit_) return Refuse(error, "a <tu> inside a <tu>");
            inUnit_ = true;
            used_ = 0;
            entry_ = NoEntry;
            if (const auto *tuid = xml::FindAttribute(attributes, "tuid")) ReadEntry(*tuid);
        } else if (name == "prop" && inUnit_ && !inVariant_) {
            const auto *type = xml::FindAttribute(attributes, "type");
            inEntryProp_ = type && *type == "x-entry";
            propText_.clear();
        } else if (name == "tuv") {
            if (!inUnit_) return Refuse(error, "a <tuv> outside a <tu>");
            const auto *lang = xml::FindAttribute(attributes, "xml:lang");
            if (!lang) lang = xml::FindAttribute(attributes, "lang");  // TMX 1.1
            if (!lang) return Refuse(error, "a <tuv> without xml:lang");
            inVariant_ = true;
            // The slots of the units before serve again; their texts have moved into units.
            if (used_ == variants_.size()) variants_.emplace_back();
            Variant &variant = variants_[used_++];
            variant.lang.assign(*lang);
            variant.text.clear();
            variant.hasSegment = false;
        } else if (name == "seg") {
            if (!inVariant_) return Refuse(error, "a <seg> outside a <tuv>");
            inSegment_ = true;
            variants_[used_ - 1].hasSegment = true;
        }
        return true;
    }

    bool End(std::string_view name, std::string *) override {
        --depth_;
        if (name == "seg")
            inSegment_ = false;
        else if (name == "tuv")
            inVariant_ = false;
        else if (name == "prop" && inEntryProp_) {
            inEntryProp_ = false;
            ReadEntry(propText_);
        } else if (name == "tu") {
            inUnit_ = false;
            Finish();
        }
        return true;
    }

    bool Text(std::string_view text, std::string *) override {
        if (inSegment_)
            variants_[used_ - 1].text += text;
        else if (inEntryProp_)
            propText_ += text;
        return true;
    }

    bool Done(std::string *error) {
        if (depth_ != 0) {
            *error = "the TMX file ends inside an element";
            return false;
        }
        result_->sourceLanguage = source_;
        result_->targetLanguage = target_;
        return true;
    }

private:
    struct Variant {
        std::string lang, text;
        bool hasSegment = false;
    };

    bool Refuse(std::string *error, const char *what) {
        *error = std::string("not TMX: ") + what;
        return false;
    }

    void ReadEntry(std::string_view digits) {
        std::uint64_t value = 0;
        if (digits.empty() || digits.size() > 10) return;
        for (const char c : digits) {
            if (c < '0' || c > '9') return;
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (value < NoEntry) entry_ = static_cast<std::uint32_t>(value);
    }

    void Finish() {
        if (source_.empty() && used_ > 0) source_ = variants_.front().lang;
        Variant *source = nullptr, *target = nullptr;
        for (std::size_t i = 0; i < used_; ++i) {
            Variant &v = variants_[i];
            if (!v.hasSegment) continue;
            if (!source && SameLanguage(v.lang, source_)) {
                source = &v;
            } else if (!target && !SameLanguage(v.lang, source_)) {
                if (target_.empty()) target_ = v.lang;
                if (SameLanguage(v.lang, target_)) target = &v;
            }
        }
        if (!source || !target || source->text.empty()) {
            ++result_->skipped;
            return;
        }
        auto &units = result_->units.units;
        // A large file's units are counted ahead from how much of it the first ones took,
        // rather than moved to a larger array time and again.
        if (units.size() == EstimateAfter && offset > 0 && size > offset) {
            try {
                units.reserve(static_cast<std::size_t>(size * EstimateAfter / offset * 9 / 8));
            } catch (const std::exception &) {
                // only a guess, too large to hold: the units grow as they come instead
            }
        }
        units.push_back({std::move(source->text), std::move(target->text), entry_});
    }

    std::string source_, target_;
    TmxReadResult *result_;
    int depth_ = 0;
    bool inUnit_ = false, inVariant_ = false, inSegment_ = false, inEntryProp_ = false;
    static constexpr std::size_t EstimateAfter = 4096;
    std::vector<Variant> variants_;
    std::size_t used_ = 0;  // of variants_, the current unit's
    std::string propText_;
    std::uint32_t entry_ = NoEntry;
};

bool SpecialIn(unsigned char c, bool attribute) {
    if (c > '>') return false;
    return c == '<' || c == '>' || c == '&' || c == '"' || c == '\r' || c == '\0' ||
           (attribute && (c == '\n' || c == '\t'));
}

// Appends text as XML character data, or as an attribute value in double quotes. Markup
// characters become references, and so do carriage returns, which a reader would fold
// into the line feed after them; in an attribute line breaks and tabs do as well, which a
// reader would turn into spaces. A text ends at a zero byte, as a C string does.
void AppendEscaped(std::string *out, std::string_view text, bool attribute) {
    const char *at = text.data(), *const end = at + text.size();
    while (at < end) {
        const char *run = at;
        while (at < end && !SpecialIn(static_cast<unsigned char>(*at), attribute)) ++at;
        out->append(run, static_cast<std::size_t>(at - run));
        if (at == end) return;
        switch (*at) {
            case '<':
                out->append("&lt;");
                break;
            case '>':
                out->append("&gt;");
                break;
            case '&':
                out->append("&amp;");
                break;
            case '"':
                out->append("&quot;");
                break;
            case '\r':
                out->append("&#13;");
                break;
            case '\n':
                out->append("&#10;");
                break;
            case '\t':
                out->append("&#9;");
                break;
            default:
                return;  // the zero byte
        }
        ++at;
    }
}

// The writer's output, gathered in a buffer that goes to the file a large piece at a
// time: a unit costs a few appends, not writes of its own.
class TmxOut {
public:
    explicit TmxOut(platform::SafeFile *file) : file_(file) { buffer_.reserve(Piece + Piece / 4); }

    void Raw(std::string_view text) { buffer_.append(text); }
    void Text(std::string_view text) { AppendEscaped(&buffer_, text, false); }
    void Number(std::uint32_t value) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        buffer_.append(digits, static_cast<std::size_t>(end - digits));
    }

    // Sends the buffer on once it is large; false once a write has failed.
    bool Pass() { return buffer_.size() >= Piece ? Flush() : ok_; }
    bool Flush() {
        if (ok_ && !buffer_.empty()) ok_ = file_->Write(buffer_.data(), buffer_.size());
        buffer_.clear();
        return ok_;
    }

private:
    static constexpr std::size_t Piece = std::size_t{1} << 20;

    platform::SafeFile *file_;
    std::string buffer_;
    bool ok_ = true;
};

}  // namespace

bool ReadTmx(const std::string &path, const TmxLanguages &languages, TmxReadResult *result,
             std::string *error) {
    TmxReadResult read;
    read.units.name = path;
    TmxReader reader(languages, &read);
    if (!xml::ParseFile(path, reader, error)) return false;
    if (!reader.Done(error)) {
        *error = path + ": " + *error;
        return false;
    }
    *result = std::move(read);
    return true;
}

bool WriteTmx(const std::string &path, const TmxLanguages &languages,
              const std::function<bool(FileUnit *unit)> &next, std::size_t *written,
              std::string *error) {
    platform::SafeFile file;
    if (!file.Open(path.c_str())) {
        *error = platform::FileFailure("create", path);
        return false;
    }
    const std::string source = languages.source.empty() ? "en" : languages.source;
    const std::string target = languages.target.empty() ? "xx" : languages.target;
    std::string header =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<tmx version=\"1.4\">\n"
        "  <header creationtool=\"tlktool\" creationtoolversion=\"1\" segtype=\"block\" "
        "o-tmf=\"tlk\" adminlang=\"en\" srclang=\"";
    AppendEscaped(&header, source, true);
    header += "\" datatype=\"plaintext\"/>\n  <body";
    // Every unit's variants begin and end alike: only their texts change. A segment holds
    // its text alone, with no indenting inside it, which would change the text.
    std::string sourceOpen = "      <tuv xml:lang=\"", targetOpen;
    AppendEscaped(&sourceOpen, source, true);
    sourceOpen += "\">\n        <seg>";
    targetOpen = "</seg>\n      </tuv>\n      <tuv xml:lang=\"";
    AppendEscaped(&targetOpen, target, true);
    targetOpen += "\">\n        <seg>";
    TmxOut out(&file);
    out.Raw(header);
    std::size_t count = 0;
    bool ok = true;
    FileUnit unit;
    while (ok && next(&unit)) {
        out.Raw(count == 0 ? ">\n    <tu" : "    <tu");
        if (unit.entry != NoEntry) {
            out.Raw(" tuid=\"");
            out.Number(unit.entry);
            out.Raw("\">\n      <prop type=\"x-entry\">");
            out.Number(unit.entry);
            out.Raw("</prop>\n");
        } else {
            out.Raw(">\n");
        }
        out.Raw(sourceOpen);
        out.Text(unit.source);
        out.Raw(targetOpen);
        out.Text(unit.target);
        out.Raw("</seg>\n      </tuv>\n    </tu>\n");
        ok = out.Pass();
        ++count;
    }
    out.Raw(count == 0 ? "/>\n</tmx>\n" : "  </body>\n</tmx>\n");
    if (!ok || !out.Flush()) {
        *error = platform::FileFailure("write", path);
        return false;
    }
    if (!platform::CommitOrSay(file, path, error)) return false;
    if (written) *written = count;
    return true;
}

bool ExportPairTmx(const TablePair &pair, const std::string &path, const TmxLanguages &languages,
                   std::size_t *written, std::string *error) {
    const std::uint32_t count = std::min(pair.table->LoadedCount(), pair.reference->LoadedCount());
    std::uint32_t entry = 0;
    return WriteTmx(
        path, languages,
        [&](FileUnit *unit) {
            while (entry < count && !IsTranslated(pair, entry)) ++entry;
            if (entry >= count) return false;
            PairSourceTextInto(pair, entry, &unit->source);
            PairTargetTextInto(pair, entry, &unit->target);
            unit->entry = entry++;
            return true;
        },
        written, error);
}

}  // namespace tlk::memory
