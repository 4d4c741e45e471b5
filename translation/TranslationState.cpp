/*
 * Keeps per-entry notes beside a table in a text file, one JSON object to a line, and tells
 * whether a reference text still equals the one noted. Loading parses line by line into a map by
 * index, which replaces entries_ only once the whole file was good. The setters build full states
 * and hand them to Assign, which returns what stood before; giving that result back to Assign
 * undoes the change. Inserting or erasing table entries renumbers the map through Shift. An
 * EntryState's own index must equal its map key: writing uses the one, lookup the other.
 */
#include "translation/TranslationState.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/SafeFile.h"
#include "translation/detail/CheckSupport.h"

namespace tlk {

namespace {

// The size at which WriteTo hands its buffer on. A chunk can be larger, since the size is looked
// at only after a whole entry.
constexpr std::size_t ChunkBytes = 64 * 1024;

// JSON also counts line breaks as whitespace; they are left out because lines are split before
// parsing, so a '\r' in the middle of a line is an error.
bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// The length of a valid UTF-8 sequence at s[i], or 0 when it is not one.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return 1;
    std::size_t n;
    char32_t cp;
    // The lead byte gives the length and the top bits of the code point. 0x80 to 0xC1 are
    // continuation bytes or could only start overlong forms, and from 0xF5 on the code point would
    // pass U+10FFFF, so these give 0.
    if (b >= 0xC2 && b <= 0xDF)
        n = 2, cp = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF)
        n = 3, cp = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4)
        n = 4, cp = b & 0x07;
    else
        return 0;
    // A sequence cut off by the end of the text is invalid; the loop below relies on this to stay
    // inside s.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        // Six bits per continuation byte: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro sign.
        cp = cp << 6 | (c & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

void AppendUtf8(char32_t c, std::string &out) {
    char buffer[4];
    out.append(buffer, static_cast<std::size_t>(platform::EncodeUtf8(c, buffer)));
}

// A JSON string of UTF-8 text. Control characters, DEL and the Unicode line and paragraph
// separators are escaped: each entry stays on one line whatever a text editor counts as
// a line break.
void AppendJsonString(std::string_view text, std::string &out) {
    out += '"';
    // Start of the stretch not copied yet. Bytes that need no escape only lengthen it; it is
    // copied in one go before each escape and at the end.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        const char *escape = nullptr;
        char buffer[8];
        if (b == '"')
            escape = "\\\"";
        else if (b == '\\')
            escape = "\\\\";
        else if (b == '\n')
            escape = "\\n";
        else if (b == '\r')
            escape = "\\r";
        else if (b == '\t')
            escape = "\\t";
        else if (b < 0x20 || b == 0x7F) {
            std::snprintf(buffer, sizeof buffer, "\\u%04x", b);
            escape = buffer;
        } else if (b == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
                   (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            // The separators are E2 80 A8 and E2 80 A9. Other characters that start with E2, such
            // as the euro sign, stay in the run.
            escape = text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
        }
        if (escape == nullptr) continue;
        out.append(text.data() + run, i - run);
        out += escape;
        // With an escape set, a lead byte of E2 can only be a separator: its two other bytes are
        // passed here, the lead by the loop's own step.
        if (b == 0xE2) i += 2;
        run = i + 1;
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

// Fields come in a fixed order and review is written only when set, so equal states give equal
// bytes. An original that was recorded as empty is still written, as "original":"", and stays
// distinct from none.
void AppendEntry(const EntryState &entry, std::string &out) {
    char number[16];
    const int n = std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(entry.index));
    out += "{\"index\":";
    out.append(number, static_cast<std::size_t>(n));
    if (entry.review) out += ",\"review\":true";
    if (entry.hasOriginal) {
        out += ",\"original\":";
        AppendJsonString(entry.original, out);
    }
    // Already JSON text, name and value pairs with commas between them but none at either end, so
    // it goes in without escaping.
    if (!entry.extra.empty()) {
        out += ',';
        out += entry.extra;
    }
    out += "}\n";
}

// One line of the file, read into an entry. Errors carry the byte offset in the line.
class LineReader {
public:
    // Holds a view, not a copy: the line must outlive the reader. The position is never reset, so
    // a reader serves one Read.
    explicit LineReader(std::string_view line) : s_(line) {}

    // Takes the fields in any order. The entry must be fresh, since a hasOriginal already set
    // would count as a repeated field. On failure it may be half filled and ErrorAt and What tell
    // why.
    bool Read(EntryState *entry) {
        SkipSpace();
        if (!Expect('{', "expected '{', the start of an entry")) return false;
        bool hasIndex = false, hasReview = false;
        SkipSpace();
        if (Peek() == '}') {
            ++at_;
        } else {
            for (;;) {
                SkipSpace();
                const std::size_t keyStart = at_;
                std::string key;
                if (Peek() != '"') return Fail("expected a field name in double quotes");
                if (!String(&key)) return false;
                const std::size_t keyEnd = at_;
                SkipSpace();
                if (!Expect(':', "expected ':' after the field name")) return false;
                SkipSpace();
                const std::size_t valueStart = at_;
                if (key == "index") {
                    if (hasIndex) return Fail("\"index\" stands twice", keyStart);
                    hasIndex = true;
                    if (!Index(&entry->index)) return false;
                } else if (key == "review") {
                    if (hasReview) return Fail("\"review\" stands twice", keyStart);
                    hasReview = true;
                    // Only the first letters are compared: "truest" gets past here and fails
                    // below, where ',' or '}' must follow.
                    if (s_.substr(at_, 4) == "true") {
                        entry->review = true;
                        at_ += 4;
                    } else if (s_.substr(at_, 5) == "false") {
                        at_ += 5;
                    } else {
                        return Fail("\"review\" takes true or false");
                    }
                } else if (key == "original") {
                    if (entry->hasOriginal) return Fail("\"original\" stands twice", keyStart);
                    if (Peek() != '"') return Fail("\"original\" takes a text in double quotes");
                    if (!String(&entry->original)) return false;
                    entry->hasOriginal = true;
                } else {
                    // Kept as it was written, for whatever wrote it.
                    if (!SkipValue(0)) return false;
                    if (!entry->extra.empty()) entry->extra += ',';
                    // Taken from the raw line, quotes included, so escapes and the spelling of
                    // numbers survive: "by" : [1, 2.0] is kept as "by":[1, 2.0]. Only the space
                    // around the colon is lost.
                    entry->extra.append(s_.data() + keyStart, keyEnd - keyStart);
                    entry->extra += ':';
                    entry->extra.append(s_.data() + valueStart, at_ - valueStart);
                }
                SkipSpace();
                if (Peek() == ',') {
                    // The next round demands a field name, so a comma right before '}' is an
                    // error.
                    ++at_;
                    continue;
                }
                if (!Expect('}', "expected ',' or '}' after a field")) return false;
                break;
            }
        }
        SkipSpace();
        if (at_ < s_.size()) return Fail("unexpected text after the entry's '}'");
        // Also where an empty {} ends up. No single place is at fault, so the error points at the
        // start of the line.
        if (!hasIndex) return Fail("the entry has no \"index\"", 0);
        return true;
    }

    std::size_t ErrorAt() const { return errorAt_; }
    const std::string &What() const { return what_; }

private:
    // The '\0' at the end of the line equals no character the callers look for, so they need no
    // end check of their own.
    char Peek() const { return at_ < s_.size() ? s_[at_] : '\0'; }
    void SkipSpace() {
        while (at_ < s_.size() && IsSpace(s_[at_])) ++at_;
    }
    // Returns false so that a caller can fail in one statement. Parsing stops at the first
    // failure, so the first is the one reported.
    bool Fail(std::string what, std::size_t at) {
        what_ = std::move(what);
        errorAt_ = at;
        return false;
    }
    bool Fail(std::string what) { return Fail(std::move(what), at_); }
    bool Expect(char c, const char *what) {
        if (Peek() != c) return Fail(what);
        ++at_;
        return true;
    }

    bool Index(std::uint32_t *out) {
        const std::size_t start = at_;
        std::uint64_t value = 0;
        while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') {
            value = value * 10 + static_cast<std::uint64_t>(s_[at_] - '0');
            // Checked after each digit, which keeps the 64-bit value from overflowing however many
            // digits follow.
            if (value > 0xFFFFFFFFull)
                return Fail("\"index\" is past the last possible entry, 4294967295", start);
            ++at_;
        }
        // Refuses a missing number (as for -1 or "5"), leading zeros such as 007, and the fraction
        // or exponent forms 1.0 and 1e3, which JSON allows but an index does not.
        if (at_ == start || (s_[start] == '0' && at_ - start > 1) || Peek() == '.' ||
            Peek() == 'e' || Peek() == 'E')
            return Fail("\"index\" takes an entry number (0, 1, 2...)", start);
        *out = static_cast<std::uint32_t>(value);
        return true;
    }

    // The value of the four hexadecimal digits at `at`, or -1 when there are fewer or one is
    // something else. Does not move at_.
    int Hex4(std::size_t at) const {
        if (at + 4 > s_.size()) return -1;
        int v = 0;
        for (std::size_t k = at; k < at + 4; ++k) {
            const char c = s_[k];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return -1;
            v = v << 4 | d;
        }
        return v;
    }

    // A JSON string at '"', decoded into *out (null: only checked).
    bool String(std::string *out) {
        // Steps over the opening quote, which the callers have seen already.
        ++at_;
        // Plain characters are taken as runs, not one by one.
        std::size_t run = at_;
        // Copies what lies between run and at_, so it must be called before at_ moves past a quote
        // or a backslash; each escape then sets run behind itself.
        const auto flush = [&] {
            if (out != nullptr) out->append(s_.data() + run, at_ - run);
        };
        for (;;) {
            if (at_ >= s_.size()) return Fail("the text in double quotes does not end");
            const char c = s_[at_];
            const auto b = static_cast<unsigned char>(c);
            if (b >= 0x20 && b < 0x80 && c != '"' && c != '\\') {
                ++at_;
                continue;
            }
            if (b >= 0x80) {
                // Whole multibyte characters are checked but stay in the run. Texts only skipped
                // are checked too, so what goes into extra is valid UTF-8.
                const std::size_t n = Utf8Length(s_, at_);
                if (n == 0) return Fail("not valid UTF-8");
                at_ += n;
                continue;
            }
            flush();
            if (c == '"') {
                ++at_;
                return true;
            }
            if (b < 0x20) {
                char what[64];
                std::snprintf(what, sizeof what, "a control character in a text: write \\u%04x", b);
                return Fail(what);
            }
            // Errors in an escape point at its backslash, though at_ has moved on by then.
            const std::size_t escapeAt = at_;
            if (at_ + 1 >= s_.size()) return Fail("the text in double quotes does not end");
            const char e = s_[at_ + 1];
            at_ += 2;
            char plain = 0;
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    plain = e;
                    break;
                case 'b':
                    plain = '\b';
                    break;
                case 'f':
                    plain = '\f';
                    break;
                case 'n':
                    plain = '\n';
                    break;
                case 'r':
                    plain = '\r';
                    break;
                case 't':
                    plain = '\t';
                    break;
                case 'u': {
                    const int unit = Hex4(at_);
                    if (unit < 0) return Fail("\\u takes four hexadecimal digits", escapeAt);
                    at_ += 4;
                    char32_t cp = static_cast<char32_t>(unit);
                    if (unit >= 0xDC00 && unit <= 0xDFFF)
                        return Fail(
                            "a lone low surrogate (\\u" + std::string(s_.substr(at_ - 4, 4)) + ")",
                            escapeAt);
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        // A high surrogate means something only with a low one right behind it.
                        // The -1 for anything else falls outside the range tested next.
                        const int low = s_.substr(at_, 2) == "\\u" ? Hex4(at_ + 2) : -1;
                        if (low < 0xDC00 || low > 0xDFFF)
                            return Fail("a high surrogate (\\u" +
                                            std::string(s_.substr(at_ - 4, 4)) +
                                            ") without its low one",
                                        escapeAt);
                        at_ += 6;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + static_cast<char32_t>(low - 0xDC00);
                    }
                    if (out != nullptr) AppendUtf8(cp, *out);
                    run = at_;
                    // Continues the outer loop, past the append of `plain` below, which is for the
                    // one-character escapes.
                    continue;
                }
                default:
                    return Fail(std::string("an unknown escape \\") + e, escapeAt);
            }
            if (out != nullptr) *out += plain;
            run = at_;
        }
    }

    // Any JSON value, checked and skipped.
    bool SkipValue(int depth) {
        // Each nested array or object is one more call, so the limit bounds the stack a line can
        // use. A field's own value has depth 0.
        if (depth > 64) return Fail("values nested too deeply");
        SkipSpace();
        const char c = Peek();
        if (c == '"') return String(nullptr);
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++at_;
            SkipSpace();
            if (Peek() == close) {
                ++at_;
                return true;
            }
            for (;;) {
                SkipSpace();
                // Objects and arrays share this loop; an object only has a name and colon before
                // each value. After a comma another value must come, so [1,] is refused.
                if (c == '{') {
                    if (Peek() != '"') return Fail("expected a field name in double quotes");
                    if (!String(nullptr)) return false;
                    SkipSpace();
                    if (!Expect(':', "expected ':' after the field name")) return false;
                }
                if (!SkipValue(depth + 1)) return false;
                SkipSpace();
                if (Peek() == ',') {
                    ++at_;
                    continue;
                }
                if (Peek() != close)
                    return Fail(c == '{' ? "expected ',' or '}'" : "expected ',' or ']'");
                ++at_;
                return true;
            }
        }
        for (const char *word : {"true", "false", "null"}) {
            const std::size_t n = std::strlen(word);
            if (s_.substr(at_, n) == word) {
                at_ += n;
                return true;
            }
        }
        // A number: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
        const std::size_t start = at_;
        const auto digits = [&] {
            const std::size_t from = at_;
            while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
            return at_ - from;
        };
        if (Peek() == '-') ++at_;
        const std::size_t intStart = at_;
        const std::size_t whole = digits();
        // A lone 0 may stand before a fraction, but no other number starts with 0: -0 and 0.5
        // pass, 01, .5 and a bare '-' do not.
        bool ok = whole > 0 && !(whole > 1 && s_[intStart] == '0');
        if (ok && Peek() == '.') {
            ++at_;
            ok = digits() > 0;
        }
        if (ok && (Peek() == 'e' || Peek() == 'E')) {
            ++at_;
            if (Peek() == '+' || Peek() == '-') ++at_;
            ok = digits() > 0;
        }
        if (!ok)
            return Fail("expected a value (a text, a number, true, false, null, [...] or {...})",
                        start);
        return true;
    }

    std::string_view s_;
    std::size_t at_ = 0;
    std::size_t errorAt_ = 0;
    std::string what_;
};

