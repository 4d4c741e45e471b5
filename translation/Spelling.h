#pragma once
// Spell-checking the texts of a table with Hunspell dictionaries: finding the installed
// dictionaries, loading one, the personal word list of its language, the words of one
// text that the dictionary does not know (with their places, for underlining), the
// unknown words of a whole table, each distinct word checked once, kept up to date as
// the table changes, and which installed dictionary knows a table's words.
//
// Texts are read in their table's code page and go through Unicode into the
// dictionary's own encoding (its .aff's SET line): a word that encoding cannot hold is
// unknown.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/CodePage.h"
#include "translation/TranslationChecks.h"

class Hunspell;
class TTLK;

namespace tlk {

// One installed dictionary: LANG.aff and LANG.dic in one folder.
struct DictionaryFile {
    std::string language;  // "en_US", "pl_PL": the files' name
    std::string affPath, dicPath;
    bool operator==(const DictionaryFile &) const = default;
};

// Where dictionaries are looked for, in order: Debian's folder (not on Windows), then a
// `dictionaries` folder beside the program.
std::vector<std::string> DefaultDictionaryFolders();

// The dictionaries in these folders (UTF-8 names), sorted by language. A language
// found in more than one folder is taken from the first; missing folders are skipped.
std::vector<DictionaryFile> FindDictionaries(const std::vector<std::string> &folders);
// The one for a language in that list; null when it is not there.
const DictionaryFile *FindLanguage(const std::vector<DictionaryFile> &installed,
                                   std::string_view language);

// The language to offer for a table in code page `pageName` ("windows-1251" gives
// ru_RU, "windows-1250" pl_PL or else cs_CZ, "windows-1252" en_US), among those
// installed; empty when none fits.
std::string SuggestLanguage(std::string_view pageName,
                            const std::vector<DictionaryFile> &installed);

// The folder the personal word lists are kept in when the caller names none:
// $XDG_CONFIG_HOME/tlkedit/words (~/.config/tlkedit/words without it), on Windows
// %APPDATA%\tlkedit\words. Empty when none of these is set.
std::string DefaultWordListFolder();

// A loaded dictionary and the words the user added to its language. Every member may
// be called from any thread (one lock inside); Load is slow (a second for a large
// dictionary) and is meant to run off the window's thread, the object then handed over.
class Dictionary {
public:
    ~Dictionary();
    Dictionary(const Dictionary &) = delete;
    Dictionary &operator=(const Dictionary &) = delete;

    // Loads the dictionary and, when wordListFolder is not empty, its language's
    // personal list (wordListFolder/LANG.txt; a missing file is an empty list). Null with
    // the reason in *error (UTF-8) when a file cannot be read or the encoding is unknown.
    static std::unique_ptr<Dictionary> Load(const DictionaryFile &file,
                                            const std::string &wordListFolder, std::string *error);

    const std::string &Language() const { return file_.language; }
    const DictionaryFile &File() const { return file_; }
    // The encoding the .aff names ("UTF-8", "ISO8859-2").
    const std::string &Encoding() const { return encoding_; }
    // The personal list's file; empty when it has none.
    const std::string &WordListPath() const { return wordListPath_; }

    // Whether the dictionary, the personal list or the session's ignored words know a
    // word (UTF-8). A word its encoding cannot hold is not known.
    bool IsKnown(std::string_view word) const;
    // Up to `limit` suggestions for a word (UTF-8), best first.
    std::vector<std::string> Suggest(std::string_view word, std::size_t limit = 10) const;

    // Adds a word to the personal list and appends it to its file (creating the folder
    // and the file). False with *error when it cannot be written; the word is known for
    // the session all the same.
    bool AddWord(std::string_view word, std::string *error);
    // Known for as long as this object lives; never written.
    void IgnoreWord(std::string_view word);
    std::vector<std::string> PersonalWords() const;

private:
    Dictionary() = default;
    bool KnownLocked(std::string_view word) const;
    bool Encode(std::string_view utf8, std::string *out) const;
    bool Decode(const std::string &word, std::string *out) const;

