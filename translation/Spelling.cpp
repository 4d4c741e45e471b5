/*
 * Checks the spelling of table texts with Hunspell, keeps count of the unknown words and guesses
 * which language a table is written in. SpellChecker turns text into characters with their
 * offsets, splits it into words outside tokens, asks a Dictionary about each and lets pass what
 * the reference text also has. Dictionary guards Hunspell, its word sets and a cache of answers
 * with one mutex, and whatever changes the known words must empty that cache. SpellingTally takes
 * the errors entry by entry, in order, and updates its counts when one is replaced. GuessLanguage
 * samples words and ranks the installed dictionaries by how many they know.
 */
#include "translation/Spelling.h"

// Has to stand before the include: pcre2.h uses it to map names such as pcre2_compile to the 8-bit
// functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <hunspell.hxx>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "platform/Process.h"
#include "platform/Unicode.h"
#include "tlk/TTLK.h"

namespace tlk {

namespace fs = std::filesystem;

namespace {

// Going through u8string makes the path read the bytes as UTF-8; a plain std::string would be
// taken in the system's code page on Windows.
fs::path PathOf(const std::string &utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// The generic form has forward slashes on Windows too.
std::string Utf8Of(const fs::path &path) {
    const std::u8string s = path.generic_u8string();
    return std::string(s.begin(), s.end());
}

// Changes ASCII letters only and ignores the locale; bytes of other characters stay as they are.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The code page behind a SET name of an .aff; "" for UTF-8, nullopt-like "?" for one
// we cannot read.
std::string PageForEncoding(const std::string &encoding) {
    const std::string e = Lower(encoding);
    if (e == "utf-8" || e == "utf8") return "";
    for (const char *prefix : {"iso8859-", "iso-8859-"}) {
        // ISO8859-2 is lowered to iso8859-2, loses its prefix of eight characters and comes out as
        // iso-8859-2; the second prefix takes names that already have the hyphen.
        const std::size_t n = std::strlen(prefix);
        if (e.compare(0, n, prefix) == 0) return "iso-8859-" + e.substr(n);
    }
    // The prefix has twelve characters: microsoft-cp1251 becomes windows-1251.
    if (e.compare(0, 12, "microsoft-cp") == 0) return "windows-" + e.substr(12);
    if (e == "koi8-r" || e == "koi8-u") return e;
    if (e == "tis620-2533") return "iso-8859-11";
    return "?";
}

// The SET line of an .aff (its encoding, ISO8859-1, Hunspell's default, without one)
// and its TRY line (the letters of the language, most frequent first) when `letters`
// is asked for, as bytes of that encoding.
bool ReadAff(const std::string &path, std::string *encoding, std::string *letters,
             std::string *error) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    *encoding = "ISO8859-1";
    if (letters != nullptr) letters->clear();
    // When no letters are wanted, the TRY line counts as found from the start and reading stops at
    // the SET line.
    bool set = false, tried = letters == nullptr;
    char line[4096];
    bool first = true;
    while (!(set && tried) && std::fgets(line, sizeof line, f) != nullptr) {
        std::string_view l = line;
        // A byte order mark would hide a SET that stands on the first line.
        if (first && l.substr(0, 3) == "\xEF\xBB\xBF") l.remove_prefix(3);
        first = false;
        const bool isSet = l.substr(0, 3) == "SET";
        if (!isSet && (tried || l.substr(0, 3) != "TRY")) continue;
        // Needs a blank right after the keyword, so a longer word that begins with SET or TRY is
        // not taken for it. The size test comes first because l[3] is read next.
        if (l.size() <= 4 || (l[3] != ' ' && l[3] != '\t')) continue;
        l.remove_prefix(4);
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
        std::size_t end = 0;
        while (end < l.size() && l[end] != ' ' && l[end] != '\t' && l[end] != '\r' &&
               l[end] != '\n')
            ++end;
        // The first SET counts; a later one, met while still looking for TRY, changes nothing.
        if (isSet && !set) {
            *encoding = std::string(l.substr(0, end));
            set = true;
        } else if (!isSet) {
            *letters = std::string(l.substr(0, end));
            tried = true;
        }
    }
    std::fclose(f);
    return true;
}

// Hunspell's constructor reports no failure, so a .dic that cannot be opened has to be noticed
// before it is called.
bool Readable(const std::string &path, std::string *error) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    std::fclose(f);
    return true;
}

void AppendUtf8(char32_t c, std::string &out) {
    char buffer[4];
    out.append(buffer, static_cast<std::size_t>(platform::EncodeUtf8(c, buffer)));
}

std::uint8_t ClassesOf(char32_t c) {
    return platform::InfoOf(c).classes;
}

// Marks that join the character before them. They count as word characters, so that an e followed
// by U+0301 does not break a word in two.
bool IsCombining(char32_t c) {
    return (c >= 0x300 && c < 0x370) || (c >= 0x1AB0 && c < 0x1B00) ||
           (c >= 0x1DC0 && c < 0x1E00) || (c >= 0x20D0 && c < 0x2100);
}

bool IsWordChar(char32_t c) {
    return (ClassesOf(c) & (platform::Alpha | platform::AlphaNumeric)) != 0 || IsCombining(c);
}

// Kept inside a word, between two of its characters: apostrophes and hyphens.
bool IsJoiner(char32_t c) {
    // Dashes such as U+2013 are not among them, so words on either side of one are checked apart.
    return c == U'\'' || c == U'\u2019' || c == U'\u02BC' || c == U'-' || c == U'\u2010' ||
           c == U'\u2011';
}

// What PCRE2 calls white space: the token pattern's \s.
bool IsSpace(char32_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Finding dictionaries

std::vector<std::string> DefaultDictionaryFolders() {
    // The order matters: FindDictionaries keeps the first dictionary it meets for a language, so
    // the system's comes before the program's own. Folders are not tested for existence here.
    std::vector<std::string> folders;
#ifndef _WIN32
    folders.push_back("/usr/share/hunspell");
#endif
    const std::string program = platform::ProgramFolder();
    if (!program.empty()) folders.push_back(program + "/dictionaries");
    return folders;
}

std::vector<DictionaryFile> FindDictionaries(const std::vector<std::string> &folders) {
    std::vector<DictionaryFile> found;
    for (const std::string &folder : folders) {
        std::error_code ec;
        // With an error code, a missing or unreadable folder throws nothing; the loop does not run
        // and the next folder has its turn.
        fs::directory_iterator it(PathOf(folder), ec), end;
        std::vector<DictionaryFile> here;
        for (; !ec && it != end; it.increment(ec)) {
            const fs::path &aff = it->path();
            if (aff.extension() != ".aff") continue;
            fs::path dic = aff;
            dic.replace_extension(".dic");
            std::error_code ignored;
            // Hunspell needs both files, so an .aff without its .dic is passed over.
            if (!fs::is_regular_file(aff, ignored) || !fs::is_regular_file(dic, ignored)) continue;
            // The file name without its extension is the language: en_GB.aff gives en_GB.
            const std::u8string stem = aff.stem().u8string();
            here.push_back({std::string(stem.begin(), stem.end()), Utf8Of(aff), Utf8Of(dic)});
        }
        // A language found in an earlier folder hides the one found here.
        for (DictionaryFile &d : here)
            if (FindLanguage(found, d.language) == nullptr) found.push_back(std::move(d));
    }
    // Directory order is unspecified; sorting gives the same list on each run.
    std::sort(found.begin(), found.end(), [](const DictionaryFile &a, const DictionaryFile &b) {
        return a.language < b.language;
    });
    return found;
}

// The pointer is into `installed` and lasts only as long as that vector is left unchanged.
const DictionaryFile *FindLanguage(const std::vector<DictionaryFile> &installed,
                                   std::string_view language) {
    for (const DictionaryFile &d : installed)
        if (d.language == language) return &d;
    return nullptr;
}

std::string SuggestLanguage(std::string_view pageName,
                            const std::vector<DictionaryFile> &installed) {
    static const struct {
        const char *page;
        std::vector<const char *> languages;  // in order of preference
    } ByPage[] = {
        {"windows-1250", {"pl_PL", "cs_CZ", "sk_SK", "hu_HU", "sl_SI", "hr_HR", "ro_RO"}},
        {"iso-8859-2", {"pl_PL", "cs_CZ", "sk_SK", "hu_HU", "sl_SI", "hr_HR", "ro_RO"}},
        {"windows-1251", {"ru_RU", "uk_UA", "bg_BG", "be_BY", "sr_RS"}},
        {"koi8-r", {"ru_RU"}},
        {"koi8-u", {"uk_UA"}},
        {"ibm-866", {"ru_RU"}},
        {"windows-1252", {"en_US", "en_GB", "de_DE", "fr_FR", "es_ES", "it_IT", "pt_PT"}},
        {"iso-8859-1", {"en_US", "en_GB", "de_DE", "fr_FR", "es_ES", "it_IT", "pt_PT"}},
        {"windows-1253", {"el_GR"}},
        {"windows-1254", {"tr_TR"}},
        {"windows-1257", {"lt_LT", "lv_LV", "et_EE"}},
    };
    const std::string page = Lower(pageName);
    // All preferred languages are tried by exact name before any other country's dictionary. For
    // windows-1252 with en_AU and de_DE installed, de_DE is returned; en_AU would come up only if
    // none of the listed ones were there.
    for (const auto &entry : ByPage) {
        if (page != entry.page) continue;
        for (const char *language : entry.languages)
            if (FindLanguage(installed, language) != nullptr) return language;
        // Another country's dictionary of the first language: en_GB for en_US.
        for (const char *language : entry.languages)
            for (const DictionaryFile &d : installed)
                if (d.language.compare(0, 3, std::string(language, 3)) == 0) return d.language;
    }
    // The page is not in the table, or nothing installed suits it.
    return {};
}

// An empty result means no folder could be named; Dictionary::Load then works without a word list.
std::string DefaultWordListFolder() {
#ifdef _WIN32
    const char *appData = std::getenv("APPDATA");
    if (appData != nullptr && *appData != '\0') return std::string(appData) + "/tlkedit/words";
    return {};
#else
    const char *config = std::getenv("XDG_CONFIG_HOME");
    // The XDG rules ask for an absolute path; a relative one is ignored and HOME is tried.
    if (config != nullptr && *config == '/') return std::string(config) + "/tlkedit/words";
    const char *home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return std::string(home) + "/.config/tlkedit/words";
    return {};
#endif
}

// ---------------------------------------------------------------------------------------
// Dictionary

Dictionary::~Dictionary() = default;

// Returns null with the reason in *error when the dictionary or an existing word list cannot be
// read. A word list that is not there yet is no failure.
std::unique_ptr<Dictionary> Dictionary::Load(const DictionaryFile &file,
                                             const std::string &wordListFolder,
                                             std::string *error) {
    std::unique_ptr<Dictionary> d(new Dictionary);
    d->file_ = file;
    if (!ReadAff(file.affPath, &d->encoding_, nullptr, error) || !Readable(file.dicPath, error))
        return nullptr;
    const std::string pageName = PageForEncoding(d->encoding_);
    // An empty page name stands for UTF-8: Encode and Decode then pass words through and page_
    // stays unused.
    d->utf8_ = pageName.empty();
    if (!d->utf8_ && (pageName == "?" || !platform::CodePage::Load(pageName.c_str(), &d->page_))) {
        *error = file.affPath + ": the encoding " + d->encoding_ + " is not supported";
        return nullptr;
    }
    d->hunspell_ = std::make_unique<Hunspell>(file.affPath.c_str(), file.dicPath.c_str());

    // wordListPath_ stays empty here, which is how AddWord knows there is no file to write to.
    if (wordListFolder.empty()) return d;
    d->wordListPath_ = wordListFolder + "/" + file.language + ".txt";
    std::FILE *f = std::fopen(d->wordListPath_.c_str(), "rb");
    if (f == nullptr) {
        // The path is already set, so the first AddWord can create the file.
        if (errno == ENOENT) return d;
        *error = "cannot read " + d->wordListPath_ + ": " + std::strerror(errno);
        return nullptr;
    }
    std::string content;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        *error = "cannot read " + d->wordListPath_;
        return nullptr;
    }
    std::string_view rest = content;
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // Trims both ends, so files with CRLF line ends or stray blanks give the same words.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        // The insertion fails for a word listed twice, so personal_ holds each word once, in the
        // order of the file.
        if (line.empty() || !d->known_.insert(std::string(line)).second) continue;
        d->personal_.emplace_back(line);
        std::string encoded;
        // Given to Hunspell as well, so that suggestions can offer it. A word the dictionary's
        // encoding cannot hold stays in known_ alone and is still accepted in exactly that
        // spelling.
        if (d->Encode(line, &encoded)) d->hunspell_->add(encoded);
    }
    return d;
}