// True for the lines a version control merge leaves behind: seven marker characters, then the end
// of the line or a space. Eight equals signs are no marker. Read asks this before parsing, to give
// a more useful message than a missing '{'.
bool IsConflictMarker(std::string_view line) {
    for (const char *marker : {"<<<<<<<", "=======", ">>>>>>>", "|||||||"})
        if (line.substr(0, 7) == marker && (line.size() == 7 || line[7] == ' ')) return true;
    return false;
}

// Characters before byte `offset` of a line, plus one; a byte that is not UTF-8 counts
// as one character.
std::uint64_t ColumnOf(std::string_view line, std::size_t offset) {
    // For a line starting with a two-byte "é", offset 2 is column 2. An offset at the end of the
    // line gives the column just after the last character.
    std::uint64_t column = 1;
    for (std::size_t i = 0; i < offset && i < line.size();) {
        const std::size_t n = Utf8Length(line, i);
        i += n == 0 ? 1 : n;
        ++column;
    }
    return column;
}

// Looks at the index alone, so states of one entry compare equal and the stable sort in Assign
// keeps them in the order given.
bool ByIndex(const EntryState &a, const EntryState &b) {
    return a.index < b.index;
}

}  // namespace

// Gives "file:3:14: what" for an error at a place, "file: what" when line is 0, and the bare text
// when no file is named.
std::string StateFileError::Describe() const {
    if (file.empty()) return what;
    std::string text = file;
    if (line != 0) text += ":" + std::to_string(line) + ":" + std::to_string(column);
    return text + ": " + what;
}

