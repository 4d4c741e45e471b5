// Entries as a gettext PO file for translators' tools: one message per entry with a
// text, its index as msgctxt, its text as msgid, msgstr empty; the Misc name and the
// two numbers as extracted comments. Reading takes a translated file back onto the
// table it was made from.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "formats/ByteSpelling.h"
#include "formats/detail/PlainFields.h"
#include "formats/detail/TextReaders.h"
#include "tlk/TTLK.h"

namespace tlk {

namespace {

// gettext cannot hold a zero byte in a message and refuses byte 4, its context
// separator: both take their raw spelling. So do BEL, BS, VT and FF: gettext's own
// tools rewrite them as \a \b \v \f, escapes that other PO tools do not decode.
const platform::CodePage::ByteSet &RawBytes() {
    static const platform::CodePage::ByteSet raw{(1u << 0) | (1u << 4) | (1u << 7) | (1u << 8) |
                                                 (1u << 11) | (1u << 12)};
    return raw;
}

// The C escapes of PO strings that every PO tool reads.
std::string PoEscape(char32_t c) {
    switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            return {};
    }
}

// Texts as the strings of a PO file.
class StringWriter {
public:
    explicit StringWriter(const platform::CodePage &page) : spelling_(page, RawBytes(), PoEscape) {
        for (int b = 0; b < 256; ++b)
            if (spelling_.Character(static_cast<std::uint8_t>(b)) == '\n') {
                lineBreak_ = static_cast<char>(b);
                hasLineBreak_ = true;
            }
    }

    // The bytes escaped, without quotes; room for ByteSpelling::MaxLength bytes per byte.
    char *Escaped(std::string_view bytes, char *out) const {
        return spelling_.Write(bytes.data(), bytes.size(), out);
    }

    // The bytes escaped, written a piece at a time.
    void Escaped(std::string_view bytes, Pieces &pieces) const {
        constexpr std::size_t Piece = std::size_t{1} << 16;
        while (!bytes.empty()) {
            const std::size_t n = std::min(bytes.size(), Piece);
            pieces.Commit(
                spelling_.Write(bytes.data(), n, pieces.Room(ByteSpelling::MaxLength * n)));
            pieces.Ready();
            bytes.remove_prefix(n);
        }
    }

    // keyword "text", or for a text of several lines the gettext way: an empty first
    // string, then one string per line.
    void String(std::string_view keyword, std::string_view bytes, Pieces &pieces) const {
        pieces.Append(keyword);
        // One string for a text without line breaks, or one that ends in a line break.
        if (!hasLineBreak_ || bytes.empty() || bytes.back() == lineBreak_ ||
            bytes.find(lineBreak_) == std::string_view::npos) {
            pieces.Append(" \"");
            Escaped(bytes, pieces);
            pieces.Append("\"\n");
            return;
        }
        pieces.Append(" \"\"\n");
        while (!bytes.empty()) {
            const std::size_t n = std::min(bytes.find(lineBreak_), bytes.size() - 1) + 1;
            pieces.Append("\"");
            Escaped(bytes.substr(0, n), pieces);
            pieces.Append("\"\n");
            bytes.remove_prefix(n);
        }
    }

private:
    ByteSpelling spelling_;
    char lineBreak_ = 0;  // the byte that stands for a line break, if the page has one
    bool hasLineBreak_ = false;
};

}  // namespace