// False when the dictionary's encoding lacks one of the characters; the word then cannot be put to
// Hunspell.
bool Dictionary::Encode(std::string_view utf8, std::string *out) const {
    if (utf8_) {
        out->assign(utf8);
        return true;
    }
    platform::TextError ignored;
    return page_.FromUtf8(utf8, out, &ignored);
}

bool Dictionary::Decode(const std::string &word, std::string *out) const {
    if (utf8_) {
        *out = word;
        return true;
    }
    *out = page_.ToUtf8(word.data(), word.size());
    return true;
}

// The caller holds mutex_. The set is asked first, because it also has words that cannot be
// encoded for Hunspell and words ignored for the session.
bool Dictionary::KnownLocked(std::string_view word) const {
    if (known_.count(std::string(word)) != 0) return true;
    std::string encoded;
    if (!Encode(word, &encoded)) return false;
    return hunspell_->spell(encoded);
}

namespace {
// A slot of the answers: 0 is empty; otherwise the word's key (its hash without the low
// two bits) with "taken" (2) and the answer (1) in them.
constexpr std::uint64_t Taken = 2;
// 4 MiB, made once: never moved as it fills, and emptied in a millisecond when half full.
constexpr std::size_t AnswerSlots = 1u << 19;
}  // namespace

// Open addressing with linear probing. The search ends at the first empty slot, and there is one
// because Remember keeps the table at most half full. The mask needs a size that is a power of
// two.
bool Dictionary::Recall(std::uint64_t key, bool *known) const {
    if (answers_.empty()) return false;
    const std::size_t mask = answers_.size() - 1;
    const std::uint64_t tag = key | Taken;
    for (std::size_t i = key & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = answers_[i];
        if (slot == 0) return false;
        // The answer bit is masked off before comparing: the key 0x1230 is stored as 0x1233 when
        // known and 0x1232 when not, and both match the tag 0x1232.
        if ((slot & ~std::uint64_t{1}) == tag) {
            *known = (slot & 1) != 0;
            return true;
        }
    }
}

