#include "memory/Tmx.h"

#include <libxml/xmlwriter.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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

// Stores a file's units on a thread of its own. Most of storing a large memory is the
// system handing out fresh memory for its texts, which this way runs beside the parsing.
class UnitStore {
public:
    explicit UnitStore(FileUnits *units) : units_(units), thread_([this] { Run(); }) {}
    ~UnitStore() { Close(); }
    UnitStore(const UnitStore &) = delete;
    UnitStore &operator=(const UnitStore &) = delete;

    // Hands batch's units over; batch comes back empty. offset and size are the file's
    // (read so far, and whole, 0 if not known): from them the first batch sizes the
    // storage for the whole file.
    void Put(FileUnits *batch, std::uint64_t offset, std::uint64_t size) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !full_; });
        std::swap(*batch, handed_);
        offset_ = offset;
        size_ = size;
        full_ = true;
        changed_.notify_all();
    }
    // Waits until every unit handed over is stored; false if storage ran out.
    bool Close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            changed_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
        return !failed_;
    }

private:
    void Run() {
        FileUnits batch;
        for (;;) {
            std::uint64_t offset = 0, size = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return full_ || closed_; });
                if (!full_) return;
                std::swap(batch, handed_);
                offset = offset_;
                size = size_;
                full_ = false;
                changed_.notify_all();
            }
            if (failed_) continue;  // the rest is dropped; the reading fails at its end
            try {
                if (units_->Size() == 0 && offset > 0 && size > offset) {
                    const double scale =
                        static_cast<double>(size) / static_cast<double>(offset) * 1.125;
                    try {
                        units_->Reserve(
                            static_cast<std::size_t>(static_cast<double>(batch.Size()) * scale),
                            static_cast<std::size_t>(static_cast<double>(batch.TextBytes()) *
                                                     scale));
                    } catch (const std::exception &) {
                        // only a guess, too large to hold: the units grow as they come
                    }
                }
                units_->Append(batch);
            } catch (const std::exception &) {
                failed_ = true;
            }
            batch.Clear();
        }
    }

    FileUnits *units_;
    std::mutex mutex_;
    std::condition_variable changed_;
    FileUnits handed_;  // guarded by mutex_, as are the four below
    bool full_ = false, closed_ = false;
    std::uint64_t offset_ = 0, size_ = 0;
    bool failed_ = false;  // the store's thread's own
    std::thread thread_;   // last: it starts once the rest is ready
};

class TmxReader : public xml::Handler {
public:
    TmxReader(const TmxLanguages &languages, TmxReadResult *result)
        : source_(languages.source),
          target_(languages.target),
          result_(result),
          store_(&result->units) {}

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
            // The slots of the units before serve again, their texts' storage too.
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

    // Every unit stored; false (and the reader's error) when they could not be.
    bool Store(std::string *error) {
        if (batch_.Size() > 0) store_.Put(&batch_, offset, size);
        if (store_.Close()) return true;
        *error = "out of memory";
        return false;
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
        if (!batch_.Add(source->text, target->text, entry_))
            ++result_->skipped;
        else if (batch_.Size() == BatchSize)
            store_.Put(&batch_, offset, size);
    }

    std::string source_, target_;
    TmxReadResult *result_;
    int depth_ = 0;
    bool inUnit_ = false, inVariant_ = false, inSegment_ = false, inEntryProp_ = false;
    static constexpr std::size_t BatchSize = 4096;
    FileUnits batch_;
    UnitStore store_;
    std::vector<Variant> variants_;
    std::size_t used_ = 0;  // of variants_, the current unit's
    std::string propText_;
    std::uint32_t entry_ = NoEntry;
};

// libxml2's writer hands its output over a few kilobytes at a time: gathered here.
int WriteOut(void *context, const char *bytes, int length) {
    static_cast<std::string *>(context)->append(bytes, static_cast<std::size_t>(length));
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
    const bool parsed = xml::ParseFile(path, reader, error);
    std::string unstored;
    if (!reader.Store(&unstored) && parsed) {
        *error = path + ": " + unstored;
        return false;
    }
    if (!parsed) return false;
    if (!reader.Done(error)) {
        *error = path + ": " + *error;
        return false;
    }
    *result = std::move(read);
    return true;
}

namespace {

// One writer gathering into a string: the document's frame, or one batch of units.
class Writer {
public:
    explicit Writer(std::string *out) {
        buffer_ = xmlOutputBufferCreateIO(WriteOut, CloseOut, out, nullptr);
        writer_ = buffer_ ? xmlNewTextWriter(buffer_) : nullptr;
        if (!writer_ && buffer_) xmlOutputBufferClose(buffer_);
    }
    ~Writer() {
        if (writer_) xmlFreeTextWriter(writer_);  // closes the output buffer
    }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    xmlTextWriterPtr get() const { return writer_; }
    bool Flush() { return writer_ && xmlTextWriterFlush(writer_) >= 0; }