void WritePo(TTLK &table, const platform::CodePage &page, Pieces &pieces) {
    pieces.Append(
        "# A talk table's texts for translation: msgctxt is the entry's index. Translate the\n"
        "# msgstr lines; entries left untranslated or fuzzy keep their text on import.\n"
        "msgid \"\"\n"
        "msgstr \"\"\n"
        "\"Project-Id-Version: \\n\"\n"
        "\"Language: \\n\"\n"
        "\"MIME-Version: 1.0\\n\"\n"
        "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
        "\"Content-Transfer-Encoding: 8bit\\n\"\n"
        "\"X-Code-Page: " +
        page.Name() + "\\n\"\n");
    const StringWriter strings(page);
    const std::uint32_t count = table.GetCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        const TLKEntry &record = table.GetRecord(i);
        if (record.Size == 0) continue;
        const std::size_t misc = MiscLength(record);
        // The keywords, comments and numbers take less than 128 bytes; the text goes on
        // its own.
        char *out = pieces.Room(128 + ByteSpelling::MaxLength * misc);
        *out++ = '\n';
        if (misc != 0) {
            out = PutText(out, "#. misc: ");
            out = strings.Escaped({record.Misc, misc}, out);
            *out++ = '\n';
        }
        out = PutText(out, "#. unk1: ");
        out = PutNumber(out, record.Unk1);
        out = PutText(out, ", unk2: ");
        out = PutNumber(out, record.Unk2);
        out = PutText(out, "\nmsgctxt \"");
        out = PutNumber(out, i);
        out = PutText(out, "\"\n");
        pieces.Commit(out);
        strings.String("msgid", {table.GetText(i), record.Size}, pieces);
        pieces.Append("msgstr \"\"\n");
        pieces.Ready();
    }
}

namespace {

struct Where {
    std::uint64_t line = 0, column = 0;
};

// One message as read: the decoded strings of its keywords and where they begin.
struct Message {
    bool fuzzy = false;
    bool hasContext = false, hasId = false, hasPlural = false, hasStr = false;
    std::string context, id, str;
    Where contextAt, idAt, pluralAt, strAt;

    // Empty again, the strings keeping their room.
    void Clear() {
        fuzzy = hasContext = hasId = hasPlural = hasStr = false;
        context.clear();
        id.clear();
        str.clear();
        contextAt = idAt = pluralAt = strAt = {};
    }
};

// The first byte at or after `from` that is neither a space nor a tab; npos for none.
std::size_t SkipBlanks(std::string_view line, std::size_t from) {
    while (from < line.size() && (line[from] == ' ' || line[from] == '\t')) ++from;
    return from < line.size() ? from : std::string_view::npos;
}

class PoReader {
public:
    PoReader(LineReader &reader, const platform::CodePage &page, TTLK &base,
             const platform::CodePage &basePage, TableImage &image,
             std::vector<std::uint32_t> *keptBytes)
        : reader_(reader),
          page_(page),
          basePage_(basePage),
          samePage_(page.Name() == basePage.Name()),
          base_(base),
          image_(image),
          keptBytes_(keptBytes) {}

    void Run() {
        count_ = base_.GetCount();
        firstLine_.assign(count_, 0);
        char *line;
        std::size_t length;
        while (reader_.Next(&line, &length)) ReadLine(std::string_view(line, length));
        EndMessage();
        Build();
    }

private:
    enum class Target { None, Context, Id, Plural, Str };

