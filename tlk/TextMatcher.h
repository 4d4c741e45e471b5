#pragma once
// Finding and replacing a pattern in single-byte texts: a literal, or a regular
// expression in PCRE2's syntax whose case folding, \w and \b follow the texts' code page.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tlk/LiteralScan.h"

namespace platform {
class CodePage;
}

namespace tlk {

struct MatchOptions {
    bool caseSensitive = false;
    bool wholeWords = false;
    bool regex = false;
};

// One occurrence: its first byte and its length in bytes (0 for an empty match).
struct Hit {
    std::size_t position = 0;
    std::size_t length = 0;
    std::size_t End() const { return position + length; }
    bool operator==(const Hit &) const = default;
};

// Why a search or a replacement could not be done. The offset counts bytes in the
// pattern (Pattern) or in the replacement (Replacement); it means nothing otherwise.
struct SearchError {
    enum class Kind { None, Pattern, Replacement, Matching, NameTooLong };
    Kind kind = Kind::None;
    std::string text;
    std::size_t offset = 0;

    explicit operator bool() const { return kind != Kind::None; }
};

class TextMatcher {
public:
    // The pattern is in the bytes of `page`, which also decides case and letters. A
    // regular expression that does not compile leaves the matcher invalid, with the
    // compiler's message and the offset where it stopped.
    TextMatcher(std::string_view pattern, const MatchOptions &options,
                const platform::CodePage &page);
    ~TextMatcher();
    TextMatcher(TextMatcher &&) noexcept;
    TextMatcher &operator=(TextMatcher &&) noexcept;

    bool IsValid() const { return !error_; }
    const SearchError &Error() const { return error_; }
    const MatchOptions &Options() const { return options_; }
    bool IsEmpty() const { return pattern_.empty(); }

    // The first hit that starts at or after `from`. With notEmptyAtFrom an empty hit at
    // `from` itself does not count, which steps past a previous empty hit. Nothing
    // when the matcher is invalid; a regular expression that gives up (too much
    // backtracking) finds nothing and says so in *error.
    std::optional<Hit> Find(std::string_view text, std::size_t from = 0,
                            bool notEmptyAtFrom = false, SearchError *error = nullptr) const;

    // text with every hit replaced, hits that follow one another as Find gives them.
    // For a regular expression $1, ${1} and ${name} insert a group, $$ a dollar; a
    // literal replacement is inserted as it is. False with *error when the replacement
    // is malformed or matching gives up.
    bool ReplaceEvery(std::string_view text, std::string_view replacement, std::string *out,
                      std::size_t *replaced, SearchError *error) const;

    // text with one hit, as Find gave it for this text, replaced.
    bool ReplaceHit(std::string_view text, const Hit &hit, std::string_view replacement,
                    std::string *out, SearchError *error) const;

private:
    struct Regex;

    bool IsWord(unsigned char byte) const { return word_[byte]; }
    bool StandsAlone(std::string_view text, std::size_t at, std::size_t length) const;
    std::optional<Hit> FindLiteral(std::string_view text, std::size_t from,
                                   bool notEmptyAtFrom) const;
    std::optional<Hit> FindRegex(std::string_view text, std::size_t from, bool notEmptyAtFrom,
                                 SearchError *error) const;

    std::string pattern_;
    MatchOptions options_;
    SearchError error_;
    std::optional<LiteralScan> literal_;
    std::unique_ptr<Regex> regex_;
    bool word_[256] = {};
};

}  // namespace tlk