// Does not look for the key first, so it is to be called only after Recall has missed; otherwise a
// word would take two slots.
void Dictionary::Remember(std::uint64_t key, bool known) const {
    if (answers_.empty()) answers_.assign(AnswerSlots, 0);
    // With 524288 slots this happens at the 262145th answer: all are dropped and collected again,
    // and the table keeps its size.
    if ((answerCount_ + 1) * 2 > answers_.size()) ForgetAnswers();
    const std::size_t mask = answers_.size() - 1;
    for (std::size_t i = key & mask;; i = (i + 1) & mask) {
        if (answers_[i] != 0) continue;
        answers_[i] = key | Taken | (known ? 1 : 0);
        ++answerCount_;
        return;
    }
}

// To be called with mutex_ held after each change to the known words; a stored "unknown" would
// otherwise outlive the word's addition.
void Dictionary::ForgetAnswers() const {
    std::fill(answers_.begin(), answers_.end(), 0);
    answerCount_ = 0;
}

// Locks although const: it fills the cache and uses the one Hunspell object, which threads sharing
// the dictionary must not enter together.
bool Dictionary::IsKnown(std::string_view word) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    // The low bits of a slot hold its state: the key is the hash without them.
    const std::uint64_t key = std::hash<std::string_view>()(word) & ~std::uint64_t{3};
    bool known = false;
    if (Recall(key, &known)) return known;
    known = KnownLocked(word);
    if (!known) {
        // A typographic apostrophe where the dictionary has the plain one.
        std::string plain(word);
        bool changed = false;
        // Replaces each U+2019, three bytes in UTF-8, with one plain apostrophe; `changed` is set
        // after the first, so a word without any is not looked up a second time.
        for (std::size_t at; (at = plain.find("\xE2\x80\x99")) != std::string::npos; changed = true)
            plain.replace(at, 3, "'");
        known = changed && KnownLocked(plain);
    }
    // Stored under the word as it was written, so the variant with the plain apostrophe is not
    // tried again next time.
    Remember(key, known);
    return known;
}

// Gives nothing for a word the dictionary's encoding cannot hold. Hunspell's order is kept and cut
// off after `limit` suggestions.
std::vector<std::string> Dictionary::Suggest(std::string_view word, std::size_t limit) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::string encoded;
    std::vector<std::string> out;
    if (!Encode(word, &encoded)) return out;
    for (const std::string &s : hunspell_->suggest(encoded)) {
        if (out.size() >= limit) break;
        std::string utf8;
        if (Decode(s, &utf8)) out.push_back(std::move(utf8));
    }
    return out;
}