    void ReadLine(std::string_view line) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        std::size_t i = SkipBlanks(line, 0);
        if (i == std::string_view::npos) return;
        if (line[i] == '#') {
            // A comment ends the message before it; obsolete messages (#~) are skipped.
            if (message_.hasStr) EndMessage();
            if (line.substr(i, 2) == "#,") {
                for (std::string_view flags = line.substr(i + 2); !flags.empty();) {
                    const std::size_t comma = flags.find(',');
                    std::string_view flag = flags.substr(0, comma);
                    while (!flag.empty() && flag.front() == ' ') flag.remove_prefix(1);
                    while (!flag.empty() && flag.back() == ' ') flag.remove_suffix(1);
                    if (flag == "fuzzy") message_.fuzzy = true;
                    flags = comma == std::string_view::npos ? "" : flags.substr(comma + 1);
                }
            }
            return;
        }
        if (line[i] == '"') {
            if (target_ == Target::None)
                Fail(line, i, "a string with no msgctxt, msgid or msgstr before it");
            ReadString(line, i, *Value(target_));
            return;
        }
        std::size_t wordEnd = i;
        while (wordEnd < line.size() && line[wordEnd] != ' ' && line[wordEnd] != '\t' &&
               line[wordEnd] != '"')
            ++wordEnd;
        const std::string_view word = line.substr(i, wordEnd - i);
        Target target;
        if (word == "msgctxt")
            target = Target::Context;
        else if (word == "msgid")
            target = Target::Id;
        else if (word == "msgid_plural")
            target = Target::Plural;
        else if (word == "msgstr" || word.substr(0, 7) == "msgstr[")
            target = Target::Str;
        else
            Fail(line, i, "expected msgctxt, msgid, msgstr, a string or a comment");
        if ((target == Target::Context || target == Target::Id) && message_.hasStr) EndMessage();
        bool &has = target == Target::Context  ? message_.hasContext
                    : target == Target::Id     ? message_.hasId
                    : target == Target::Plural ? message_.hasPlural
                                               : message_.hasStr;
        Where &at = target == Target::Context  ? message_.contextAt
                    : target == Target::Id     ? message_.idAt
                    : target == Target::Plural ? message_.pluralAt
                                               : message_.strAt;
        const bool indexed = target == Target::Str && word != "msgstr";
        if (has && !indexed) Fail(line, i, std::string(word) + " is given twice in one message");
        if (target == Target::Str && !message_.hasId)
            Fail(line, i, "msgstr without a msgid before it");
        // As gettext has it: msgstr[N] belongs to a plural message, plain msgstr to any other.
        if (indexed && !message_.hasPlural)
            Fail(line, i, std::string(word) + " without a msgid_plural before it");
        if (target == Target::Str && !indexed && message_.hasPlural)
            Fail(line, i, "msgstr in a plural message: expected msgstr[0]");
        if (target == Target::Str && has) {
            target = Target::Plural;  // msgstr[1] and on: read, then refused with the plural
        } else {
            has = true;
            at = {reader_.LineNumber(), ColumnOf(line, i)};
        }
        target_ = target;
        const std::size_t quote = SkipBlanks(line, wordEnd);
        if (quote == std::string_view::npos || line[quote] != '"')
            Fail(line, wordEnd, "expected a string in quotes after " + std::string(word));
        ReadString(line, quote, *Value(target));
    }

    std::string *Value(Target target) {
        switch (target) {
            case Target::Context:
                return &message_.context;
            case Target::Id:
                return &message_.id;
            case Target::Plural:
                return &scratch_;
            default:
                return &message_.str;
        }
    }

