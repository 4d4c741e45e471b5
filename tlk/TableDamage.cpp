/*
 * Works out how far a table's file falls short of what its header and records claim, and puts the
 * result into words. InspectTable takes the size from disk and the claims from the table, then
 * fills a TableDamage that Describe turns into a sentence. A first cut text above the last one
 * means that none is cut.
 */
#include "tlk/TableDamage.h"

#include "platform/FileIO.h"
#include "tlk/TTLK.h"

namespace tlk {

namespace {

std::string Entries(std::uint32_t first, std::uint32_t last) {
    if (first == last) return "entry " + std::to_string(first) + " has";
    return "entries " + std::to_string(first) + "\xE2\x80\x93" + std::to_string(last) + " have";
}

}  // namespace

std::string TableDamage::Describe(const std::string &name) const {
    std::string text = name + " ends at byte " + std::to_string(fileSize) + ":";
    if (firstMissingRecord < count)
        text += " the header claims " + std::to_string(count) + " entries; " +
                Entries(firstMissingRecord, count - 1) +
                " no record in the file, read as empty entries" +
                (firstCutText <= lastCutText ? ";" : "");
    if (firstCutText <= lastCutText)
        text += " " + Entries(firstCutText, lastCutText) +
                (firstCutText == lastCutText ? " a text" : " texts") +
                " past the end, read as zero bytes";
    return text;
}

bool InspectTable(TTLK &table, const std::string &path, TableDamage *damage) {
    const platform::FileHandle file = platform::OpenForReading(path.c_str());
    if (file == platform::InvalidFile) return false;
    std::uint64_t size = 0;
    const bool known = platform::FileSize(file, &size);
    platform::CloseFile(file);
    if (!known) return false;

    TableDamage d;
    d.fileSize = size;
    d.count = table.GetCount();
    const std::uint64_t header = sizeof(TLKHeader), record = sizeof(TLKEntry);
    // Only whole records count: with a 20-byte header and 40-byte records, 110 bytes hold 2. A
    // file shorter than the header is tested first, as the subtraction would wrap.
    const std::uint64_t whole = size < header ? 0 : (size - header) / record;
    d.firstMissingRecord = whole < d.count ? static_cast<std::uint32_t>(whole) : d.count;
    // The texts follow one another from the data offset, as loading reads them.
    std::uint64_t at = table.GetHeader().DataOffset;
    for (std::uint32_t i = 0; i < d.count; ++i) {
        const std::uint32_t length = table.GetRecord(i).Size;
        at += length;
        // A text ending exactly at the file's end is complete. Since at never falls, each later
        // text that is not empty is cut too.
        if (length == 0 || at <= size) continue;
        if (d.firstCutText > d.lastCutText) d.firstCutText = i;
        d.lastCutText = i;
    }
    *damage = d;
    return true;
}

}  // namespace tlk