bool Dictionary::AddWord(std::string_view word, std::string *error) {
    std::string line(word);
    // The list has one word a line, so a line break inside would come back as two words at the
    // next Load.
    if (line.empty() || line.find_first_of("\r\n") != std::string::npos) {
        *error = "a word for the list must be one line";
        return false;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    // Looks in personal_ rather than known_: a word ignored for the session is known already but
    // may still have to go into the file.
    if (std::find(personal_.begin(), personal_.end(), line) != personal_.end()) return true;
    known_.insert(line);
    ForgetAnswers();
    personal_.push_back(line);
    std::string encoded;
    if (Encode(line, &encoded)) hunspell_->add(encoded);
    // The word has been taken in by now, so on this and the later failures it stays known for the
    // session though the file lacks it.
    if (wordListPath_.empty()) {
        *error = "the dictionary has no word list file";
        return false;
    }
    std::error_code ec;
    // Its error is not looked at: if the folder is missing after this, opening the file fails and
    // reports the reason.
    fs::create_directories(PathOf(wordListPath_).parent_path(), ec);
    // Appending with reading allowed: the last byte is read first, and what is written goes to the
    // end of the file.
    std::FILE *f = std::fopen(wordListPath_.c_str(), "a+b");
    if (f == nullptr) {
        *error = "cannot write " + wordListPath_ + ": " + std::strerror(errno);
        return false;
    }
    // A file whose last line has no line break gets one first.
    bool needsBreak = false;
    // Seeking back one byte fails in an empty file, which then needs no break.
    if (std::fseek(f, -1, SEEK_END) == 0) needsBreak = std::fgetc(f) != '\n';
    // C requires a seek between reading from a stream and writing to it.
    std::fseek(f, 0, SEEK_END);
    // For a file that ends in "foo" without a break, adding "bar" writes "\nbar\n".
    if (needsBreak) line.insert(line.begin(), '\n');
    line += '\n';
    const bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
    // Buffered bytes may reach the disk only on closing, so a full disk can first show here.
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
        *error = "cannot write " + wordListPath_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Known until the object goes: neither personal_ nor the word list file gets it, and Hunspell is
// not told, so it is not suggested.
void Dictionary::IgnoreWord(std::string_view word) {
    const std::lock_guard<std::mutex> lock(mutex_);
    known_.insert(std::string(word));
    ForgetAnswers();
}

std::vector<std::string> Dictionary::PersonalWords() const {
    // The copy is made under the lock, so the caller can go through it while another thread adds
    // words.
    const std::lock_guard<std::mutex> lock(mutex_);
    return personal_;
}

// ---------------------------------------------------------------------------------------
// Splitting and checking

struct SpellChecker::Text {
    // One element a character, whatever the input was, so that Split works on characters and
    // errors can still be given in the caller's units.
    std::u32string chars;
    std::vector<std::size_t> offsets;  // of each character, and the end

    // Assumes one byte a character, so offsets equal indexes.
    void FromBytes(std::string_view bytes, const platform::CodePage &page) {
        chars.resize(bytes.size());
        offsets.resize(bytes.size() + 1);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            chars[i] = page.ToUnicode(static_cast<std::uint8_t>(bytes[i]));
            offsets[i] = i;
        }
        offsets[bytes.size()] = bytes.size();
    }
    // A character outside the basic plane takes two units: for "a", an emoji and "b" the offsets
    // are 0, 1, 3 and the end, 4.
    void FromUtf16(std::u16string_view text) {
        chars.clear();
        offsets.clear();
        std::size_t i = 0;
        while (i < text.size()) {
            offsets.push_back(i);
            chars.push_back(platform::NextUtf16(text.data(), text.size(), &i));
        }
        offsets.push_back(text.size());
    }
    // Takes the half-open range of characters from first up to but not including last.
    std::string Utf8(std::size_t first, std::size_t last) const {
        std::string out;
        for (std::size_t i = first; i < last; ++i) AppendUtf8(chars[i], out);
        return out;
    }
};

// Owns a compiled pattern; code stays null when the compilation failed, and pcre2_code_free
// accepts null.
struct SpellChecker::TokenRegex {
    pcre2_code *code = nullptr;
    ~TokenRegex() { pcre2_code_free(code); }
};

// The default pattern leaves tokens_ null, and Split then uses its own scanner instead of PCRE2. A
// pattern that is empty or does not compile sets error_, and no exception is thrown.
SpellChecker::SpellChecker(std::shared_ptr<const Dictionary> dictionary,
                           const SpellOptions &options)
    : dictionary_(std::move(dictionary)), options_(options) {
    if (options_.tokenPattern == DefaultTokenPattern) return;
    if (options_.tokenPattern.empty()) {
        error_ = "the token pattern is empty";
        return;
    }
    int code = 0;
    PCRE2_SIZE offset = 0;
    tokens_ = std::make_unique<TokenRegex>();
    // With PCRE2_UTF the pattern and the text are read as UTF-8; PCRE2_UCP makes \w, \d and \s
    // follow Unicode properties instead of ASCII.
    tokens_->code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(options_.tokenPattern.data()),
                      options_.tokenPattern.size(), PCRE2_UTF | PCRE2_UCP, &code, &offset, nullptr);
    if (tokens_->code == nullptr) {
        PCRE2_UCHAR buffer[256];
        pcre2_get_error_message(code, buffer, sizeof buffer);
        error_ = "the token pattern is not a valid regular expression: " +
                 std::string(reinterpret_cast<const char *>(buffer)) + " (at byte " +
                 std::to_string(offset) + ")";
    }
}

SpellChecker::~SpellChecker() = default;

// Marks token characters first, then gathers words from the rest. Words not to be checked are
// still put out, with skip set, because Check and CheckTable want them from the reference.
void SpellChecker::Split(const Text &text, std::vector<Word> *out) const {
    out->clear();
    const std::u32string &c = text.chars;
    const std::size_t n = c.size();
    // Token ranges first: their words are the game's, not the translator's.
    std::vector<std::pair<std::size_t, std::size_t>> tokens;
    if (tokens_ == nullptr) {
        for (std::size_t i = 0; i < n; ++i) {
            if (c[i] != U'<') continue;
            std::size_t j = i + 1;
            while (j < n && c[j] != U'<' && c[j] != U'>' && !IsSpace(c[j])) ++j;
            // A token needs at least one character between the brackets and no white space:
            // "<Name>" is one, "<>" and "<a b>" are not.
            if (j < n && c[j] == U'>' && j > i + 1) {
                tokens.emplace_back(i, j + 1);
                i = j;
            } else {
                // The loop's increment leads to j, the character that stopped the scan, which may
                // open a token itself: in "<<Name>" the second bracket does, giving the range 1 to
                // 7.
                i = j - 1;
            }
        }
    } else if (tokens_->code != nullptr) {
        // The pattern runs over UTF-8; its byte offsets map back to characters.
        std::string utf8;
        std::vector<std::size_t> charAt;  // character index of each UTF-8 byte, and the end
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t before = utf8.size();
            AppendUtf8(c[i], utf8);
            // One index for each byte of the character: an é followed by "<" gives 0, 0, 1, and
            // the end adds 2.
            charAt.insert(charAt.end(), utf8.size() - before, i);
        }
        charAt.push_back(n);
        pcre2_match_data *data = pcre2_match_data_create_from_pattern(tokens_->code, nullptr);
        PCRE2_SIZE from = 0;
        while (from <= utf8.size()) {
            const int rc = pcre2_match(tokens_->code, reinterpret_cast<PCRE2_SPTR>(utf8.data()),
                                       utf8.size(), from, 0, data, nullptr);
            if (rc < 0) break;
            const PCRE2_SIZE *v = pcre2_get_ovector_pointer(data);
            // An empty match covers no character and marks nothing.
            if (v[1] > v[0]) tokens.emplace_back(charAt[v[0]], charAt[v[1]]);
            // After an empty match the search moves on a byte, or it would find the same place
            // forever; the loop below then skips continuation bytes, since in UTF mode PCRE2 must
            // start at the beginning of a character.
            from = v[1] > v[0] ? v[1] : v[1] + 1;
            while (from < utf8.size() && (static_cast<unsigned char>(utf8[from]) & 0xC0) == 0x80)
                ++from;
        }
        pcre2_match_data_free(data);
    }
    // One flag a character, so the word loop can ask about a neighbour without searching the
    // ranges.
    std::vector<bool> inToken(n + 1, false);
    for (const auto &[first, last] : tokens)
        for (std::size_t i = first; i < last; ++i) inToken[i] = true;

    std::size_t i = 0;
    while (i < n) {
        // A combining mark may continue a word but not begin one.
        if (inToken[i] || !IsWordChar(c[i]) || IsCombining(c[i])) {
            ++i;
            continue;
        }
        const std::size_t first = i;
        bool digit = false, upper = false, lower = false;
        while (i < n && !inToken[i]) {
            if (IsWordChar(c[i])) {
                const std::uint8_t k = ClassesOf(c[i]);
                // A character that is alphanumeric without being a letter counts as a digit, and
                // one digit is enough for the word to be skipped, as in "2nd".
                digit = digit || ((k & platform::AlphaNumeric) && !(k & platform::Alpha));
                upper = upper || (k & platform::Upper);
                lower = lower || (k & platform::Lower);
                // Joiners need a word character on their far side: "don't" is one word, the last
                // apostrophe of "dogs'" stays outside, and "a--b" gives two words.
                ++i;
            } else if (IsJoiner(c[i]) && i + 1 < n && !inToken[i + 1] && IsWordChar(c[i + 1]) &&
                       !IsCombining(c[i + 1])) {
                ++i;
            } else {
                break;
            }
        }
        // Glued to a token, past an apostrophe or a hyphen at most: "<PlayerName>'s".
        const bool afterToken =
            first > 0 &&
            (inToken[first - 1] || (first > 1 && IsJoiner(c[first - 1]) && inToken[first - 2]));
        // The same on the other side: in "pre-<Name>" the word stops before the hyphen, because a
        // token follows it, and is skipped as a fragment.
        const bool beforeToken =
            i < n && (inToken[i] || (IsJoiner(c[i]) && i + 1 < n && inToken[i + 1]));
        // Needs an upper case letter and no lower case one, so words in a script without case are
        // not taken for capitals.
        const bool capitals = options_.skipAllCaps && upper && !lower;
        out->push_back({first, i, digit || afterToken || beforeToken || capitals});
    }
}