    DictionaryFile file_;
    std::string encoding_;
    bool utf8_ = true;
    platform::CodePage page_;  // the dictionary's single-byte encoding (when not UTF-8)
    std::string wordListPath_;
    std::unique_ptr<Hunspell> hunspell_;
    std::vector<std::string> personal_;      // in the order added
    std::unordered_set<std::string> known_;  // personal and ignored words, UTF-8
    // What IsKnown answered: a table repeats its words, and Hunspell's answer costs
    // microseconds. Emptied when a word is added or ignored, and when it is half full.
    // Open addressing over the words' 64-bit hashes, with the answer in the low bit, in
    // an array of fixed size: emptying it is one fill, where freeing as many strings one
    // by one held the caller for a second, and it never moves its answers to grow.
    mutable std::vector<std::uint64_t> answers_;
    mutable std::size_t answerCount_ = 0;
    bool Recall(std::uint64_t key, bool *known) const;
    void Remember(std::uint64_t key, bool known) const;
    void ForgetAnswers() const;
    mutable std::mutex mutex_;
};

struct SpellOptions {
    // Words all in capitals ("HP", "NPC") are not checked.
    bool skipAllCaps = true;
    // What a token is (see CheckOptions::tokenPattern); its words are not checked.
    std::string tokenPattern = DefaultTokenPattern;
};

// An unknown word in one text: where it is, in code units of the text as given (bytes
// of a single-byte text, units of UTF-16), and the word in UTF-8.
struct SpellingError {
    std::size_t offset = 0;
    std::size_t length = 0;
    std::string word;
    bool operator==(const SpellingError &) const = default;
};

// An unknown word of a table: how often it stands there and in which entries.
struct UnknownWord {
    std::string word;  // UTF-8
    std::uint64_t occurrences = 0;
    std::vector<std::uint32_t> entries;  // ascending, each once
};

// Splits texts into words and asks the dictionary about each. Holds the dictionary
// shared; one object may serve several threads. Made without a dictionary, it only
// splits (Words) and finds nothing unknown.
class SpellChecker {
public:
    SpellChecker(std::shared_ptr<const Dictionary> dictionary, const SpellOptions &options = {});
    ~SpellChecker();
    SpellChecker(const SpellChecker &) = delete;
    SpellChecker &operator=(const SpellChecker &) = delete;

    // False when the token pattern does not compile; Error() then says why.
    bool IsValid() const { return error_.empty(); }
    const std::string &Error() const { return error_; }
    const Dictionary &Dict() const { return *dictionary_; }

    // The unknown words of a text, in order. A word that also stands in the reference
    // text is not checked (names and terms kept as they are).
    std::vector<SpellingError> CheckText(std::string_view text, const platform::CodePage &page,
                                         std::string_view reference = {},
                                         const platform::CodePage *referencePage = nullptr) const;
    // The same for entry `index` of a table (texts in `page`), against the reference's
    // entry with that index (in `referencePage`) when there is a reference that has it.
    std::vector<SpellingError> CheckEntry(const TTLK &table, const platform::CodePage &page,
                                          const TTLK *reference,
                                          const platform::CodePage &referencePage,
                                          std::uint32_t index) const;
    // The same for the editor's UTF-16 text; offsets in UTF-16 units.
    std::vector<SpellingError> CheckUtf16(std::u16string_view text,
                                          std::u16string_view reference = {}) const;

    // Every unknown word of the table (texts in `page`; a reference, in its own page,
    // may be null), most frequent first, then by word. Each distinct word is looked up
    // once.
    std::vector<UnknownWord> CheckTable(const TTLK &table, const platform::CodePage &page,
                                        const TTLK *reference,
                                        const platform::CodePage &referencePage) const;

    // The words of a text as this checker sees them (UTF-8), tokens, numbers and words
    // with digits left out; for tests and for the editor's "ignore" menu.
    std::vector<std::string> Words(std::u16string_view text) const;
    // The same for a text in a code page; *out is cleared first.
    void Words(std::string_view text, const platform::CodePage &page,
               std::vector<std::string> *out) const;

    // Internal: a text as characters with the offset of each in the input.
    struct Text;

private:
    struct Word {
        std::size_t first, last;  // characters [first, last) of the Text
        bool skip;                // tokens' neighbours, digits, capitals
    };
    struct TokenRegex;
    void Split(const Text &text, std::vector<Word> *out) const;
    std::vector<SpellingError> Check(const Text &text, const Text &reference) const;

    std::shared_ptr<const Dictionary> dictionary_;
    SpellOptions options_;
    std::string error_;
    std::unique_ptr<TokenRegex> tokens_;  // null: the default pattern's own scan
};

// The unknown words of a text being typed for an entry as findings of the check
// `spelling`, for the entry editor: one per distinct word, message `unknown word "WORD"`.
void AppendSpellingFindings(std::uint32_t index, std::string_view text,
                            const platform::CodePage &page,
                            const std::vector<SpellingError> &errors, std::vector<Finding> *out);

// The unknown words of a table kept up to date while it is spelled entry after entry
// (in slices between a window's events) and while its entries change: each word's
// occurrences, how many entries hold it and the first of them, and the words of each
// entry. Costs four bytes per unknown occurrence and per entry, never a copy of a word
// per occurrence, and growing never moves more than a few thousand entries' words.
class SpellingTally {
public:
    struct Word {
        std::string word;  // UTF-8
        std::uint64_t occurrences = 0;
        std::uint32_t entries = 0;  // entries that hold it
        std::uint32_t first = 0;    // the first of them, while entries > 0
        bool learned = false;       // known to the dictionary since (Learn): not counted
    };