std::string TranslationState::PathFor(const std::string &tablePath) {
    return tablePath + ".state.jsonl";
}

// Replaces the state by the file's entries. On failure *error is filled and the state stays as it
// was.
bool TranslationState::Read(std::string_view bytes, const std::string &file,
                            StateFileError *error) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);  // a byte order mark
    // Each line of the file in turn with its number; false when `visit` says to stop.
    const auto eachLine = [bytes](const auto &visit) {
        std::uint64_t number = 0;
        for (std::size_t start = 0; start < bytes.size();) {
            std::size_t end = bytes.find('\n', start);
            // The last line need not end in a line break.
            if (end == std::string_view::npos) end = bytes.size();
            std::string_view line = bytes.substr(start, end - start);
            start = end + 1;
            // Counted before blank lines are skipped, so the numbers agree with a text editor's.
            ++number;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (std::all_of(line.begin(), line.end(), IsSpace)) continue;
            if (!visit(line, number)) return false;
        }
        return true;
    };
    // Straight into the map: a file written by this program comes in order, each entry
    // after the last.
    std::map<std::uint32_t, EntryState> read;
    // Set when an entry turns up a second time. Lines count from 1, so a twiceLine of 0 means the
    // reading stopped for another reason, and *error is filled already.
    std::uint32_t twice = 0;
    std::uint64_t twiceLine = 0;
    bool saysNothing = false;
    const bool whole = eachLine([&](std::string_view line, std::uint64_t number) {
        const auto fail = [&](std::size_t offset, std::string what) {
            *error = {file, number, ColumnOf(line, offset), std::move(what)};
            return false;
        };
        if (IsConflictMarker(line))
            return fail(0,
                        "a merge conflict left unresolved: keep the lines of both sides that "
                        "you want, one for each entry, and remove the marker lines");
        EntryState entry;
        LineReader reader(line);
        if (!reader.Read(&entry)) return fail(reader.ErrorAt(), reader.What());
        const std::uint32_t index = entry.index;
        // Such entries stay in the map until the end, so that a second line for the same index is
        // still noticed.
        saysNothing = saysNothing || entry.Empty();
        // An index above all earlier ones goes in at the end without a search. Lines out of order
        // take the lookup below and are just as valid.
        if (read.empty() || read.rbegin()->first < index) {
            read.emplace_hint(read.end(), index, std::move(entry));
            return true;
        }
        if (read.try_emplace(index, std::move(entry)).second) return true;
        twice = index;
        twiceLine = number;
        return false;
    });
    if (!whole && twiceLine == 0) return false;
    if (!whole) {
        // The line that had the entry first, looked for only now that it is needed.
        std::uint64_t first = 0;
        eachLine([&](std::string_view line, std::uint64_t number) {
            EntryState entry;
            LineReader reader(line);
            if (reader.Read(&entry) && entry.index == twice) first = number;
            // Stops at the first line that has the entry, which lies before twiceLine.
            return first == 0;
        });
        *error = {file, twiceLine, 1,
                  "entry " + std::to_string(twice) + " stands twice (also on line " +
                      std::to_string(first) + ")"};
        return false;
    }
    // A line such as {"index":4} says nothing: it is not kept.
    if (saysNothing) std::erase_if(read, [](const auto &kv) { return kv.second.Empty(); });
    entries_ = std::move(read);
    return true;
}