std::vector<SpellingError> SpellChecker::Check(const Text &text, const Text &reference) const {
    std::vector<SpellingError> errors;
    // An invalid pattern or a missing dictionary gives no errors rather than calling every word
    // unknown.
    if (!IsValid() || dictionary_ == nullptr) return errors;
    std::vector<Word> words;
    Split(text, &words);
    std::vector<std::string> referenceWords;
    bool referenceSplit = false;
    for (const Word &w : words) {
        if (w.skip) continue;
        std::string word = text.Utf8(w.first, w.last);
        if (dictionary_->IsKnown(word)) continue;
        // The reference is split at the first unknown word only; texts without one never pay for
        // it.
        if (!referenceSplit) {
            referenceSplit = true;
            std::vector<Word> theirs;
            Split(reference, &theirs);
            // Skipped words are included, since a word may be glued to a token there and stand
            // alone here.
            for (const Word &r : theirs) referenceWords.push_back(reference.Utf8(r.first, r.last));
        }
        // What stands in the reference in exactly the same spelling, such as a name, is not an
        // error.
        if (std::find(referenceWords.begin(), referenceWords.end(), word) != referenceWords.end())
            continue;
        // Position and length are in the units of the input, bytes or UTF-16 units. w.last may be
        // the number of characters, which is why offsets has one element more.
        errors.push_back(
            {text.offsets[w.first], text.offsets[w.last] - text.offsets[w.first], std::move(word)});
    }
    return errors;
}

std::vector<SpellingError> SpellChecker::CheckText(std::string_view text,
                                                   const platform::CodePage &page,
                                                   std::string_view reference,
                                                   const platform::CodePage *referencePage) const {
    Text ours, theirs;
    ours.FromBytes(text, page);
    // Without a page of its own the reference is read in that of the text.
    theirs.FromBytes(reference, referencePage != nullptr ? *referencePage : page);
    return Check(ours, theirs);
}

std::vector<SpellingError> SpellChecker::CheckEntry(const TTLK &table,
                                                    const platform::CodePage &page,
                                                    const TTLK *reference,
                                                    const platform::CodePage &referencePage,
                                                    std::uint32_t index) const {
    // The reference may have fewer entries than the table; past its end the text is checked
    // without one.
    const bool hasReference = reference != nullptr && index < reference->LoadedCount();
    return CheckText(table.TextView(index), page,
                     hasReference ? reference->TextView(index) : std::string_view(),
                     hasReference ? &referencePage : nullptr);
}

std::vector<SpellingError> SpellChecker::CheckUtf16(std::u16string_view text,
                                                    std::u16string_view reference) const {
    Text ours, theirs;
    ours.FromUtf16(text);
    theirs.FromUtf16(reference);
    return Check(ours, theirs);
}

// Needs no dictionary: only the token pattern and the options decide what comes out, and skipped
// words are left out.
std::vector<std::string> SpellChecker::Words(std::u16string_view text) const {
    Text t;
    t.FromUtf16(text);
    std::vector<Word> words;
    Split(t, &words);
    std::vector<std::string> out;
    for (const Word &w : words)
        if (!w.skip) out.push_back(t.Utf8(w.first, w.last));
    return out;
}

void SpellChecker::Words(std::string_view text, const platform::CodePage &page,
                         std::vector<std::string> *out) const {
    // Emptied and filled again, so a caller can pass the same vector for one text after another.
    out->clear();
    Text t;
    t.FromBytes(text, page);
    std::vector<Word> words;
    Split(t, &words);
    for (const Word &w : words)
        if (!w.skip) out->push_back(t.Utf8(w.first, w.last));
}