    // Nothing spelled.
    void Clear();
    // Entries [0, Spelled()) are counted.
    std::uint32_t Spelled() const { return spelled_; }
    // Counts entry Spelled(), whose unknown words these are.
    void Append(const std::vector<SpellingError> &errors);
    // An entry already counted holds these unknown words now.
    void Replace(std::uint32_t entry, const std::vector<SpellingError> &errors);
    // The dictionary knows the word now: it is unknown nowhere. False when it was not
    // counted (or learned already).
    bool Learn(std::string_view word);

    // Every word counted, by id; a word's id stays while the tally is not cleared.
    const std::deque<Word> &Words() const { return words_; }
    // The id of a word, or -1.
    std::int64_t IdOf(std::string_view word) const;
    // The ids of an entry's unknown words, one per occurrence (learned ones included);
    // empty for an entry not spelled yet.
    std::span<const std::uint32_t> EntryWords(std::uint32_t entry) const;

private:
    void Count(std::uint32_t entry, std::span<const std::uint32_t> ids, int sign);
    std::vector<std::uint32_t> IdsOf(const std::vector<SpellingError> &errors);

    // The one place that grows by a word at a time: neither moves what it holds as it
    // grows (hundreds of thousands of words, when the dictionary is another language's).
    std::deque<Word> words_;
    // Ids by the words' hashes, open addressing: 1 + the id, 0 for an empty slot. In
    // shards by the hash's top byte, each growing on its own: growing never moves more
    // than a shard's slots, however many words there are.
    struct IdSlot {
        std::uint64_t hash = 0;
        std::uint32_t id = 0;
    };
    struct IdShard {
        std::vector<IdSlot> slots;
        std::size_t used = 0;
    };
    std::vector<IdShard> ids_ = std::vector<IdShard>(256);
    std::int64_t Find(std::string_view word, std::uint64_t hash) const;
    static void Place(IdShard &shard, const IdSlot &slot);
    // The words of entries as first spelled, one after the other, in chunks of
    // ChunkEntries entries: entry k of a chunk has ids [starts[k], starts[k + 1]). One
    // array for the whole table would copy tens of megabytes each time it grows.
    struct Chunk {
        std::vector<std::uint32_t> ids;
        std::vector<std::uint32_t> starts{0};
    };
    static constexpr std::uint32_t ChunkEntries = 4096;
    std::vector<Chunk> chunks_;
    std::uint32_t spelled_ = 0;
    // Entries whose words changed since they were first spelled.
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> replaced_;
};

// ---------------------------------------------------------------------------------------
// Which language a table is written in

// Texts of a table spread over all of it, copied so that they can be looked at on
// another thread while the table changes.
struct TextSample {
    std::vector<std::string> texts;  // bytes in `page`
    platform::CodePage page;
};

// Up to maxTexts non-empty texts taken at even steps through the table (in `page`).
// With a reference (in its own page), entries whose text is the reference's are left
// out: what is not translated yet says nothing of the translation's language.
TextSample SampleTexts(const TTLK &table, const platform::CodePage &page,
                       const TTLK *reference = nullptr,
                       const platform::CodePage *referencePage = nullptr,
                       std::size_t maxTexts = 2000);

// How many words of a sample a dictionary knows.
struct LanguageFit {
    std::string language;
    std::uint64_t known = 0;
};

struct LanguageGuess {
    // Fewer checked words than this tell nothing.
    static constexpr std::uint64_t MinWords = 20;

    std::uint64_t words = 0;        // the sample's checked words, each occurrence
    std::vector<LanguageFit> fits;  // the dictionaries tried, the one knowing most first

    bool Telling() const { return words >= MinWords; }
    // The share (0 to 1) of the words the language knows; negative when not tried.
    double Share(std::string_view language) const;
    // Most words are unknown to the language. False when the sample cannot tell or the
    // language was not tried.
    bool Unfit(std::string_view language) const;
    // The language tried that knows most of the words, when it knows most of them;
    // empty otherwise.
    std::string Best() const;
};

// Tries dictionaries on a sample's words: `current` (may be null) first, and only
// when it does not know most of them (or there is none) the installed ones, each
// loaded (with its personal list from wordListFolder, when given), tried and dropped
// in turn. A dictionary whose alphabet (the letters of its .aff's TRY line) holds less
// than half of the sample's letters is not loaded: Cyrillic texts never load an
// English dictionary. Languages that share their files (de_DE and de_BE) are tried
// once and fit alike. Slow (a load takes up to a second): meant for another thread;
// setting *cancel stops it with what it has.
LanguageGuess GuessLanguage(const TextSample &sample, const std::vector<DictionaryFile> &installed,
                            std::shared_ptr<const Dictionary> current,
                            const SpellOptions &options = {},
                            const std::string &wordListFolder = {},
                            const std::atomic<bool> *cancel = nullptr);

}  // namespace tlk