// A file that does not exist is an empty state and a success. Any failure leaves the present
// entries alone.
bool TranslationState::Load(const std::string &path, StateFileError *error) {
    std::string bytes;
    bool exists = false;
    std::string why;
    if (!ReadWhole(path, &bytes, &exists, &why)) {
        *error = {path, 0, 0, why};
        // ReadWhole's text names the file already.
        error->file.clear();
        return false;
    }
    if (!exists) {
        entries_.clear();
        return true;
    }
    return Read(bytes, path, error);
}

void TranslationState::AppendTo(std::string *out) const {
    for (const auto &[index, entry] : entries_) AppendEntry(entry, *out);
}

std::string TranslationState::ToBytes() const {
    std::string out;
    // A guess at the bytes per entry that only spares reallocations; longer texts still fit.
    out.reserve(entries_.size() * 48);
    AppendTo(&out);
    return out;
}

// Gives the sink whole entries in index order. The bytes are valid only during the call, as the
// buffer is used again. A false from the sink stops the writing; an empty state succeeds without
// calling it.
bool TranslationState::WriteTo(const std::function<bool(std::string_view)> &sink) const {
    std::string chunk;
    chunk.reserve(ChunkBytes + 1024);
    for (const auto &[index, entry] : entries_) {
        AppendEntry(entry, chunk);
        if (chunk.size() >= ChunkBytes) {
            if (!sink(chunk)) return false;
            chunk.clear();
        }
    }
    return chunk.empty() || sink(chunk);
}