// Gives the words Check would report for each entry, gathered by word over the whole table. Each
// distinct word is put to the dictionary once, and the buffers are shared between entries.
std::vector<UnknownWord> SpellChecker::CheckTable(const TTLK &table, const platform::CodePage &page,
                                                  const TTLK *reference,
                                                  const platform::CodePage &referencePage) const {
    std::vector<UnknownWord> unknown;
    if (!IsValid() || dictionary_ == nullptr) return unknown;
    // Each distinct word once: -1 known, otherwise 1 + its place in `unknown`. A word
    // kept by the reference is unknown all the same, only not counted in that entry.
    std::unordered_map<std::string, std::int64_t> seen;
    Text text, theirs;
    std::vector<Word> words, referenceWords;
    std::vector<std::string> kept;
    std::string key;
    const std::uint32_t count = table.LoadedCount();
    for (std::uint32_t index = 0; index < count; ++index) {
        const std::string_view bytes = table.TextView(index);
        if (bytes.empty()) continue;
        text.FromBytes(bytes, page);
        Split(text, &words);
        bool referenceSplit = false;
        for (const Word &w : words) {
            if (w.skip) continue;
            // Reuses one string, so a word already seen costs no new allocation.
            key.clear();
            for (std::size_t i = w.first; i < w.last; ++i) AppendUtf8(text.chars[i], key);
            auto found = seen.find(key);
            if (found == seen.end())
                found = seen.emplace(key, dictionary_->IsKnown(key) ? -1 : 0).first;
            // Unknown words start at 0, meaning not listed yet, and get a place in `unknown` only
            // when an entry counts them. One that the reference keeps wherever it occurs stays at
            // 0 and is not reported.
            if (found->second < 0) continue;
            if (!referenceSplit) {
                referenceSplit = true;
                kept.clear();
                if (reference != nullptr && index < reference->LoadedCount()) {
                    theirs.FromBytes(reference->TextView(index), referencePage);
                    Split(theirs, &referenceWords);
                    for (const Word &r : referenceWords)
                        kept.push_back(theirs.Utf8(r.first, r.last));
                }
            }
            if (std::find(kept.begin(), kept.end(), key) != kept.end()) continue;
            if (found->second == 0) {
                unknown.push_back({key, 0, {}});
                found->second = static_cast<std::int64_t>(unknown.size());
            }
            // Found by position, because `unknown` may move its elements as it grows.
            UnknownWord &u = unknown[static_cast<std::size_t>(found->second - 1)];
            ++u.occurrences;
            // Entries are visited in ascending order, so comparing with the last is enough: a word
            // standing twice in entry 7 has two occurrences and lists 7 once.
            if (u.entries.empty() || u.entries.back() != index) u.entries.push_back(index);
        }
    }
    // Sorted only now, because `seen` holds positions in the vector until the loop is over. Most
    // frequent first, equal counts by word.
    std::sort(unknown.begin(), unknown.end(), [](const UnknownWord &a, const UnknownWord &b) {
        return a.occurrences != b.occurrences ? a.occurrences > b.occurrences : a.word < b.word;
    });
    return unknown;
}

void AppendSpellingFindings(std::uint32_t index, std::string_view text,
                            const platform::CodePage &page,
                            const std::vector<SpellingError> &errors, std::vector<Finding> *out) {
    const std::uint64_t textHash = TextHash(text, page);
    std::vector<std::string> done;
    for (const SpellingError &e : errors) {
        // One finding a word and entry: a repeat would have the same message and the same
        // fingerprint.
        if (std::find(done.begin(), done.end(), e.word) != done.end()) continue;
        done.push_back(e.word);
        Finding f;
        f.index = index;
        f.last = index;
        f.check = CheckId::Spelling;
        f.message = "unknown word \"" + e.word + "\"";
        std::uint64_t wordHash = 0xcbf29ce484222325ull;
        for (const char c : e.word)
            wordHash = (wordHash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        // Mixes text and word: two unknown words of one text get different fingerprints, and a
        // change to the text changes both.
        f.fingerprint = MixHash(textHash ^ MixHash(wordHash));
        out->push_back(std::move(f));
    }
}

// ---------------------------------------------------------------------------------------
// The unknown words of a table, kept up to date

void SpellingTally::Clear() {
    words_.clear();
    // The top eight bits of a hash choose among these 256 shards, so they have to be there before
    // Find or Place is called.
    ids_.assign(256, {});
    chunks_.clear();
    spelled_ = 0;
    replaced_.clear();
}

// The top byte of the hash picks the shard and the low bits the first slot. Slots hold the id plus
// one, so that 0 can mean empty; -1 is returned for a word not seen yet.
std::int64_t SpellingTally::Find(std::string_view word, std::uint64_t hash) const {
    const IdShard &shard = ids_[hash >> 56];
    if (shard.slots.empty()) return -1;
    const std::size_t mask = shard.slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const IdSlot &slot = shard.slots[i];
        if (slot.id == 0) return -1;
        // The hashes are compared first, so the strings are only read when those agree.
        if (slot.hash == hash && words_[slot.id - 1].word == word) return slot.id - 1;
    }
}

// The word must not be in the shard yet. Slots are kept at most half full, so that the probing in
// Find meets an empty one.
void SpellingTally::Place(IdShard &shard, const IdSlot &slot) {
    // An empty shard gets 16 slots; the ninth word makes (8 + 1) * 2 = 18 exceed 16 and doubles
    // them. The words are placed anew because the mask has changed.
    if ((shard.used + 1) * 2 > shard.slots.size()) {
        std::vector<IdSlot> old(std::max<std::size_t>(16, shard.slots.size() * 2));
        old.swap(shard.slots);
        shard.used = 0;
        for (const IdSlot &moved : old)
            if (moved.id != 0) Place(shard, moved);
    }
    const std::size_t mask = shard.slots.size() - 1;
    std::size_t i = slot.hash & mask;
    while (shard.slots[i].id != 0) i = (i + 1) & mask;
    shard.slots[i] = slot;
    ++shard.used;
}

// Gives one id for each error, repeats included. A new word gets the next place in words_ as its
// id, which it keeps until Clear.
std::vector<std::uint32_t> SpellingTally::IdsOf(const std::vector<SpellingError> &errors) {
    std::vector<std::uint32_t> ids;
    ids.reserve(errors.size());
    for (const SpellingError &e : errors) {
        const std::uint64_t hash = std::hash<std::string_view>()(e.word);
        std::int64_t id = Find(e.word, hash);
        if (id < 0) {
            id = static_cast<std::int64_t>(words_.size());
            words_.push_back({e.word});
            Place(ids_[hash >> 56], {hash, static_cast<std::uint32_t>(id + 1)});
        }
        ids.push_back(static_cast<std::uint32_t>(id));
    }
    return ids;
}

// Adds or takes back one entry's words. For ids 5, 3, 5 the word 5 changes by two occurrences and
// 3 by one, but each by a single entry, hence the sorted copy.
void SpellingTally::Count(std::uint32_t entry, std::span<const std::uint32_t> ids, int sign) {
    std::vector<std::uint32_t> distinct(ids.begin(), ids.end());
    std::sort(distinct.begin(), distinct.end());
    for (const std::uint32_t id : ids) {
        if (sign > 0)
            ++words_[id].occurrences;
        else
            --words_[id].occurrences;
    }
    for (std::size_t k = 0; k < distinct.size(); ++k) {
        if (k > 0 && distinct[k] == distinct[k - 1]) continue;
        const std::uint32_t id = distinct[k];
        Word &w = words_[id];
        if (sign > 0) {
            // With no entries left, `first` is out of date and is replaced outright; otherwise the
            // smaller number wins, since Replace may bring a word to an earlier entry.
            w.first = w.entries == 0 ? entry : std::min(w.first, entry);
            ++w.entries;
            continue;
        }
        --w.entries;
        // Nothing to look for when the word is gone from the table or first stands in another
        // entry.
        if (w.entries == 0 || w.first != entry) continue;
        // The first entry no longer holds it: the next one that does.
        for (std::uint32_t e = entry + 1; e < Spelled(); ++e) {
            // Searching from the next entry on is enough, as no earlier one held the word.
            const std::span<const std::uint32_t> its = EntryWords(e);
            if (std::find(its.begin(), its.end(), id) != its.end()) {
                w.first = e;
                break;
            }
        }
    }
}

