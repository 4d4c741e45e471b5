#pragma once
// The translation memory in the editor: how originals like the focused entry's were
// translated, from the open table pair (its translated entries) and from the TMX files
// of File › Translation memory... (remembered). Which entries are translated is read in
// slices on the window's thread; the index is built on a thread of its own, and a commit
// puts its entry in at once.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <vector>

#include "memory/TranslationMemory.h"

class QAction;
class QThread;
class QWidget;
class TReferenceCommands;
class TStatusPanels;
class TTableDocument;

class TMemoryCommands : public QObject {
    Q_OBJECT
public:
    TMemoryCommands(TTableDocument &document, TReferenceCommands &reference, TStatusPanels &status,
                    QAction *settings, QWidget *window);
    ~TMemoryCommands() override;

    // The TMX files used, their languages (empty: as each file says), how many matches
    // and from what similarity; remembered.
    QStringList Files() const { return files_; }
    // Other table pairs: a translated table and its original each, read in the pages of
    // the open table and of the reference.
    struct Pair {
        QString table, original;
        bool operator==(const Pair &) const = default;
    };
    const std::vector<Pair> &Pairs() const { return pairs_; }
    void SetPairs(std::vector<Pair> pairs);
    QString SourceLanguage() const { return sourceLanguage_; }
    QString TargetLanguage() const { return targetLanguage_; }
    int MaxMatches() const { return maxMatches_; }
    int MinSimilarity() const { return minSimilarity_; }
    void SetSources(const QStringList &files, const QString &source, const QString &target);
    void SetLimits(int maxMatches, int minSimilarity);

    bool IsReady() const { return memory_ != nullptr; }
    bool IsBuilding() const { return job_ != nullptr; }
    std::size_t UnitCount() const { return memory_ ? memory_->UnitCount() : 0; }
    // The best matches for the reference's text of an entry of the open pair, best first;
    // none while the memory is not built or no reference is open.
    std::vector<tlk::memory::Match> Lookup(std::uint32_t entry) const;
    // The reference's text of the entry as the memory reads it (UTF-8).
    std::string OriginalOf(std::uint32_t entry) const;
    // What TMX files could not be read, file by file.
    const QStringList &Errors() const { return errors_; }
    // Runs the slices and waits for the thread (tests).
    void WaitForBuild();

    // File › Translation memory...
    void ShowSettings();

Q_SIGNALS:
    // Built anew, or an entry put in: the matches shown are to be looked up again.
    void memoryChanged();

private:
    struct Job;
    void Rebuild();
    void Stop();
    void MarkSlice();
    void Built(Job *job);
    void Store() const;

    TTableDocument &document_;
    TReferenceCommands &reference_;
    TStatusPanels &status_;
    QWidget *window_;
    QStringList files_;
    std::vector<Pair> pairs_;
    QString sourceLanguage_, targetLanguage_;
    int maxMatches_ = 5;
    int minSimilarity_ = 75;

    std::shared_ptr<Job> job_;       // the build under way, or null
    std::shared_ptr<Job> builtJob_;  // what the memory reads its pages from
    std::unique_ptr<tlk::memory::TranslationMemory> memory_;
    tlk::memory::TablePair pair_;  // the open pair as the memory reads it
    QThread *thread_ = nullptr;
    QTimer slices_;
    QStringList errors_;
    std::vector<std::uint32_t> changedMeanwhile_;
};
