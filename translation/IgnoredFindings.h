#pragma once
// Findings a translator has looked at and set aside, kept in a plain text file beside
// the table (TABLE.tlk.ignore.jsonl) so that they travel with it: one JSON object a
// line, {"index":12,"check":"tokens","fingerprint":"0f1e...","message":"..."}. The
// fingerprint is of the texts the finding was about: once they change, the finding
// is no longer ignored. The message is only there for people reading the file. A word
// the dictionary does not know can be set aside in every entry of the table (a name, a
// term): {"index":0,"check":"spelling","word":"Vardelm","fingerprint":...}, the index
// and fingerprint there for readers that expect them on every line.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "translation/TranslationChecks.h"

namespace tlk {

class IgnoredFindings {
public:
    struct Entry {
        std::uint32_t index = 0;
        std::string check;  // the check's key; one this program does not know is kept
        std::uint64_t fingerprint = 0;
        std::string message;
        std::string word;  // UTF-8: a word set aside in every entry; empty for a finding
        bool operator==(const Entry &) const = default;
    };

    // The file beside a table: its path with ".ignore.jsonl" added.
    static std::string PathFor(const std::string &tablePath);

    // Reads the file; a file that does not exist is an empty list. False with
    // "FILE:LINE: what is wrong" in *error when a line cannot be read; the list is
    // then unchanged.
    bool Load(const std::string &path, std::string *error);
    // Writes every entry, ordered by index and check, through a temporary file that
    // replaces the old one only once complete. An empty list where there is no file
    // writes none. False with the reason in *error.
    bool Save(const std::string &path, std::string *error) const;

    // Ignored: an entry for the finding's index and check with its fingerprint.
    bool IsIgnored(const Finding &finding) const;
    // Sets the finding aside (a previous entry for its index and check is replaced).
    void Ignore(const Finding &finding);
    // False when it was not ignored.
    bool Unignore(const Finding &finding);
    // Takes the ignored findings out of *findings, keeping the order; returns how many.
    std::size_t RemoveIgnored(std::vector<Finding> *findings) const;

    // Words the dictionary does not know, set aside in every entry.
    bool IsWordIgnored(const std::string &word) const { return words_.count(word) != 0; }
    void IgnoreWord(const std::string &word);
    // False when it was not ignored.
    bool UnignoreWord(const std::string &word);
    bool HasIgnoredWords() const { return !words_.empty(); }
    bool HasIgnoredFindings() const { return !entries_.empty(); }

    std::size_t Size() const { return entries_.size() + words_.size(); }
    bool Empty() const { return entries_.empty() && words_.empty(); }
    // The findings set aside, then the words.
    std::vector<Entry> Entries() const;
    void Clear() {
        entries_.clear();
        words_.clear();
    }

private:
    // The index and check; and for glossary findings, of which an entry has one per
    // term, the fingerprint too (it holds the term), so that each is set aside alone.
    using Key = std::tuple<std::uint32_t, std::string, std::uint64_t>;
    static Key KeyOf(std::uint32_t index, const std::string &check, std::uint64_t fingerprint);
    std::map<Key, Entry> entries_;
    std::map<std::string, Entry> words_;
};

}  // namespace tlk