// Entries come in order from 0: the new one gets the number spelled_, and a new chunk begins at
// each multiple of ChunkEntries.
void SpellingTally::Append(const std::vector<SpellingError> &errors) {
    const std::uint32_t entry = spelled_;
    const std::vector<std::uint32_t> ids = IdsOf(errors);
    if (entry % ChunkEntries == 0) chunks_.emplace_back();
    Chunk &chunk = chunks_.back();
    chunk.ids.insert(chunk.ids.end(), ids.begin(), ids.end());
    // The end of this entry's ids, which is also where the next entry's begin.
    chunk.starts.push_back(static_cast<std::uint32_t>(chunk.ids.size()));
    ++spelled_;
    Count(entry, ids, +1);
}

void SpellingTally::Replace(std::uint32_t entry, const std::vector<SpellingError> &errors) {
    // An entry not appended yet is left alone; Append will bring its words.
    if (entry >= Spelled()) return;
    const std::span<const std::uint32_t> before = EntryWords(entry);
    const std::vector<std::uint32_t> old(before.begin(), before.end());
    std::vector<std::uint32_t> now = IdsOf(errors);
    // Taken out while the entry still shows its old words, so that a word whose first
    // entry this was finds its next one.
    Count(entry, old, -1);
    // The chunk keeps the old ids, since changing their number would shift the entries after it;
    // EntryWords looks here first.
    replaced_[entry] = std::move(now);
    Count(entry, replaced_[entry], +1);
}

// True only the first time and for a word the tally has met. The word keeps its id and its counts
// and is merely marked.
bool SpellingTally::Learn(std::string_view word) {
    const std::int64_t id = IdOf(word);
    if (id < 0 || words_[static_cast<std::size_t>(id)].learned) return false;
    words_[static_cast<std::size_t>(id)].learned = true;
    return true;
}

std::int64_t SpellingTally::IdOf(std::string_view word) const {
    return Find(word, std::hash<std::string_view>()(word));
}

// The span points into the tally's own storage, so it is not to be kept across Append, Replace or
// Clear.
std::span<const std::uint32_t> SpellingTally::EntryWords(std::uint32_t entry) const {
    if (entry >= Spelled()) return {};
    if (!replaced_.empty())
        if (const auto found = replaced_.find(entry); found != replaced_.end())
            return found->second;
    const Chunk &chunk = chunks_[entry / ChunkEntries];
    const std::uint32_t k = entry % ChunkEntries;
    // Entry k of the chunk lies between starts[k] and starts[k + 1]; an entry without unknown
    // words has the two equal.
    return std::span<const std::uint32_t>(chunk.ids).subspan(chunk.starts[k],
                                                             chunk.starts[k + 1] - chunk.starts[k]);
}

// ---------------------------------------------------------------------------------------
// Which language a table is written in

TextSample SampleTexts(const TTLK &table, const platform::CodePage &page, const TTLK *reference,
                       const platform::CodePage *referencePage, std::size_t maxTexts) {
    TextSample sample;
    sample.page = page;
    const std::uint32_t count = table.LoadedCount();
    if (count == 0 || maxTexts == 0) return sample;
    // Some entries are empty or not translated yet: four looks per text wanted.
    const std::uint64_t looks = std::min<std::uint64_t>(count, std::uint64_t{maxTexts} * 4);
    // Zero without a reference, so the comparison below keeps the null pointer from being used.
    const std::uint32_t referenceCount = reference != nullptr ? reference->LoadedCount() : 0;
    for (std::uint64_t k = 0; k < looks && sample.texts.size() < maxTexts; ++k) {
        // Spreads the looks over the table: 1000 entries and 50 texts wanted make 200 looks, at 0,
        // 5, 10 and so on. The product is in 64 bits, so large tables do not overflow it.
        const auto index = static_cast<std::uint32_t>(k * count / looks);
        const std::string_view text = table.TextView(index);
        if (text.empty()) continue;
        // A text equal to the reference's is probably not translated and would speak for the wrong
        // language. Each is hashed with its own page, as their bytes may differ.
        if (index < referenceCount &&
            TextHash(text, page) == TextHash(reference->TextView(index),
                                             referencePage != nullptr ? *referencePage : page))
            continue;
        sample.texts.emplace_back(text);
    }
    return sample;
}

double LanguageGuess::Share(std::string_view language) const {
    for (const LanguageFit &fit : fits)
        if (fit.language == language)
            return words == 0 ? 0.0 : static_cast<double>(fit.known) / static_cast<double>(words);
    // Tells a language that was not tried from one that was tried and knows no word, which gives
    // 0.
    return -1.0;
}

bool LanguageGuess::Unfit(std::string_view language) const {
    if (!Telling()) return false;
    // Unfit means fewer than half the words are known: 49 of 100 is unfit, 50 is not. A language
    // that was not tried is not called unfit.
    for (const LanguageFit &fit : fits)
        if (fit.language == language) return fit.known * 2 < words;
    return false;
}

std::string LanguageGuess::Best() const {
    // Expects the best fit in front, as GuessLanguage leaves it. It must know more than half: with
    // 50 of 100 there is no best, though that language is not unfit either.
    if (!Telling() || fits.empty() || fits.front().known * 2 <= words) return {};
    return fits.front().language;
}

