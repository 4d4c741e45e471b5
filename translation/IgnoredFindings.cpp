/*
 * Keeps the findings and words a translator has set aside in two maps, and moves them to and from
 * a file with one JSON object a line. Load parses the whole file into fresh maps and puts them in
 * place at the end; Save writes what Entries lists. Adding, looking up and removing a finding go
 * through KeyOf, so they agree on which findings count as the same one, while words are keyed by
 * their text alone. ReadWhole serves both Load and Save, which asks it whether a file is there.
 */
#include "translation/IgnoredFindings.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cstdio>

#include "platform/FileIO.h"
#include "platform/SafeFile.h"
#include "platform/SysError.h"
#include "translation/detail/CheckSupport.h"

namespace tlk {

namespace {

void AppendJson(std::string_view text, std::string &out) {
    out += '"';
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
        // character; as unsigned it is 195.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
}

// Takes 1 to 16 digits, as 16 fill the 64 bits: "1f" gives 1 * 16 + 15 = 31. *value is written
// only on success.
bool ParseHex(std::string_view text, std::uint64_t *value) {
    if (text.empty() || text.size() > 16) return false;
    std::uint64_t v = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        v = v << 4 | static_cast<std::uint64_t>(digit);
    }
    *value = v;
    return true;
}

}  // namespace

// A missing file is a success with *exists false, so callers can tell it from a file that cannot
// be read. The content is appended to *bytes, not put in its place.
bool ReadWhole(const std::string &path, std::string *bytes, bool *exists, std::string *error) {
    const platform::FileHandle file = platform::OpenForReading(path.c_str());
    if (file == platform::InvalidFile) {
        const int code = platform::LastErrorCode();
        if (code == platform::ErrorFileNotFound || code == platform::ErrorPathNotFound) {
            *exists = false;
            return true;
        }
        *error = platform::FileFailure("open", path);
        return false;
    }
    *exists = true;
    // The string grows once: a state file may be a hundred megabytes.
    std::uint64_t size = 0;
    // The size is only a hint for the reservation; the loop below reads until the data ends,
    // whatever size was reported.
    if (platform::FileSize(file, &size)) bytes->reserve(bytes->size() + size);
    char buffer[65536];
    for (;;) {
        std::uint64_t done = 0;
        if (!platform::ReadBytes(file, buffer, sizeof buffer, &done)) {
            *error = platform::FileFailure("read", path);
            platform::CloseFile(file);
            return false;
        }
        bytes->append(buffer, static_cast<std::size_t>(done));
        // A read that does not fill the buffer marks the end. A file of exactly 65536 bytes takes
        // a second read that returns 0.
        if (done < sizeof buffer) break;
    }
    platform::CloseFile(file);
    return true;
}

std::string IgnoredFindings::PathFor(const std::string &tablePath) {
    return tablePath + ".ignore.jsonl";
}

bool IgnoredFindings::Load(const std::string &path, std::string *error) {
    std::string bytes;
    bool exists = false;
    if (!ReadWhole(path, &bytes, &exists, error)) return false;
    // Filled apart from the members, so that a bad line halfway leaves the current list as it was.
    std::map<Key, Entry> loaded;
    std::map<std::string, Entry> loadedWords;
    std::size_t lineNumber = 0;
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = bytes.find('\n', start);
        // A last line without a line break runs to the end of the file; start then lies past the
        // size and the loop ends.
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines are skipped after being counted, so the line number in an error matches what
        // an editor shows.
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        auto fail = [&](const std::string &what) {
            *error = path + ":" + std::to_string(lineNumber) + ": " + what;
            return false;
        };
        rapidjson::Document doc;
        // Without this flag RapidJSON lets malformed UTF-8 inside strings through, and it would
        // end up in the entries.
        doc.Parse<rapidjson::kParseValidateEncodingFlag>(line.data(), line.size());
        if (doc.HasParseError())
            return fail(std::string(rapidjson::GetParseError_En(doc.GetParseError())) +
                        " (column " + std::to_string(doc.GetErrorOffset() + 1) + ")");
        if (!doc.IsObject()) return fail("expected an object");
        Entry entry;
        // Members looked up by name: the library's iterators compare ambiguously in C++20.
        const auto member = [&](const char *name) -> const rapidjson::Value * {
            return doc.HasMember(name) ? &doc[name] : nullptr;
        };
        const rapidjson::Value *index = member("index");
        // IsUint refuses negative numbers, fractions and values above 32 bits, so GetUint loses
        // nothing.
        if (index == nullptr || !index->IsUint())
            return fail("expected \"index\", an entry number");
        entry.index = index->GetUint();
        const rapidjson::Value *check = member("check");
        if (check == nullptr || !check->IsString() || check->GetStringLength() == 0)
            return fail("expected \"check\", the name of a check");
        entry.check.assign(check->GetString(), check->GetStringLength());
        const rapidjson::Value *fingerprint = member("fingerprint");
        if (fingerprint == nullptr || !fingerprint->IsString() ||
            !ParseHex({fingerprint->GetString(), fingerprint->GetStringLength()},
                      &entry.fingerprint))
            return fail("expected \"fingerprint\", 16 hexadecimal digits");
        if (const rapidjson::Value *message = member("message");
            message != nullptr && message->IsString())
            entry.message.assign(message->GetString(), message->GetStringLength());
        // A non-empty word decides which map the line belongs to; an empty one leaves it an
        // ordinary finding.
        if (const rapidjson::Value *word = member("word");
            word != nullptr && word->IsString() && word->GetStringLength() != 0) {
            entry.word.assign(word->GetString(), word->GetStringLength());
            // A copy, because the entry keeps its own word for Entries and Save.
            std::string key = entry.word;
            loadedWords[std::move(key)] = std::move(entry);
            continue;
        }
        Key key = KeyOf(entry.index, entry.check, entry.fingerprint);
        // When two lines have the same key, the later one wins.
        loaded[std::move(key)] = std::move(entry);
    }
    entries_ = std::move(loaded);
    words_ = std::move(loadedWords);
    return true;
}

