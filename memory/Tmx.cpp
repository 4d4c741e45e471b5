#include "memory/Tmx.h"

#include <libxml/xmlwriter.h>

#include <cstring>
#include <stdexcept>
#include <string>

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

// libxml2's writer hands its output over a few kilobytes at a time: gathered here and
// sent to the safe file a large piece at a time.
struct TmxOut {
    static constexpr std::size_t Piece = std::size_t{1} << 20;
    platform::SafeFile *file;
    std::string buffer;
    bool ok = true;

    bool Flush() {
        if (ok && !buffer.empty()) ok = file->Write(buffer.data(), buffer.size());
        buffer.clear();
        return ok;
    }
};
int WriteOut(void *context, const char *bytes, int length) {
    auto *out = static_cast<TmxOut *>(context);
    out->buffer.append(bytes, static_cast<std::size_t>(length));
    if (out->buffer.size() >= TmxOut::Piece && !out->Flush()) return -1;
    return length;
}
int CloseOut(void *) {
    return 0;
}

const xmlChar *X(const char *text) {
    return reinterpret_cast<const xmlChar *>(text);
}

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
    TmxOut gathered;
    gathered.file = &file;
    gathered.buffer.reserve(TmxOut::Piece + 64 * 1024);
    xmlOutputBufferPtr out = xmlOutputBufferCreateIO(WriteOut, CloseOut, &gathered, nullptr);
    xmlTextWriterPtr writer = out ? xmlNewTextWriter(out) : nullptr;
    if (!writer) {
        if (out) xmlOutputBufferClose(out);
        *error = path + ": out of memory";
        return false;
    }
    const std::string source = languages.source.empty() ? "en" : languages.source;
    const std::string target = languages.target.empty() ? "xx" : languages.target;
    std::size_t count = 0;
    bool ok = xmlTextWriterSetIndent(writer, 1) >= 0 &&
              xmlTextWriterSetIndentString(writer, X("  ")) >= 0 &&
              xmlTextWriterStartDocument(writer, "1.0", "UTF-8", nullptr) >= 0 &&
              xmlTextWriterStartElement(writer, X("tmx")) >= 0 &&
              xmlTextWriterWriteAttribute(writer, X("version"), X("1.4")) >= 0 &&
              xmlTextWriterStartElement(writer, X("header")) >= 0 &&
              xmlTextWriterWriteAttribute(writer, X("creationtool"), X("tlktool")) >= 0 &&
              xmlTextWriterWriteAttribute(writer, X("creationtoolversion"), X("1")) >= 0 &&
              xmlTextWriterWriteAttribute(writer, X("segtype"), X("block")) >= 0 &&
              xmlTextWriterWriteAttribute(writer, X("o-tmf"), X("tlk")) >= 0 &&
              xmlTextWriterWriteAttribute(writer, X("adminlang"), X("en")) >= 0 &&
              xmlTextWriterWriteAttribute(writer, X("srclang"), X(source.c_str())) >= 0 &&
              xmlTextWriterWriteAttribute(writer, X("datatype"), X("plaintext")) >= 0 &&
              xmlTextWriterEndElement(writer) >= 0 &&
              xmlTextWriterStartElement(writer, X("body")) >= 0;
    FileUnit unit;
    while (ok && next(&unit)) {
        ok = xmlTextWriterStartElement(writer, X("tu")) >= 0;
        if (ok && unit.entry != NoEntry) {
            const std::string index = std::to_string(unit.entry);
            ok = xmlTextWriterWriteAttribute(writer, X("tuid"), X(index.c_str())) >= 0 &&
                 xmlTextWriterStartElement(writer, X("prop")) >= 0 &&
                 xmlTextWriterWriteAttribute(writer, X("type"), X("x-entry")) >= 0 &&
                 xmlTextWriterWriteString(writer, X(index.c_str())) >= 0 &&
                 xmlTextWriterEndElement(writer) >= 0;
        }
        for (const auto &[lang, text] :
             {std::pair{&source, &unit.source}, {&target, &unit.target}}) {
            // Indenting inside <seg> would change the text: the writer indents only
            // between elements, and a segment holds text alone.
            ok = ok && xmlTextWriterStartElement(writer, X("tuv")) >= 0 &&
                 xmlTextWriterWriteAttribute(writer, X("xml:lang"), X(lang->c_str())) >= 0 &&
                 xmlTextWriterStartElement(writer, X("seg")) >= 0 &&
                 xmlTextWriterWriteString(writer, X(text->c_str())) >= 0 &&
                 xmlTextWriterEndElement(writer) >= 0 && xmlTextWriterEndElement(writer) >= 0;
        }
        ok = ok && xmlTextWriterEndElement(writer) >= 0;
        ++count;
    }
    ok = ok && xmlTextWriterEndDocument(writer) >= 0 && xmlTextWriterFlush(writer) >= 0;
    xmlFreeTextWriter(writer);  // closes the output buffer
    if (!ok || !gathered.Flush()) {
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