bool TranslationState::Save(const std::string &path, std::string *error) const {
    // With nothing to say and no file there, none is created. A file that does exist goes on to be
    // written with no lines, so old entries do not come back at the next Load.
    if (Empty()) {
        std::string ignored;
        bool exists = true;
        if (ReadWhole(path, &ignored, &exists, error) && !exists) return true;
    }
    platform::SafeFile out;
    if (!out.Open(path.c_str())) {
        *error = platform::FileFailure("create", path);
        return false;
    }
    if (!WriteTo([&](std::string_view bytes) { return out.Write(bytes.data(), bytes.size()); })) {
        *error = platform::FileFailure("write", path);
        // Entries already written are given up: the commit below is reached only when all of them
        // went through.
        out.Discard();
        return false;
    }
    return platform::CommitOrSay(out, path, error);
}

// Null for an entry without a state. The pointer leads into the map, so it must not be kept once
// that entry may be removed or the state loaded again.
const EntryState *TranslationState::Find(std::uint32_t index) const {
    const auto it = entries_.find(index);
    return it != entries_.end() ? &it->second : nullptr;
}

bool TranslationState::NeedsReview(std::uint32_t index) const {
    const EntryState *entry = Find(index);
    return entry != nullptr && entry->review;
}

// Null means none was recorded; an original recorded as empty gives a pointer to an empty string.
const std::string *TranslationState::Original(std::uint32_t index) const {
    const EntryState *entry = Find(index);
    return entry != nullptr && entry->hasOriginal ? &entry->original : nullptr;
}

