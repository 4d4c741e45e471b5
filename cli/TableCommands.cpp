// tlktool diff, append and merge: commands over two or three tables.
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "cli/Commands.h"
#include "compare/TableDiff.h"
#include "compare/TableMerge.h"
#include "formats/JsonLines.h"
#include "formats/TextFormats.h"
#include "platform/CodePage.h"

namespace cli {

namespace {

// A table loaded whole; a load error names the file, since these commands read several.
class LoadedTable {
public:
    // refuse: a damaged table is refused rather than read with zeros for what is missing.
    LoadedTable(const std::string &path, bool refuse) : path_(path), table_(path_.c_str()) {
        // The load errors caught here are thrown as pointers, hence the catch by pointer;
        // FailAbout gets the path along with the error.
        try {
            view_ = std::make_unique<tlk::TableView>(table_);
        } catch (GlobalExceptions::Exception *e) {
            FailAbout(path_, e);
        }
        // Damage is reported after the view is made, since only then has the table been read. With
        // refuse false, as in diff, the command can go on with what was readable.
        ReportDamage(table_, path_, refuse);
    }
    // Entries read from JSON lines or CSV; their own index numbers are not checked.
    LoadedTable(const std::string &path, tlk::TextFormat format) : path_(path) {
        tlk::ImportOptions options;
        options.checkIndexes = false;
        std::string error;
        if (!tlk::ImportTable(path_, format, platform::CodePage::Active(), options, &table_,
                              &error))
            throw Failure{error};
        view_ = std::make_unique<tlk::TableView>(table_);
    }
    const tlk::TableView &View() const { return *view_; }

private:
    // The order of these members matters: table_ is constructed from path_, and view_ is made from
    // table_, so the view is destroyed before the table it was made from.
    std::string path_;
    TTLK table_;
    std::unique_ptr<tlk::TableView> view_;
};

std::string Number(long long value) {
    return std::to_string(value);
}

// Two lower-case digits per byte, high half first: 0x4A gives "4a". The cast to unsigned keeps
// bytes from 0x80 up from becoming negative indexes into digits.
std::string Hex(const char *bytes, std::size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t k = 0; k < count; ++k) {
        const auto b = static_cast<unsigned char>(bytes[k]);
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// The differences between two tables, as readable lines or as JSON lines.
class DiffPrinter {
public:
    // allFields: list the entries whose only change a save made, one by one.
    DiffPrinter(const platform::CodePage &page, bool json, bool allFields, Output &out)
        : page_(page), json_(json), out_(out), allFields_(allFields) {}

    // An entry whose only change is the Unk1 a save computes from its content: a save
    // after any edit recomputes every entry's, and they would drown the real changes.
    static bool Recomputed(const tlk::TableView &b, std::uint32_t j, unsigned fields) {
        // Equality, not a bit test: if another field differs too, the entry is a real change and
        // is listed in full. The new record's Unk1 must also be what PlainUnk1 gives for it; some
        // other value counts as an edit.
        return fields == tlk::FieldUnk1 && b.Record(j).Unk1 == tlk::PlainUnk1(b.Record(j));
    }

    void Changed(const tlk::TableView &a, std::uint32_t i, const tlk::TableView &b, std::uint32_t j,
                 unsigned fields) {
        // Counted before the early return below, so the total in Summary includes the entries that
        // are only summed up there.
        ++changed_;
        const bool recomputed = Recomputed(b, j, fields);
        // Only text output folds these entries together. JSON lines list each one and mark it with
        // unk1_recomputed, whatever --all-fields says.
        if (recomputed && !json_ && !allFields_) {
            // Grouped by the pair of old and new value; a pair seen for the first time starts from
            // zero.
            ++recomputed_[{a.Record(i).Unk1, b.Record(j).Unk1}];
            return;
        }
        if (json_) {
            std::string &s = out_.Buffer();
            s += "{\"change\":\"changed\",\"index\":" + Number(i) + ",\"new_index\":" + Number(j);
            if (recomputed) s += ",\"unk1_recomputed\":true";
            s += ",\"old\":";
            Object(a, i, fields, BothHaveHiddenMisc(a, i, b, j));
            s += ",\"new\":";
            Object(b, j, fields, BothHaveHiddenMisc(a, i, b, j));
            s += "}\n";
            out_.FlushIfFull();
            return;
        }
        out_.Line("entry " + Number(i) + (i != j ? " (now " + Number(j) + ")" : "") + " changed");
        for (const Field &f : Fields) {
            if (!(fields & f.bit)) continue;
            // Text is the exception because it can be too long to build as one string; the other
            // fields are short and go through Value.
            if (f.bit != tlk::FieldText) {
                out_.Line(std::string("  ") + f.name + ": " + Value(a, i, f.bit) + " -> " +
                          Value(b, j, f.bit));
                continue;
            }
            out_.Buffer() += "  text: ";
            Text(a, i);
            out_.Buffer() += " -> ";
            Text(b, j);
            out_.Line("");
        }
    }

    void Removed(const tlk::TableView &a, std::uint32_t i) {
        ++removed_;
        Whole(a, i, "removed", "index", "old");
    }
    void Added(const tlk::TableView &b, std::uint32_t j) {
        ++added_;
        Whole(b, j, "added", "new_index", "new");
    }

    // Marks the header as changed as well as printing it, so that Summary has something to say
    // when no entry differs.
    void Header(const tlk::TableView &a, const tlk::TableView &b) {
        headerChanged_ = true;
        if (json_) {
            out_.Line("{\"change\":\"header\",\"old\":{\"data_offset\":" + Number(a.DataOffset()) +
                      "},\"new\":{\"data_offset\":" + Number(b.DataOffset()) + "}}");
            return;
        }
        out_.Line("header changed");
        out_.Line("  data offset: " + DataOffset(a) + " -> " + DataOffset(b));
    }

    void Summary() {
        // JSON output stays purely one object per change, and two equal tables print nothing at
        // all.
        if (json_ || (changed_ == 0 && removed_ == 0 && added_ == 0 && !headerChanged_)) return;
        if (!recomputed_.empty()) {
            long long n = 0;
            std::string kinds;
            // The map is ordered, so the kinds come out by old value, then new. With 1500 entries
            // going from 0 to 7 and one from 0 to 9, the line begins "1,501 entries" and lists the
            // two kinds with 1,500 and 1.
            for (const auto &[values, count] : recomputed_) {
                n += count;
                kinds += (kinds.empty() ? "" : ", ") + Number(values.first) + "\xE2\x86\x92" +
                         Number(values.second) + ": " + Thousands(count);
            }
            out_.Line(Thousands(n) + (n == 1 ? " entry" : " entries") +
                      ": Unk1 recomputed by a save (" + kinds + "); --all-fields lists them");
        }
        std::string line = Number(changed_) + " changed, " + Number(removed_) + " removed, " +
                           Number(added_) + " added";
        if (headerChanged_) line += ", header changed";
        out_.Line(line);
    }

private:
    struct Field {
        unsigned bit;
        const char *name;
    };
    // The order of this table is the order in which the text output prints an entry's fields;
    // Object writes its keys in the same order.
    static constexpr Field Fields[] = {
        {tlk::FieldUnk1, "unk1"},     {tlk::FieldMisc, "misc"}, {tlk::FieldNull, "null"},
        {tlk::FieldOffset, "offset"}, {tlk::FieldUnk2, "unk2"}, {tlk::FieldText, "text"},
    };

    // True if either record has hidden bytes, despite the name. Asking about both records at once
    // makes the old and the new side of a change both show misc_bytes or both leave it out, so
    // they can be compared.
    static bool BothHaveHiddenMisc(const tlk::TableView &a, std::uint32_t i,
                                   const tlk::TableView &b, std::uint32_t j) {
        return tlk::MiscHasHiddenBytes(a.Record(i)) || tlk::MiscHasHiddenBytes(b.Record(j));
    }

    std::string Quoted(const char *text, std::size_t length) const {
        std::string s;
        tlk::AppendJsonString(page_, text, length, s);
        return s;
    }

    // An unusual offset is shown as the bare number; the usual one is marked, as it depends on the
    // number of records.
    std::string DataOffset(const tlk::TableView &t) const {
        return Number(t.DataOffset()) + (t.OddDataOffset() ? "" : " (right after the records)");
    }

    // One field as a person reads it.
    std::string Value(const tlk::TableView &t, std::uint32_t i, unsigned bit) const {
        const TLKEntry &r = t.Record(i);
        switch (bit) {
            case tlk::FieldUnk1:
                return Number(r.Unk1);
            case tlk::FieldMisc: {
                std::string s = Quoted(r.Misc, tlk::MiscNameLength(r));
                // The quoted name stops at MiscNameLength, so two fields that differ only in their
                // hidden bytes would look the same without the hex.
                if (tlk::MiscHasHiddenBytes(r)) s += " (bytes " + Hex(r.Misc, sizeof r.Misc) + ")";
                return s;
            }
            case tlk::FieldNull:
                return Number(r.Null);
            case tlk::FieldOffset:
                return Number(r.Offset) + (t.OddOffset(i) ? "" : " (back to back)");
            // Stands for FieldUnk2. FieldText does not get here, because Changed and Whole both
            // send it to Text first.
            default:
                return Number(r.Unk2);
        }
    }

    // The text as a quoted JSON string, written a piece at a time: a text may be as long
    // as a table's 4 GiB.
    void Text(const tlk::TableView &t, std::uint32_t i) {
        constexpr std::size_t Piece = std::size_t{1} << 16;
        const char *text = t.Text(i);
        std::size_t left = t.Record(i).Size;
        out_.Buffer() += '"';
        while (left > 0) {
            // Pieces may end at any byte, since each byte of a page is a character by itself. A
            // text of 100000 bytes goes out as 65536 and then 34464, with a chance to flush after
            // each; an empty one leaves just the two quotes.
            const std::size_t n = left < Piece ? left : Piece;
            tlk::AppendJsonEscaped(page_, text, n, out_.Buffer());
            out_.FlushIfFull();
            text += n;
            left -= n;
        }
        out_.Buffer() += '"';
    }

    // The chosen fields as one JSON object; an Offset that follows the texts is null.
    void Object(const tlk::TableView &t, std::uint32_t i, unsigned fields, bool miscBytes) {
        const TLKEntry &r = t.Record(i);
        // This is Output's own buffer, the one Text also appends to, so keys and a long text
        // written in pieces land in the right order.
        std::string &s = out_.Buffer();
        // The first key writes the opening brace and later ones a comma. At least one of the field
        // bits below must therefore be set, or the brace would be missing.
        char sep = '{';
        auto key = [&](const char *name) {
            s += sep;
            s += '"';
            s += name;
            s += "\":";
            sep = ',';
        };
        if (fields & tlk::FieldUnk1) {
            key("unk1");
            s += Number(r.Unk1);
        }
        if (fields & tlk::FieldMisc) {
            key("misc");
            s += Quoted(r.Misc, tlk::MiscNameLength(r));
            // The caller decides, not this record: for a changed entry the bytes may be shown
            // because the other side has hidden ones.
            if (miscBytes) {
                key("misc_bytes");
                s += '"' + Hex(r.Misc, sizeof r.Misc) + '"';
            }
        }
        if (fields & tlk::FieldNull) {
            key("null");
            s += Number(r.Null);
        }
        if (fields & tlk::FieldOffset) {
            key("offset");
            s += t.OddOffset(i) ? Number(r.Offset) : "null";
        }
        if (fields & tlk::FieldUnk2) {
            key("unk2");
            s += Number(r.Unk2);
        }
        if (fields & tlk::FieldText) {
            key("text");
            Text(t, i);
        }
        s += '}';
    }

    // A removed or added entry with all its fields.
    void Whole(const tlk::TableView &t, std::uint32_t i, const char *change, const char *indexKey,
               const char *side) {
        const TLKEntry &r = t.Record(i);
        if (json_) {
            std::string &s = out_.Buffer();
            s += std::string("{\"change\":\"") + change + "\",\"" + indexKey + "\":" + Number(i) +
                 ",\"" + side + "\":";
            // All bits set, so a whole entry in JSON carries every key, including the null and
            // offset that the text form below leaves out when they are ordinary.
            Object(t, i, ~0u, tlk::MiscHasHiddenBytes(r));
            s += "}\n";
            out_.FlushIfFull();
            return;
        }
        out_.Line("entry " + Number(i) + " " + change);
        for (const Field &f : Fields) {
            // Null and Offset only where they hold something unusual.
            if ((f.bit == tlk::FieldNull && r.Null == 0) ||
                (f.bit == tlk::FieldOffset && !t.OddOffset(i)))
                continue;
            if (f.bit == tlk::FieldText) {
                out_.Buffer() += "  text: ";
                Text(t, i);
                out_.Line("");
                continue;
            }
            out_.Line(std::string("  ") + f.name + ": " + Value(t, i, f.bit));
        }
    }

    // 4462 as "4,462": the summary is read, not parsed.
    static std::string Thousands(long long value) {
        const std::string digits = Number(value);
        std::string text;
        for (std::size_t k = 0; k < digits.size(); ++k) {
            // A comma goes where the digits left are a multiple of three, but not at the start nor
            // right after a minus sign: "-123" stays as it is and "1234567" becomes "1,234,567".
            if (k != 0 && (digits.size() - k) % 3 == 0 && digits[k - 1] != '-') text += ',';
            text += digits[k];
        }
        return text;
    }

    const platform::CodePage &page_;
    bool json_;
    Output &out_;
    bool allFields_;
    std::map<std::pair<std::int32_t, std::int32_t>, long long> recomputed_;  // old, new Unk1
    long long changed_ = 0, removed_ = 0, added_ = 0;
    bool headerChanged_ = false;
};

// Names a run of entries by its first and last index: first 10 and count 3 give "entries 10-12".
// An empty run has no last index, so it is described by the entry it stands before.
std::string Entries(const char *what, std::uint32_t first, std::uint32_t count) {
    if (count == 0) return std::string("before ") + what + " entry " + Number(first);
    if (count == 1) return std::string(what) + " entry " + Number(first);
    return std::string(what) + " entries " + Number(first) + "-" + Number(first + count - 1);
}

const char *Name(tlk::Side side) {
    return side == tlk::Side::Ours ? "ours" : "theirs";
}

// One line per conflict, naming the entries by their index in each table concerned.
std::string Describe(const tlk::Conflict &c) {
    using tlk::ConflictKind;
    // The BASE index is added only where it differs: ours 12 and base 10 give "entry 12 (BASE
    // entry 10)".
    const std::string at = "entry " + Number(c.ours) +
                           (c.base != c.ours ? " (BASE entry " + Number(c.base) + ")" : "");
    switch (c.kind) {
        case ConflictKind::BothChanged:
            return at + ": changed on both sides, differently";
        case ConflictKind::BothAppended:
            return at + ": added on both sides, different entries";
        // The side with no entries left in the conflict is the one that deleted; the other one
        // changed.
        case ConflictKind::ChangedDeleted:
            return at + ": deleted in " + (c.oursCount == 0 ? "ours" : "theirs") + ", changed in " +
                   (c.oursCount == 0 ? "theirs" : "ours");
        case ConflictKind::Moved: {
            // The run is given by index and count in the table of the side that changed it. If
            // ours changed two entries from 7 on and theirs shifted them, the line starts "ours
            // entries 7-8: changed in ours, but theirs deleted or inserted entries".
            const bool ours = c.changer == tlk::Side::Ours;
            return Entries(Name(c.changer), ours ? c.ours : c.theirs,
                           ours ? c.oursCount : c.theirsCount) +
                   ": changed in " + Name(c.changer) + ", but " +
                   Name(ours ? tlk::Side::Theirs : tlk::Side::Ours) +
                   " deleted or inserted entries before them (at BASE entry " + Number(c.shiftAt) +
                   "), which would give them other indices";
        }
        case ConflictKind::Overlapping:
            // The range is in BASE indexes, as the two sides may have different numbers of entries
            // there; a BASE count of zero means both inserted at the same place and reads "before
            // BASE entry".
            return Entries("BASE", c.base, c.baseCount) +
                   ": changed on both sides, with entries inserted or deleted (ours has " +
                   Number(c.oursCount) + " there, theirs " + Number(c.theirsCount) + ")";
    }
    return at;
}

}  // namespace

// Loads both tables, compares the headers, then walks the hunks of the alignment and passes each
// difference to a DiffPrinter. The exit code tells a script whether there was any difference.
int RunDiff(const Args &args) {
    ExpectOperands(args, 2, "diff A B [--format text|jsonl] [--all-fields]");
    if (!args.format.empty() && args.format != "text" && args.format != "jsonl")
        throw UsageError{"diff prints text or jsonl, not '" + args.format + "'"};
    // Nothing is written from these tables, so a damaged one is reported but still compared.
    const LoadedTable a(args.positional[1], false);
    const LoadedTable b(args.positional[2], false);
    const tlk::TableView &x = a.View();
    const tlk::TableView &y = b.View();

    Output out;
    DiffPrinter print(platform::CodePage::Active(), args.format == "jsonl", args.allFields, out);
    bool differ = false;
    // Like an entry's Offset, the data offset counts only where it is not the usual one.
    if (x.OddDataOffset() != y.OddDataOffset() ||
        (x.OddDataOffset() && x.DataOffset() != y.DataOffset())) {
        print.Header(x, y);
        differ = true;
    }
    for (const tlk::Hunk &h : tlk::AlignTables(x, y)) {
        differ = true;
        // Entries side by side are taken as changed; the rest were removed or added.
        const std::uint32_t paired = h.oldCount < h.newCount ? h.oldCount : h.newCount;
        // With 3 old entries against 1 new one, the first pair is printed as changed and the 2
        // left over as removed; with 1 against 3, the 2 left over are added.
        for (std::uint32_t k = 0; k < paired; ++k)
            print.Changed(x, h.oldFirst + k, y, h.newFirst + k,
                          tlk::DifferentFields(x, h.oldFirst + k, y, h.newFirst + k));
        for (std::uint32_t k = paired; k < h.oldCount; ++k) print.Removed(x, h.oldFirst + k);
        for (std::uint32_t k = paired; k < h.newCount; ++k) print.Added(y, h.newFirst + k);
    }
    // Comes after the last hunk, because it prints totals the calls above have gathered.
    print.Summary();
    out.Finish();
    // A header difference or a merely recomputed Unk1 counts as a difference too, even where the
    // entries were only summed up.
    return differ ? ExitNoMatch : ExitOk;
}

// ADDITIONS is read as text when --format or its extension says JSON lines or CSV, and
// as a table otherwise.
std::unique_ptr<LoadedTable> LoadAdditions(const Args &args) {
    const std::string &path = args.positional[2];
    // Holds a format only once text is true, so text has to be tested before it.
    tlk::TextFormat format;
    bool text = false;
    if (!args.format.empty()) {
        // "tlk" is not a text format, so it is let through before the parser sees it; it forces
        // reading as a table whatever the extension says.
        if (args.format != "tlk" && !tlk::ParseTextFormat(args.format, &format))
            throw UsageError{"unknown format " + args.format + "; expected tlk, jsonl or csv"};
        text = args.format != "tlk";
    } else {
        text = tlk::TextFormatOfPath(path, &format);
    }
    // A PO file only replaces the texts of the table it was made from.
    if (text && format == tlk::TextFormat::Po)
        throw UsageError{"append takes its additions from a table, JSON lines or CSV, not PO"};
    if (text) return std::make_unique<LoadedTable>(path, format);
    // On the heap because the object holds both a table and a view made from it, which stay in
    // place while the pointer is handed to the caller.
    return std::make_unique<LoadedTable>(path, !args.force);
}

int RunAppend(const Args &args) {
    ExpectOperands(args, 2, "append BASE ADDITIONS -o OUT [--reuse] [--format tlk|jsonl|csv]");
    NeedOutput(args);
    // Both inputs are passed, so OUT is checked against BASE as well as ADDITIONS before anything
    // is loaded.
    CheckOutput(args.output, {args.positional[1], args.positional[2]});
    const LoadedTable base(args.positional[1], !args.force);
    const std::unique_ptr<LoadedTable> loaded = LoadAdditions(args);
    const LoadedTable &additions = *loaded;

    tlk::TableWriter table;
    // placed has one element per addition, in order, with the index its entry has in OUT. With
    // --reuse an addition may be given an entry that was already there, which is then marked as
    // reused.
    const std::vector<tlk::Appended> placed =
        tlk::AppendEntries(base.View(), tlk::EntriesOf(additions.View()), args.reuse, &table);
    // The numbers other files of a mod refer to the new entries by: a script that does
    // not get them must not find OUT written either.
    WriteTable(table, args.output, [&](Output &out) {
        for (std::size_t k = 0; k < placed.size(); ++k)
            out.Line("addition " + Number(static_cast<long long>(k)) + ": entry " +
                     Number(placed[k].index) + (placed[k].reused ? " (already in BASE)" : ""));
    });
    return ExitOk;
}

int RunMerge(const Args &args) {
    ExpectOperands(args, 3, "merge BASE OURS THEIRS -o OUT [--prefer ours|theirs]");
    NeedOutput(args);
    // OUT may be OURS: git's merge driver writes the result over our version.
    CheckOutput(args.output, {args.positional[1], args.positional[3]});
    const LoadedTable base(args.positional[1], !args.force);
    const LoadedTable ours(args.positional[2], !args.force);
    const LoadedTable theirs(args.positional[3], !args.force);
    // Empty means no --prefer, and then a single conflict is enough to keep OUT from being
    // written.
    std::optional<tlk::Side> prefer;
    if (!args.prefer.empty()) prefer = args.prefer == "ours" ? tlk::Side::Ours : tlk::Side::Theirs;

    const tlk::MergeResult merged =
        tlk::MergeTables(base.View(), ours.View(), theirs.View(), prefer);
    // With a preference the conflicts are still listed, as "settled for ours: ..." for example, so
    // that the user sees where the other side lost.
    const std::string lead =
        prefer ? std::string("settled for ") + Name(*prefer) + ": " : "conflict: ";
    // Shared by both branches below: WriteTable calls it as part of writing OUT, and without a
    // write it is called directly.
    const auto report = [&](Output &out) {
        for (const tlk::Conflict &c : merged.conflicts) out.Line(lead + Describe(c));
    };
    // Conflicts without a preference print their lines and leave OUT alone; the exit code then
    // tells the caller that the merge is not settled. With a preference, or no conflict, the
    // merged table is written and the exit is ExitOk.
    if (merged.conflicts.empty() || prefer) {
        WriteTable(merged.table, args.output, report);
    } else {
        Output out;
        report(out);
        out.Finish();
    }
    return merged.conflicts.empty() || prefer ? ExitOk : ExitNoMatch;
}

}  // namespace cli