    // Decodes the quoted string at line[i] onto value.
    void ReadString(std::string_view line, std::size_t i, std::string &value) {
        const std::size_t open = i++;
        for (;;) {
            if (i >= line.size()) Fail(line, open, "the string has no closing quote");
            const char c = line[i];
            if (c == '"') break;
            if (c != '\\') {
                // The run of plain characters ends at the next quote or backslash.
                const std::string_view rest = line.substr(i);
                std::string_view run = rest.substr(0, rest.find('"'));
                run = run.substr(0, run.find('\\'));
                value.append(run);
                i += run.size();
                continue;
            }
            if (++i >= line.size()) Fail(line, open, "the string has no closing quote");
            const char e = line[i];
            const char *simple = std::strchr("\"\\abfnrtv'?", e);
            if (simple != nullptr && e != '\0') {
                static const char Decoded[] = "\"\\\a\b\f\n\r\t\v'?";
                value.push_back(Decoded[simple - "\"\\abfnrtv'?"]);
                ++i;
            } else if (e >= '0' && e <= '7') {
                int v = 0;
                for (int k = 0; k < 3 && i < line.size() && line[i] >= '0' && line[i] <= '7'; ++k)
                    v = v * 8 + (line[i++] - '0');
                value.push_back(static_cast<char>(v));
            } else if (e == 'x' && i + 1 < line.size() &&
                       std::isxdigit(static_cast<unsigned char>(line[i + 1]))) {
                int v = 0;
                for (++i; i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i]));
                     ++i)
                    v = (v * 16 + (std::isdigit(static_cast<unsigned char>(line[i]))
                                       ? line[i] - '0'
                                       : (line[i] | 0x20) - 'a' + 10)) &
                        0xFF;
                value.push_back(static_cast<char>(v));
            } else {
                Fail(line, i - 1, "unknown escape \\" + std::string(1, e));
            }
        }
        if (SkipBlanks(line, i + 1) != std::string_view::npos)
            Fail(line, i + 1, "expected nothing after the closing quote");
    }

    void EndMessage() {
        // The strings keep their room for the next message.
        std::swap(ended_, message_);
        message_.Clear();
        const Message &m = ended_;
        target_ = Target::None;
        if (!m.hasId) {
            if (m.hasContext || m.hasStr)
                Fail(m.hasContext ? m.contextAt : m.strAt, "a message without msgid");
            return;
        }
        if (!m.hasStr) Fail(m.idAt, "msgid without a msgstr after it");
        if (!m.hasContext && m.id.empty()) return CheckHeader(m);
        if (m.hasPlural)
            Fail(m.pluralAt, "plural messages (msgid_plural) have no place in a talk table");
        if (!m.hasContext) Fail(m.idAt, "expected msgctxt with the entry's index before msgid");
        std::uint64_t index = 0;
        bool number = !m.context.empty() && m.context.size() <= 10;
        for (char c : m.context) {
            number = number && c >= '0' && c <= '9';
            index = index * 10 + static_cast<unsigned>(c - '0');
        }
        if (!number || index >= count_)
            Fail(m.contextAt, "msgctxt \"" + m.context +
                                  "\" is not the index of an entry of the base table (0 to " +
                                  std::to_string(count_ == 0 ? 0 : count_ - 1) + ")");
        const auto k = static_cast<std::uint32_t>(index);
        if (firstLine_[k] != 0)
            Fail(m.contextAt, "entry " + m.context + " has a message already (line " +
                                  std::to_string(firstLine_[k]) + ")");
        firstLine_[k] = m.contextAt.line;
        platform::TextError error;
        const char *text = base_.GetText(k);
        const std::uint32_t size = base_.GetTextSize(k);
        std::string_view id;
        if (!ToBytes(basePage_, m.id, &id, &error) || id.size() != size ||
            (size != 0 && std::memcmp(id.data(), text, size) != 0)) {
            std::string what = "this msgid is not the text of entry " + m.context +
                               " in the base table (read in " + basePage_.Name() + ")";
            if (!poPage_.empty() && poPage_ != basePage_.Name())
                what += ", and the PO file was made from a table read in " + poPage_;
            Fail(m.idAt, what + ": the PO file was made from another table or code page");
        }
        // A translation that is the text itself (msgen copies every text) changes nothing.
        if (m.fuzzy || m.str.empty() || m.str == m.id) return;
        std::string_view str;
        if (!ToBytes(page_, m.str, &str, &error)) Fail(m.strAt, error.Describe(page_.Name()));
        if (samePage_ && str.size() == size &&
            (size == 0 || std::memcmp(str.data(), text, size) == 0))
            return;
        translated_.push_back({k, translations_.size(), str.size()});
        translations_ += str;
    }

    // utf8 in the code page, in a buffer that is kept from message to message.
    bool ToBytes(const platform::CodePage &page, std::string_view utf8, std::string_view *bytes,
                 platform::TextError *error) {
        if (bytes_.size() < utf8.size()) bytes_.resize(utf8.size());
        std::size_t written = 0;
        if (!page.FromUtf8(utf8, bytes_.data(), &written, error)) return false;
        *bytes = {bytes_.data(), written};
        return true;
    }

    void CheckHeader(const Message &m) {
        std::string lower = m.str;
        for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::size_t at = lower.find("charset=");
        if (at == std::string::npos) return;
        const std::string charset =
            lower.substr(at + 8, lower.find_first_of(" \n;", at + 8) - at - 8);
        if (charset != "utf-8" && charset != "utf8" && charset != "charset")
            Fail(m.strAt, "the PO file is in " + charset + "; expected UTF-8");
        // The page of the table the file was exported from, to name it when a msgid
        // does not match.
        const std::string key = "x-code-page:";
        if (const std::size_t page = lower.find(key); page != std::string::npos) {
            std::size_t from = m.str.find_first_not_of(' ', page + key.size());
            if (from != std::string::npos)
                poPage_ = m.str.substr(from, m.str.find_first_of(" \n", from) - from);
        }
    }

    void Build() {
        std::sort(translated_.begin(), translated_.end(),
                  [](const Translation &a, const Translation &b) { return a.index < b.index; });
        std::size_t next = 0;
        std::uint32_t oldPosition = 0, newPosition = 0;
        for (std::uint32_t i = 0; i < count_; ++i) {
            TLKEntry record = base_.GetRecord(i);
            const char *text = base_.GetText(i);
            const std::uint32_t oldSize = record.Size;
            // An Offset that was the plain one moves with the texts before it; any
            // other is kept as it was.
            const bool plainOffset = record.Offset == PlainOffset(oldSize, oldPosition);
            if (next < translated_.size() && translated_[next].index == i) {
                const Translation &t = translated_[next++];
                text = translations_.data() + t.start;
                record.Size = static_cast<std::uint32_t>(t.size);
                // A changed text takes the flags a save computes for an edited entry.
                record.Unk1 = PlainUnk1(record.Size, record.Misc[0]);
                record.Offset = PlainOffset(record.Size, newPosition);
            } else {
                if (plainOffset) record.Offset = PlainOffset(record.Size, newPosition);
                if (!samePage_) text = InImportPage(i, text, record.Size);
            }
            if (!image_.Add(record, text)) throw InputError{"not enough memory for the table"};
            oldPosition += oldSize;
            newPosition += record.Size;
        }
    }

    // An untranslated text of the base, in the page the table is imported in; its own
    // bytes where that page lacks one of its characters.
    const char *InImportPage(std::uint32_t index, const char *text, std::uint32_t size) {
        const std::string utf8 = basePage_.ToUtf8(text, size);
        platform::TextError error;
        converted_.clear();
        if (page_.FromUtf8(utf8, &converted_, &error) && converted_.size() == size)
            return converted_.c_str();
        if (keptBytes_ != nullptr) keptBytes_->push_back(index);
        return text;
    }

    [[noreturn]] void Fail(std::string_view line, std::size_t offset, const std::string &what) {
        FailAt(reader_, line, offset, what);
    }
    [[noreturn]] void Fail(Where where, const std::string &what) {
        FailAtLine(reader_.Path(), where.line, where.column, what);
    }

    struct Translation {
        std::uint32_t index;
        std::size_t start, size;
    };

    LineReader &reader_;
    const platform::CodePage &page_;
    const platform::CodePage &basePage_;
    const bool samePage_;
    TTLK &base_;
    TableImage &image_;
    std::vector<std::uint32_t> *keptBytes_;
    std::string poPage_;  // X-Code-Page of the header, if any
    std::string converted_;
    std::uint32_t count_ = 0;
    std::vector<std::uint64_t> firstLine_;
    Message message_, ended_;
    Target target_ = Target::None;
    std::string scratch_, bytes_, translations_;
    std::vector<Translation> translated_;
};

}  // namespace

void ReadPo(LineReader &reader, const platform::CodePage &page, TTLK &base,
            const platform::CodePage &basePage, TableImage &image,
            std::vector<std::uint32_t> *keptBytes) {
    PoReader(reader, page, base, basePage, image, keptBytes).Run();
}

}  // namespace tlk