bool TranslationState::OriginalChanged(std::uint32_t index, std::string_view reference,
                                       const platform::CodePage &page) const {
    // An entry without a recorded original has nothing to differ from and never counts as changed.
    const std::string *recorded = Original(index);
    return recorded != nullptr && !SameOriginal(*recorded, reference, page);
}

// Replaces whole states, not single fields; an empty one removes its entry. Returns the earlier
// states, one per index, ascending.
std::vector<EntryState> TranslationState::Assign(std::vector<EntryState> states) {
    std::stable_sort(states.begin(), states.end(), ByIndex);
    std::vector<EntryState> previous;
    previous.reserve(states.size());
    for (std::size_t k = 0; k < states.size(); ++k) {
        // The last state given for an index wins.
        if (k + 1 < states.size() && states[k + 1].index == states[k].index) continue;
        EntryState &change = states[k];
        auto hint = entries_.lower_bound(change.index);
        if (hint != entries_.end() && hint->first == change.index) {
            // Leaves the map's entry moved from, so it must be erased or overwritten at once, as
            // the next lines do.
            previous.push_back(std::move(hint->second));
            if (change.Empty())
                entries_.erase(hint);
            else
                hint->second = std::move(change);
        } else {
            // An index with no state before is reported as an empty one, so that assigning it back
            // removes the entry again.
            EntryState none;
            none.index = change.index;
            previous.push_back(std::move(none));
            if (!change.Empty()) entries_.emplace_hint(hint, change.index, std::move(change));
        }
    }
    return previous;
}

std::vector<EntryState> TranslationState::SetReview(std::span<const std::uint32_t> entries,
                                                    bool on) {
    std::vector<EntryState> states;
    states.reserve(entries.size());
    for (const std::uint32_t index : entries) {
        const EntryState *now = Find(index);
        // Starts from a copy of the present state because Assign replaces all of it: without this
        // the original and the extra fields would be lost. Clearing the mark of an entry that
        // holds nothing else removes the entry.
        EntryState state = now != nullptr ? *now : EntryState{};
        state.index = index;
        state.review = on;
        states.push_back(std::move(state));
    }
    return Assign(std::move(states));
}

std::vector<EntryState> TranslationState::RecordOriginals(
    std::vector<std::pair<std::uint32_t, std::string>> originals) {
    std::vector<EntryState> states;
    states.reserve(originals.size());
    // Changes only the original and leaves the review mark and extra fields. When an index is
    // given twice, Assign lets the later text win.
    for (auto &[index, text] : originals) {
        const EntryState *now = Find(index);
        EntryState state = now != nullptr ? *now : EntryState{};
        state.index = index;
        state.hasOriginal = true;
        state.original = std::move(text);
        states.push_back(std::move(state));
    }
    return Assign(std::move(states));
}

std::vector<EntryState> TranslationState::ClearOriginals(std::span<const std::uint32_t> entries) {
    std::vector<EntryState> states;
    states.reserve(entries.size());
    for (const std::uint32_t index : entries) {
        const EntryState *now = Find(index);
        EntryState state = now != nullptr ? *now : EntryState{};
        state.index = index;
        // Both are reset, since the flag alone decides whether an original is written and
        // compared.
        state.hasOriginal = false;
        state.original.clear();
        states.push_back(std::move(state));
    }
    return Assign(std::move(states));
}