bool IgnoredFindings::Save(const std::string &path, std::string *error) const {
    // With no entries and no file there is nothing to do. If a file exists it is written anew
    // without lines, or the old entries would come back at the next Load.
    if (Empty()) {
        std::string ignored;
        bool exists = true;
        if (ReadWhole(path, &ignored, &exists, error) && !exists) return true;
    }
    std::string text;
    for (const Entry &entry : Entries()) {
        // Sixteen digits and the terminator; the zero padding turns 0x1f into 000000000000001f.
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx",
                      static_cast<unsigned long long>(entry.fingerprint));
        text += "{\"index\":" + std::to_string(entry.index) + ",\"check\":";
        AppendJson(entry.check, text);
        if (!entry.word.empty()) {
            text += ",\"word\":";
            AppendJson(entry.word, text);
        }
        text += ",\"fingerprint\":\"";
        text += hex;
        text += "\",\"message\":";
        AppendJson(entry.message, text);
        text += "}\n";
    }
    platform::SafeFile out;
    if (!out.Open(path.c_str())) {
        *error = platform::FileFailure("create", path);
        return false;
    }
    if (!out.Write(text.data(), text.size())) {
        *error = platform::FileFailure("write", path);
        return false;
    }
    return platform::CommitOrSay(out, path, error);
}

IgnoredFindings::Key IgnoredFindings::KeyOf(std::uint32_t index, const std::string &check,
                                            std::uint64_t fingerprint) {
    // Two "tokens" findings of entry 12 both get the key {12, "tokens", 0}, so the second replaces
    // the first; two glossary findings with different fingerprints get two keys.
    return {index, check, check == InfoOf(CheckId::Glossary).key ? fingerprint : 0};
}

bool IgnoredFindings::IsIgnored(const Finding &finding) const {
    const auto it =
        entries_.find(KeyOf(finding.index, InfoOf(finding.check).key, finding.fingerprint));
    // For checks other than glossary the key holds 0 instead of the fingerprint, so an entry made
    // for an older text is still found here and has to be turned down by this comparison.
    return it != entries_.end() && it->second.fingerprint == finding.fingerprint;
}

void IgnoredFindings::Ignore(const Finding &finding) {
    Entry entry;
    entry.index = finding.index;
    entry.check = InfoOf(finding.check).key;
    entry.fingerprint = finding.fingerprint;
    entry.message = finding.message;
    Key key = KeyOf(entry.index, entry.check, entry.fingerprint);
    entries_[std::move(key)] = std::move(entry);
}

bool IgnoredFindings::Unignore(const Finding &finding) {
    // Erased by key: except for glossary findings, the entry goes whichever fingerprint it holds.
    return entries_.erase(KeyOf(finding.index, InfoOf(finding.check).key, finding.fingerprint)) !=
           0;
}

std::size_t IgnoredFindings::RemoveIgnored(std::vector<Finding> *findings) const {
    // Looks at the findings only; words set aside are asked for through IsWordIgnored.
    if (entries_.empty()) return 0;
    const std::size_t before = findings->size();
    findings->erase(std::remove_if(findings->begin(), findings->end(),
                                   [&](const Finding &f) { return IsIgnored(f); }),
                    findings->end());
    return before - findings->size();
}

void IgnoredFindings::IgnoreWord(const std::string &word) {
    Entry entry;
    // The index stays 0, as the word belongs to no single entry.
    entry.check = InfoOf(CheckId::Spelling).key;
    entry.word = word;
    std::uint64_t hash = 0xcbf29ce484222325ull;
    // Depends on the word alone, so the same word gives the same line in the file each time.
    // Lookups use the map's key, not this value.
    for (const char c : word) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    entry.fingerprint = MixHash(hash);
    entry.message = "unknown word \"" + word + "\" in every entry";
    words_[word] = std::move(entry);
}

bool IgnoredFindings::UnignoreWord(const std::string &word) {
    return words_.erase(word) != 0;
}

std::vector<IgnoredFindings::Entry> IgnoredFindings::Entries() const {
    std::vector<Entry> out;
    out.reserve(Size());
    // Both maps iterate in key order, so saving an unchanged list gives the same lines in the same
    // order.
    for (const auto &[key, entry] : entries_) out.push_back(entry);
    for (const auto &[key, entry] : words_) out.push_back(entry);
    return out;
}

}  // namespace tlk
