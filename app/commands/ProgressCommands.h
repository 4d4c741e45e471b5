#pragma once
// How far the translation is while a reference is open: every entry's kinds of work
// (TWorkCommands::KindsOf) and weight in words kept per entry, and their totals. The
// figures are made from scratch in slices between the window's events (a reference
// opened, a table reshaped, another page); a change of some entries moves only their
// share; new findings are looked up again entry by entry, also in slices. The status
// bar's progress panel shows the totals.
#include <QObject>
#include <QString>
#include <cstdint>
#include <string_view>
#include <vector>

class QTimer;
class TCheckCommands;
class TReferenceCommands;
class TStatusPanels;
class TTableDocument;
class TWorkCommands;
struct TTableChange;

// The totals over the table. Kinds of work counted separately may overlap: an
// untranslated entry may have findings too.
struct TProgressCounts {
    std::uint32_t entries = 0;
    std::uint32_t translated = 0;  // not untranslated
    std::uint64_t words = 0;       // of the originals (the entry's own text past them)
    std::uint64_t translatedWords = 0;
    std::uint32_t untranslated = 0;
    std::uint32_t withFindings = 0;  // entries with findings
    std::uint32_t needsReview = 0;
    std::uint32_t originalChanged = 0;
    std::uint64_t findings = 0;  // the findings pane's rows: findings and unknown words
    bool operator==(const TProgressCounts &) const = default;
};

// The counts of one run of entries, each entry counted once under its most pressing
// kind: untranslated, then needs review (or its original changed), then with
// findings, else translated.
struct TProgressShare {
    std::uint32_t translated = 0;
    std::uint32_t needsReview = 0;
    std::uint32_t untranslated = 0;
    std::uint32_t withFindings = 0;
    bool operator==(const TProgressShare &) const = default;
};

// "62%": the share rounded down, so that 100% means done.
int Percent(std::uint64_t part, std::uint64_t whole);
// The words of a text: runs of bytes other than spaces and line breaks.
std::uint32_t CountWords(std::string_view text);

class TProgressCommands : public QObject {
    Q_OBJECT
public:
    TProgressCommands(TTableDocument &document, TReferenceCommands &reference,
                      TCheckCommands &checks, TWorkCommands &work, TStatusPanels &status,
                      QObject *parent);
    ~TProgressCommands() override;

    // Whether figures are kept (a table and a reference are open).
    bool IsActive() const { return active_; }
    // Whether figures are being made or looked up again.
    bool IsCounting() const;
    // Whether every entry was counted since the figures were last made from scratch
    // (findings may still be looked up again).
    bool IsMade() const { return made_ >= Size(); }
    // The figures made from scratch again.
    void Recount() { Restart(); }
    const TProgressCounts &Counts() const { return counts_; }
    // The kinds of work of an entry as last counted (a set of TWorkCommands::Kind); 0
    // past the end and while not active.
    unsigned KindsAt(std::uint32_t entry) const {
        return entry < kinds_.size() ? kinds_[entry] : 0u;
    }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(kinds_.size()); }
    // The entries first..last (clamped) by their most pressing kind.
    TProgressShare ShareOf(std::uint32_t first, std::uint32_t last) const;
    // The panel's text.
    QString Text() const;
    // Every slice at most this long, and at most this many entries per slice: lets a
    // test see the figures made over many events.
    void SetMostPerSlice(std::uint32_t most) { mostPerSlice_ = most == 0 ? 1 : most; }
    // Makes everything that waits now, without slices (for a benchmark and tests).
    void Finish();

Q_SIGNALS:
    // The totals moved.
    void countsChanged();
    // The kinds of these entries changed (one edit, new findings).
    void entryChanged(std::uint32_t entry);
    // Every entry's kinds may have changed (made from scratch, or none kept).
    void recounted();

private:
    void Restart();
    void Stop();
    void TableChanged(const TTableChange &change);
    void FindingsChanged();
    // Takes the entry's share out of the totals, counts it again and puts it back.
    void Refresh(std::uint32_t entry, bool words);
    void Add(std::uint32_t entry, int sign);
    std::uint32_t WeightOf(std::uint32_t entry) const;
    void Slice();
    void Show();

    TTableDocument &document_;
    TReferenceCommands &reference_;
    TCheckCommands &checks_;
    TWorkCommands &work_;
    TStatusPanels &status_;
    QTimer *timer_;
    bool active_ = false;
    std::vector<std::uint8_t> kinds_;
    std::vector<std::uint32_t> words_;
    TProgressCounts counts_;
    // Made from scratch up to here (Size() when done).
    std::uint32_t made_ = 0;
    // Findings looked up again up to here (Size() when done).
    std::uint32_t looked_ = 0;
    std::uint32_t mostPerSlice_ = UINT32_MAX;
};