// Moves every entry from `at` on by delta. The callers make sure that no key leaves the 32-bit
// range or lands on an entry below `at`.
void TranslationState::Shift(std::uint32_t at, std::int64_t delta) {
    // The nodes move whole, keys changed, in the order they had: nothing is copied.
    std::vector<std::map<std::uint32_t, EntryState>::node_type> nodes;
    for (auto it = entries_.lower_bound(at); it != entries_.end();) {
        // The iterator steps on before its node is taken out. All nodes leave before any returns,
        // or with entries 5 and 6 and a delta of 1 the 5 would meet the 6 still there.
        auto node = entries_.extract(it++);
        node.key() = static_cast<std::uint32_t>(node.key() + delta);
        node.mapped().index = node.key();
        nodes.push_back(std::move(node));
    }
    // The nodes are in ascending order and above all that stayed, so the end is the right place
    // for each.
    for (auto &node : nodes) entries_.insert(entries_.end(), std::move(node));
}

bool TranslationState::InsertEntries(std::uint32_t at, std::uint32_t count) {
    if (count == 0 || entries_.empty()) return true;
    // Refuses before changing anything if the last entry would pass 4294967295: with count 1, only
    // when it is that very index. A last entry below `at` does not move, so it cannot overflow.
    if (entries_.rbegin()->first >= at && entries_.rbegin()->first > 0xFFFFFFFFu - count)
        return false;
    Shift(at, count);
    return true;
}

// Returns the removed states with their old indexes: InsertEntries with the same arguments and
// then Assign of these puts all back.
std::vector<EntryState> TranslationState::EraseEntries(std::uint32_t at, std::uint32_t count) {
    std::vector<EntryState> removed;
    // In 64 bits because at + count may pass the last 32-bit index; then no entry lies behind the
    // range and the shift is left out.
    const std::uint64_t end = static_cast<std::uint64_t>(at) + count;
    auto it = entries_.lower_bound(at);
    while (it != entries_.end() && it->first < end) {
        removed.push_back(std::move(it->second));
        it = entries_.erase(it);
    }
    if (count != 0 && end <= 0xFFFFFFFFu)
        Shift(static_cast<std::uint32_t>(end), -std::int64_t{count});
    return removed;
}

std::size_t TranslationState::MemoryBytes() const {
    // A map's node: the value and about four words of its own.
    std::size_t bytes = entries_.size() * (sizeof(std::pair<const std::uint32_t, EntryState>) + 32);
    for (const auto &[index, e] : entries_) {
        // An estimate: texts of up to 15 bytes are taken to sit inside the string object, longer
        // ones to have their own block with a closing zero.
        if (e.original.capacity() > 15) bytes += e.original.capacity() + 1;
        if (e.extra.capacity() > 15) bytes += e.extra.capacity() + 1;
    }
    return bytes;
}

// Gives the UTF-8 form that SameOriginal expects as its recorded text.
std::string OriginalText(std::string_view bytes, const platform::CodePage &page) {
    return page.ToUtf8(bytes.data(), bytes.size());
}

bool SameOriginal(std::string_view recorded, std::string_view bytes,
                  const platform::CodePage &page) {
    // Compared character by character without converting either text whole: most texts
    // are ASCII, whose characters are one byte on both sides.
    std::size_t r = 0;
    // Each byte is one character of the page, while r moves through the recorded text by one to
    // four bytes.
    for (const char b : bytes) {
        const char32_t c = page.ToUnicode(static_cast<std::uint8_t>(b));
        if (r >= recorded.size()) return false;
        if (c < 0x80) {
            if (static_cast<unsigned char>(recorded[r]) != c) return false;
            ++r;
            continue;
        }
        const std::size_t n = Utf8Length(recorded, r);
        if (n == 0) return false;
        // The shift leaves the lead byte's own bits: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. For an ASCII byte cp stays under 0x40, which cannot equal a c of 0x80 or more.
        char32_t cp = static_cast<unsigned char>(recorded[r]) & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(recorded[r + k]) & 0x3F);
        if (cp != c) return false;
        r += n;
    }
    // Anything left over means the recorded text is longer, so "abc" differs from "ab".
    return r == recorded.size();
}

}  // namespace tlk