    // Text inside the element just started. The writer's own text call copies and
    // escapes each text into a fresh allocation; its output buffer escapes in place,
    // which is most of the difference on a large memory. Both escape & < > and a
    // carriage return (which a reader would otherwise take for a line break).
    bool Text(const std::string &text) {
        // (It takes an empty text for a failure.)
        return xmlTextWriterWriteRaw(writer_, X("")) >= 0 &&
               (text.empty() || xmlOutputBufferWriteEscape(buffer_, X(text.c_str()), nullptr) >= 0);
    }

    // An attribute whose value is already fit to stand between quotes: digits, a fixed
    // word, or a value escaped once for every unit (see Escaped).
    bool Attribute(const char *name, const char *value) {
        return xmlTextWriterStartAttribute(writer_, X(name)) >= 0 &&
               xmlTextWriterWriteRaw(writer_, X(value)) >= 0 &&
               xmlTextWriterEndAttribute(writer_) >= 0;
    }

private:
    xmlOutputBufferPtr buffer_ = nullptr;
    xmlTextWriterPtr writer_ = nullptr;
};

// A batch of units and what they became as TMX. The batch's strings serve again for a
// later batch once written.
struct Batch {
    static constexpr std::size_t Size = 4096;
    std::vector<FileUnit> units;
    std::size_t count = 0;
    std::string bytes;
    bool ok = true;
};

// value as it stands in an attribute, escaped by the writer itself (which also keeps
// tabs and line breaks, that a reader would otherwise take for spaces).
std::string Escaped(const std::string &value) {
    std::string element;
    Writer out(&element);
    if (!out.get() || xmlTextWriterStartElement(out.get(), X("a")) < 0 ||
        xmlTextWriterWriteAttribute(out.get(), X("v"), X(value.c_str())) < 0 ||
        xmlTextWriterEndElement(out.get()) < 0 || !out.Flush())
        throw std::bad_alloc();
    // <a v="VALUE"/>
    const std::size_t open = element.find('"'), close = element.rfind('"');
    return element.substr(open + 1, close - open - 1);
}

// Fills a batch's units from where the last left off; false once there are no more.
using Gather = std::function<bool(Batch *batch)>;
// What is left to do to a gathered unit before it is written, on its batch's thread.
using Prepare = std::function<void(FileUnit *unit)>;

// One <tu> per line, so that a memory kept in git shows a changed unit as a changed line
// (a text's own line breaks aside). Nothing is indented inside: whitespace in a <seg>
// would be text. Each unit is prepared just before it is written, while its texts are
// still at hand. The languages arrive escaped: escaping them once, not twice a unit, and
// the entry's digits not at all, is a good part of a large memory's time.
void WriteUnits(Batch *batch, const Prepare &prepare, const std::string &source,
                const std::string &target) {
    batch->bytes.clear();
    Writer out(&batch->bytes);
    xmlTextWriterPtr writer = out.get();
    bool ok = writer != nullptr;
    for (std::size_t i = 0; ok && i < batch->count; ++i) {
        FileUnit &unit = batch->units[i];
        if (prepare) prepare(&unit);
        ok = xmlTextWriterStartElement(writer, X("tu")) >= 0;
        if (ok && unit.entry != NoEntry) {
            const std::string index = std::to_string(unit.entry);
            ok = out.Attribute("tuid", index.c_str()) &&
                 xmlTextWriterStartElement(writer, X("prop")) >= 0 &&
                 out.Attribute("type", "x-entry") &&
                 xmlTextWriterWriteRaw(writer, X(index.c_str())) >= 0 &&
                 xmlTextWriterEndElement(writer) >= 0;
        }
        for (const auto &[lang, text] :
             {std::pair{&source, &unit.source}, {&target, &unit.target}}) {
            ok = ok && xmlTextWriterStartElement(writer, X("tuv")) >= 0 &&
                 out.Attribute("xml:lang", lang->c_str()) &&
                 xmlTextWriterStartElement(writer, X("seg")) >= 0 && out.Text(*text) &&
                 xmlTextWriterEndElement(writer) >= 0 && xmlTextWriterEndElement(writer) >= 0;
        }
        ok = ok && xmlTextWriterEndElement(writer) >= 0 &&
             xmlTextWriterWriteRaw(writer, X("\n")) >= 0;
    }
    batch->ok = ok && out.Flush();
}

bool WriteBatches(const std::string &path, const TmxLanguages &languages, const Gather &gather,
                  const Prepare &prepare, std::size_t *written, std::string *error) {
    platform::SafeFile file;
    if (!file.Open(path.c_str())) {
        *error = platform::FileFailure("create", path);
        return false;
    }
    const std::string source = languages.source.empty() ? "en" : languages.source;
    const std::string target = languages.target.empty() ? "xx" : languages.target;

    // The frame: everything up to the first unit, then what closes the document.
    std::string head;
    Writer frame(&head);
    xmlTextWriterPtr writer = frame.get();
    bool ok = writer && xmlTextWriterStartDocument(writer, "1.0", "UTF-8", nullptr) >= 0 &&
              xmlTextWriterStartElement(writer, X("tmx")) >= 0 &&
              xmlTextWriterWriteAttribute(writer, X("version"), X("1.4")) >= 0 &&
              xmlTextWriterWriteRaw(writer, X("\n")) >= 0 &&
              xmlTextWriterStartElement(writer, X("header")) >= 0 &&
              xmlTextWriterWriteAttribute(writer, X("creationtool"), X("tlktool")) >= 0 &&
              xmlTextWriterWriteAttribute(writer, X("creationtoolversion"), X("1")) >= 0 &&
              xmlTextWriterWriteAttribute(writer, X("segtype"), X("block")) >= 0 &&
              xmlTextWriterWriteAttribute(writer, X("o-tmf"), X("tlk")) >= 0 &&
              xmlTextWriterWriteAttribute(writer, X("adminlang"), X("en")) >= 0 &&
              xmlTextWriterWriteAttribute(writer, X("srclang"), X(source.c_str())) >= 0 &&
              xmlTextWriterWriteAttribute(writer, X("datatype"), X("plaintext")) >= 0 &&
              xmlTextWriterEndElement(writer) >= 0 && xmlTextWriterWriteRaw(writer, X("\n")) >= 0 &&
              xmlTextWriterStartElement(writer, X("body")) >= 0 &&
              xmlTextWriterWriteRaw(writer, X("\n")) >= 0 && frame.Flush();
    ok = ok && file.Write(head.data(), head.size());
    const std::string sourceValue = Escaped(source), targetValue = Escaped(target);

    // The units are gathered here, in order, and prepared and turned into TMX a batch at
    // a time on other threads: the writer's own work is most of an export's time.
    std::deque<std::future<std::unique_ptr<Batch>>> pending;
    std::vector<std::unique_ptr<Batch>> spare;
    const auto writeOldest = [&] {
        std::unique_ptr<Batch> batch = pending.front().get();
        pending.pop_front();
        ok = ok && batch->ok && file.Write(batch->bytes.data(), batch->bytes.size());
        spare.push_back(std::move(batch));
    };
    std::size_t count = 0;
    for (bool more = ok; more && ok;) {
        std::unique_ptr<Batch> batch;
        if (spare.empty()) {
            batch = std::make_unique<Batch>();
            batch->units.resize(Batch::Size);
        } else {
            batch = std::move(spare.back());
            spare.pop_back();
        }
        batch->count = 0;
        more = gather(batch.get());
        count += batch->count;
        if (batch->count == 0) break;
        pending.push_back(std::async(std::launch::async, [batch = std::move(batch), &prepare,
                                                          &sourceValue, &targetValue]() mutable {
            WriteUnits(batch.get(), prepare, sourceValue, targetValue);
            return std::move(batch);
        }));
        if (pending.size() > 2) writeOldest();
    }
    while (!pending.empty()) writeOldest();

    head.clear();
    ok = ok && xmlTextWriterEndElement(writer) >= 0 &&
         xmlTextWriterWriteRaw(writer, X("\n")) >= 0 && xmlTextWriterEndDocument(writer) >= 0 &&
         frame.Flush();
    ok = ok && file.Write(head.data(), head.size());
    if (!ok) {
        *error = platform::FileFailure("write", path);
        return false;
    }
    if (!platform::CommitOrSay(file, path, error)) return false;
    if (written) *written = count;
    return true;
}

}  // namespace