namespace {

// A sample's words, each distinct one once with how often it stands there, and its
// letters (in lower case) with theirs.
struct SampleWords {
    std::unordered_map<std::string, std::uint32_t> words;
    std::uint64_t total = 0;
    std::unordered_map<char32_t, std::uint64_t> letters;
    std::uint64_t letterCount = 0;
};

SampleWords WordsOf(const TextSample &sample, const SpellChecker &splitter) {
    SampleWords out;
    std::vector<std::string> words;
    for (const std::string &text : sample.texts) {
        splitter.Words(text, sample.page, &words);
        for (std::string &word : words) {
            ++out.total;
            ++out.words[std::move(word)];
        }
    }
    // Goes through distinct words and adds each letter as often as its word occurs, so that a word
    // is decoded once however frequent it is.
    for (const auto &[word, count] : out.words) {
        const auto *s = reinterpret_cast<const std::uint8_t *>(word.data());
        for (std::size_t i = 0; i < word.size();) {
            const std::int32_t c = platform::NextUtf8(s, word.size(), &i);
            if (c < 0) continue;
            const platform::CharInfo info = platform::InfoOf(static_cast<char32_t>(c));
            if ((info.classes & platform::Alpha) == 0) continue;
            out.letters[info.lower] += count;
            out.letterCount += count;
        }
    }
    return out;
}

// Counts occurrences, not distinct words: a known word standing three times adds 3, which makes
// the result comparable with `total`.
std::uint64_t KnownIn(const SampleWords &sample, const Dictionary &dictionary,
                      const std::atomic<bool> *cancel) {
    std::uint64_t known = 0;
    std::size_t asked = 0;
    for (const auto &[word, count] : sample.words) {
        // Looks at the flag every 256 words; once cancelled, the count returned covers only the
        // words asked so far.
        if (++asked % 256 == 0 && cancel != nullptr && cancel->load()) break;
        if (dictionary.IsKnown(word)) known += count;
    }
    return known;
}

// The letters of a dictionary's language in lower case, from its .aff's TRY line; empty
// when it has none or it cannot be read.
std::unordered_set<char32_t> AlphabetOf(const DictionaryFile &file) {
    // The reason for a failure is dropped: an empty alphabet makes GuessLanguage try the
    // dictionary without this shortcut.
    std::string encoding, letters, error;
    std::unordered_set<char32_t> alphabet;
    if (!ReadAff(file.affPath, &encoding, &letters, &error) || letters.empty()) return alphabet;
    const std::string pageName = PageForEncoding(encoding);
    if (pageName == "?") return alphabet;
    if (!pageName.empty()) {
        platform::CodePage page;
        if (!platform::CodePage::Load(pageName.c_str(), &page)) return alphabet;
        // TRY is written in the encoding of the .aff and has to become UTF-8 before it is decoded
        // below.
        letters = page.ToUtf8(letters.data(), letters.size());
    }
    const auto *s = reinterpret_cast<const std::uint8_t *>(letters.data());
    for (std::size_t i = 0; i < letters.size();) {
        const std::int32_t c = platform::NextUtf8(s, letters.size(), &i);
        if (c >= 0) alphabet.insert(platform::InfoOf(static_cast<char32_t>(c)).lower);
    }
    return alphabet;
}

// de_DE rather than de_BE or de_LU when they share their files: the country named
// after the language.
bool HomeCountry(const std::string &language) {
    if (language.size() != 5 || language[2] != '_') return false;
    // The first two letters in upper case must equal the last two: de_DE passes, de_BE and en_US
    // do not.
    for (int k = 0; k < 2; ++k)
        if (language[3 + k] !=
            static_cast<char>(std::toupper(static_cast<unsigned char>(language[k]))))
            return false;
    return true;
}

}  // namespace

LanguageGuess GuessLanguage(const TextSample &sample, const std::vector<DictionaryFile> &installed,
                            std::shared_ptr<const Dictionary> current, const SpellOptions &options,
                            const std::string &wordListFolder, const std::atomic<bool> *cancel) {
    LanguageGuess guess;
    // Without a dictionary it cannot check, but it splits with the same token pattern and options
    // as the real one.
    const SpellChecker splitter(nullptr, options);
    if (!splitter.IsValid()) return guess;
    const SampleWords words = WordsOf(sample, splitter);
    guess.words = words.total;
    if (!guess.Telling()) return guess;
    const std::string currentLanguage = current != nullptr ? current->Language() : std::string();
    if (current != nullptr) {
        guess.fits.push_back({currentLanguage, KnownIn(words, *current, cancel)});
        // The current language is kept unless it knows fewer than half the words, which spares
        // loading the other dictionaries.
        if (!guess.Unfit(currentLanguage)) return guess;
    }
    // The installed dictionaries by their files: languages that share them are tried once.
    std::vector<std::pair<std::string, std::vector<const DictionaryFile *>>> byFiles;
    for (const DictionaryFile &file : installed) {
        std::error_code ec;
        // Resolves symbolic links, so a de_BE.dic that links to de_DE.dic falls into the same
        // group. If that fails, the path as given is the key.
        fs::path dic = fs::weakly_canonical(PathOf(file.dicPath), ec);
        const std::string key = ec ? file.dicPath : Utf8Of(dic);
        auto at = std::find_if(byFiles.begin(), byFiles.end(),
                               [&](const auto &group) { return group.first == key; });
        if (at == byFiles.end()) at = byFiles.insert(byFiles.end(), {key, {}});
        at->second.push_back(&file);
    }
    for (const auto &[key, files] : byFiles) {
        if (cancel != nullptr && cancel->load()) break;
        const auto isCurrent = [&](const DictionaryFile *f) {
            return f->language == currentLanguage;
        };
        std::uint64_t known = 0;
        if (current != nullptr && std::any_of(files.begin(), files.end(), isCurrent)) {
            // The current language is still in front, because the fits are sorted only at the end.
            known = guess.fits.front().known;
        } else {
            const std::unordered_set<char32_t> alphabet = AlphabetOf(*files.front());
            if (!alphabet.empty()) {
                std::uint64_t held = 0;
                for (const auto &[letter, count] : words.letters)
                    if (alphabet.count(letter) != 0) held += count;
                // Fewer than half of the sample's letters belong to this alphabet, as with
                // Cyrillic text and a Latin dictionary. It is not loaded, and its languages get no
                // fit.
                if (held * 2 < words.letterCount) continue;
            }
            std::string error;
            // Freed at the end of each round, so at most one dictionary besides the current one is
            // in memory.
            const std::unique_ptr<Dictionary> dictionary =
                Dictionary::Load(*files.front(), wordListFolder, &error);
            if (dictionary == nullptr) continue;
            known = KnownIn(words, *dictionary, cancel);
        }
        // Languages sharing the files get the same count; the current one already has its fit.
        for (const DictionaryFile *file : files)
            if (!isCurrent(file)) guess.fits.push_back({file->language, known});
    }
    std::sort(guess.fits.begin(), guess.fits.end(),
              [&](const LanguageFit &a, const LanguageFit &b) {
                  if (a.known != b.known) return a.known > b.known;
                  // Decides ties, which shared files always produce: the current language first,
                  // then a home country, then the name, so that the order does not depend on that
                  // of the folders.
                  if ((a.language == currentLanguage) != (b.language == currentLanguage))
                      return a.language == currentLanguage;
                  if (HomeCountry(a.language) != HomeCountry(b.language))
                      return HomeCountry(a.language);
                  return a.language < b.language;
              });
    return guess;
}

}  // namespace tlk
