#pragma once
// Puts a talk table together entry by entry from entries of loaded tables and new ones,
// and writes it as a whole file. Unlike a save after an edit, it recomputes no field of an
// entry taken over: such an entry keeps its flags and odd values exactly.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tlk/TableView.h"

namespace platform {
class SafeFile;
}

namespace tlk {

class TableWriter {
public:
    // Entry `index` of `from` with every field as stored; only an Offset that was the
    // back-to-back position becomes the back-to-back position in the new table. The
    // source table must stay alive and unchanged until Write.
    void Keep(const TableView &from, std::uint32_t index);
    // A new entry with its fields as an edit gives them: Misc holds the name (cut to 22
    // bytes), Null is 0, Unk1 and Offset are what the writer computes. The text keeps all
    // its bytes, zero bytes included; it must stay alive until Write.
    void Add(const char *text, std::uint32_t size, const char *name, std::uint32_t nameLength,
             std::int32_t unk2);

    std::uint32_t Count() const { return static_cast<std::uint32_t>(records_.size()); }
    const TLKEntry &Record(std::uint32_t index) const { return records_[index]; }

    // Called once the new file is complete, before it replaces the old one: a report
    // that must not go out for a table that is not written, nor fail after it was.
    // False (with the reason in *error) leaves the old file as it was.
    using BeforeReplace = std::function<bool(std::string *error)>;

    // Writes the table to path through a temporary file beside it, so that an existing
    // file is replaced only by a complete new one. False with the reason in *error.
    bool Write(const std::string &path, std::string *error,
               const BeforeReplace &beforeReplace = {}) const;
    // The same into an opened file; `name` names it in errors.
    bool Write(platform::SafeFile &out, const std::string &name, std::string *error,
               const BeforeReplace &beforeReplace = {}) const;

private:
    void Push(const TLKEntry &record, const char *text, bool plainOffset);

    std::vector<TLKEntry> records_;
    std::vector<const char *> texts_;
    std::uint32_t position_ = 0;  // where the next text goes, counted from the data area
};

}  // namespace tlk