bool WriteTmx(const std::string &path, const TmxLanguages &languages,
              const std::function<bool(FileUnit *unit)> &next, std::size_t *written,
              std::string *error) {
    return WriteBatches(
        path, languages,
        [&](Batch *batch) {
            while (batch->count < Batch::Size)
                if (!next(&batch->units[batch->count++])) {
                    --batch->count;
                    return false;
                }
            return true;
        },
        {}, written, error);
}

bool ExportPairTmx(const TablePair &pair, const std::string &path, const TmxLanguages &languages,
                   std::size_t *written, std::string *error) {
    const std::uint32_t count = std::min(pair.table->LoadedCount(), pair.reference->LoadedCount());
    std::uint32_t entry = 0;
    // Only the entries are chosen in order; their texts are read out on the batches'
    // threads (reading the tables and their pages holds no state).
    return WriteBatches(
        path, languages,
        [&](Batch *batch) {
            for (; batch->count < Batch::Size; ++entry) {
                while (entry < count && !IsTranslated(pair, entry)) ++entry;
                if (entry >= count) return false;
                batch->units[batch->count++].entry = entry;
            }
            return true;
        },
        [&pair](FileUnit *unit) {
            PairSourceTextInto(pair, unit->entry, &unit->source);
            PairTargetTextInto(pair, unit->entry, &unit->target);
        },
        written, error);
}

}  // namespace tlk::memory
