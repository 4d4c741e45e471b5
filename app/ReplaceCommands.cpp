/*
 * Carries out Find Next, Replace and Replace All for the replace dialog. Each command first makes
 * sure that a table is open and builds a matcher from the dialog's text. hit_ remembers the last
 * match, and Replace acts on it only while its entry is still in focus. Replacements are worked
 * out first as complete new field contents; Apply then writes them to the table, records one undo
 * step and announces the change.
 */
#include "app/ReplaceCommands.h"

#include <QLineEdit>
#include <QUndoStack>

#include "app/TableCommands.h"
#include "app/frmMain.h"
#include "forms/frmReplace.h"
#include "gui/CodePageText.h"
#include "platform/CodePage.h"

using tlk::EntryHit;
using tlk::SearchError;

TReplaceCommands::TReplaceCommands(TfrmMain &window) : QObject(&window), window_(window) {}

// The dialog is created on first use and kept, so its signals are connected only once. The
// commands use dialog_ without a null check, as they are reached through those signals.
void TReplaceCommands::Show() {
    if (dialog_ == nullptr) {
        dialog_ = new TfrmReplace(&window_);
        connect(dialog_, &TfrmReplace::FindNextClicked, this, [this] { FindNext(); });
        connect(dialog_, &TfrmReplace::ReplaceClicked, this, [this] { Replace(); });
        connect(dialog_, &TfrmReplace::ReplaceAllClicked, this, [this] { ReplaceAll(); });
        // A match belongs to the search that found it; once the search changes, Replace must find
        // a new one before it alters anything.
        connect(dialog_, &TfrmReplace::SearchChanged, this, [this] { hit_.reset(); });
    }
    dialog_->ShowMessage(QString());
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

// An edit from elsewhere may move or remove the text at the remembered position. Changes made by
// Apply itself are exempt, because Replace and ReplaceAll set hit_ anew afterwards.
void TReplaceCommands::TableChanged() {
    if (!applying_) hit_.reset();
}

// The list is enabled only with a table open, so its state serves as the test.
bool TReplaceCommands::TableOpen() {
    // The dialog stays open while the table is closed or another is opened.
    if (window_.ListView1->isEnabled()) return true;
    dialog_->ShowMessage(QStringLiteral("No table is open."));
    return false;
}

// The find text is converted to the table's code page, since the search runs on the stored bytes.
// A character without a code there, or an invalid pattern, is reported in the dialog and gives
// nullopt, on which the callers simply return.
std::optional<tlk::TextMatcher> TReplaceCommands::Matcher() {
    QByteArray pattern;
    char32_t unmapped = 0;
    if (!gui::FromQString(dialog_->FindText(), &pattern, &unmapped)) {
        dialog_->ShowMessage(QStringLiteral("The find text holds %1, which the table's code "
                                            "page has no character for.")
                                 .arg(gui::DescribeCharacter(unmapped)));
        return std::nullopt;
    }
    tlk::TextMatcher matcher(std::string_view(pattern.constData(), pattern.size()),
                             dialog_->Options(), platform::CodePage::Active());
    if (!matcher.IsValid()) {
        ShowSearchError(matcher.Error());
        return std::nullopt;
    }
    return matcher;
}

// An empty replacement is valid and deletes the match, so failure is told by the return value and
// not by an empty result.
bool TReplaceCommands::Replacement(QByteArray *out) {
    char32_t unmapped = 0;
    if (gui::FromQString(dialog_->ReplaceText(), out, &unmapped)) return true;
    dialog_->ShowMessage(QStringLiteral("The replace text holds %1, which the table's code "
                                        "page has no character for.")
                             .arg(gui::DescribeCharacter(unmapped)));
    return false;
}

// The message counts characters from 1 while the dialog gets the position from 0: offset 4 reads
// "at character 5". The last argument tells the dialog whether the replace text or the find text
// is at fault.
void TReplaceCommands::ShowSearchError(const SearchError &error) {
    const QString text = gui::ToQString(error.text.c_str());
    // Texts are single bytes: a byte offset is a character position.
    const int position = static_cast<int>(error.offset);
    switch (error.kind) {
        case SearchError::Kind::Pattern:
            dialog_->ShowPatternError(QStringLiteral("The find text is not a valid regular "
                                                     "expression (at character %1): %2")
                                          .arg(position + 1)
                                          .arg(text),
                                      position, false);
            break;
        case SearchError::Kind::Replacement:
            dialog_->ShowPatternError(QStringLiteral("The replace text is not valid (at "
                                                     "character %1): %2")
                                          .arg(position + 1)
                                          .arg(text),
                                      position, true);
            break;
        default:
            dialog_->ShowMessage(text);
            break;
    }
}

// ---- The three commands ---------------------------------------------------

void TReplaceCommands::FindNext() {
    if (!TableOpen()) return;
    const std::optional<tlk::TextMatcher> matcher = Matcher();
    if (!matcher) return;
    // After the hit found last while its entry is still the one in focus; otherwise
    // from the start of the focused entry.
    const std::int64_t focused = window_.FocusedEntry();
    // With no row in focus the entry number is negative and matches no hit, so the search starts
    // at entry 0.
    if (hit_ && focused == hit_->entry) {
        FindAndShow(*matcher, 0, 0, hit_);
        return;
    }
    FindAndShow(*matcher, focused < 0 ? 0 : static_cast<std::uint32_t>(focused), 0, std::nullopt);
}

// Searches on from the hit in after if there is one, otherwise from the given entry and offset,
// and once more from the top if that finds nothing. The second pass may come back to the same hit
// when it is the only one.
void TReplaceCommands::FindAndShow(const tlk::TextMatcher &matcher, std::uint32_t entry,
                                   std::size_t from, const std::optional<EntryHit> &after) {
    const tlk::Field field = dialog_->SearchField();
    std::optional<EntryHit> found;
    SearchError error;
    bool wrapped = false;
    const bool searched = window_.Guarded([&] {
        found = after ? tlk::FindAfter(window_.Tlk, matcher, field, *after, &error)
                      : tlk::FindFrom(window_.Tlk, matcher, field, entry, from, &error);
        // A search that began at the very top has already covered the table, so a second pass is
        // pointless. After an error there is none either.
        const bool fromTheTop = !after && entry == 0 && from == 0;
        if (!found && !error && !fromTheTop) {
            found = tlk::FindFrom(window_.Tlk, matcher, field, 0, 0, &error);
            wrapped = found.has_value();
        }
    });
    if (!searched) return;
    // Set only after the search, because after may refer to hit_ itself. A failed search clears
    // it, so the next command starts from the focused entry.
    hit_ = found;
    if (error) {
        ShowSearchError(error);
        return;
    }
    if (!found) {
        dialog_->ShowMessage(QStringLiteral("Not found."));
        return;
    }
    window_.ShowEntry(found->entry);
    dialog_->ShowMessage(
        wrapped ? QStringLiteral("Found in entry %1, from the first entry on.").arg(found->entry)
                : QStringLiteral("Found in entry %1.").arg(found->entry));
}

void TReplaceCommands::Replace() {
    if (!TableOpen()) return;
    const std::optional<tlk::TextMatcher> matcher = Matcher();
    if (!matcher) return;
    // Only the hit the user is looking at: otherwise find one first.
    if (!hit_ || window_.FocusedEntry() != hit_->entry) {
        FindNext();
        return;
    }
    QByteArray replacement;
    if (!Replacement(&replacement)) return;
    const tlk::Field field = dialog_->SearchField();
    // A copy, since hit_ may change while the replacement is applied and the search goes on.
    const EntryHit hit = *hit_;
    std::string bytes;
    SearchError error;
    std::size_t oldSize = 0;
    bool replaced = false;
    // Only works out the entry's new contents in bytes; Apply does the writing. The old size is
    // taken here because it is needed after the entry has changed.
    if (!window_.Guarded([&] {
            oldSize = field == tlk::Field::Text ? window_.Tlk.GetTextSize(hit.entry)
                                                : window_.Tlk.MiscView(hit.entry).size();
            replaced = tlk::ReplaceOne(
                window_.Tlk, *matcher, field, hit,
                std::string_view(replacement.constData(), replacement.size()), &bytes, &error);
        }))
        return;
    // Without the hit, the next Replace begins with a search instead of failing at the same place.
    if (!replaced) {
        hit_.reset();
        ShowSearchError(error);
        return;
    }
    Apply({{hit.entry, bytes}}, field, QStringLiteral("Replace in entry %1").arg(hit.entry));
    // Go on after what was put in: it is not searched again.
    const std::size_t inserted = bytes.size() + hit.hit.length - oldSize;
    const EntryHit done{hit.entry, {hit.hit.position, inserted}};
    FindAndShow(*matcher, 0, 0, done);
    if (hit_)
        dialog_->ShowMessage(QStringLiteral("Replaced 1; next in entry %1.").arg(hit_->entry));
    else
        dialog_->ShowMessage(QStringLiteral("Replaced 1; no more found."));
}

void TReplaceCommands::ReplaceAll() {
    if (!TableOpen()) return;
    const std::optional<tlk::TextMatcher> matcher = Matcher();
    if (!matcher) return;
    QByteArray replacement;
    if (!Replacement(&replacement)) return;
    const tlk::Field field = dialog_->SearchField();
    // All changes are collected before the first one is written, so an error in the replacement
    // leaves the table as it was.
    tlk::ReplaceAllResult result;
    if (!window_.Guarded([&] {
            result = tlk::ReplaceAll(window_.Tlk, *matcher, field,
                                     std::string_view(replacement.constData(), replacement.size()));
        }))
        return;
    if (result.error) {
        ShowSearchError(result.error);
        return;
    }
    const auto entries = static_cast<std::uint32_t>(result.changes.size());
    // Without changes Apply is skipped, so no empty step lands on the undo stack.
    if (!result.changes.empty())
        Apply(result.changes, field, QStringLiteral("Replace All (%1)").arg(EntriesText(entries)));
    // Entries may have been rewritten, so a remembered position no longer means anything.
    hit_.reset();
    QString message =
        QStringLiteral("Replaced %1 in %2.").arg(result.replacements).arg(EntriesText(entries));
    if (!result.tooLong.empty())
        message += QStringLiteral(
                       " %1 left as they were: the name would grow past 22 characters "
                       "(the first is entry %2).")
                       .arg(EntriesText(static_cast<std::uint32_t>(result.tooLong.size())))
                       .arg(result.tooLong.front());
    dialog_->ShowMessage(message);
    window_.ShowMessagePanel(message);
}

// Writes the new contents and pushes them as one undo step.
void TReplaceCommands::Apply(const std::vector<tlk::EntryChange> &changes, tlk::Field field,
                             const QString &step) {
    // The changed entries as runs, for the copy that undo puts back.
    std::vector<TLKRange> ranges;
    // Neighbouring entries are joined only when they come in ascending order: 3, 4, 5, 9 gives the
    // runs 3-5 and 9-9.
    for (const tlk::EntryChange &change : changes) {
        if (!ranges.empty() && ranges.back().Last + 1 == change.entry)
            ranges.back().Last = change.entry;
        else
            ranges.push_back({change.entry, change.entry});
    }
    TTLK &table = window_.Tlk;
    // Read before the first write, so that undo can put the table's change flags back as well as
    // its entries.
    const TLKChangeFlags flags = table.GetChangeFlags();
    TLKSavedEntries before;
    bool changing = false;
    applying_ = true;
    window_.Guarded([&] {
        before = table.CopyEntries(ranges);
        // From here on entries may change, even when a later one fails.
        changing = true;
        for (const tlk::EntryChange &change : changes) {
            if (field == tlk::Field::Text)
                table.SetText(change.entry, change.bytes.data(),
                              static_cast<std::uint32_t>(change.bytes.size()));
            else
                table.SetMisc(change.entry, change.bytes.c_str());
        }
    });
    // If copying the old entries failed, nothing was changed and there is nothing to undo. If a
    // later write failed, the step is still pushed, so that the entries already written can be
    // undone.
    if (changing)
        window_.PushStep(new TChangeEntriesCommand(window_, step, std::move(before), flags));
    // Must come before applying_ is cleared, or the announcement of this very change would count
    // as an edit from elsewhere.
    window_.TableChanged({TTableChange::Changed, ranges});
    applying_ = false;
}
