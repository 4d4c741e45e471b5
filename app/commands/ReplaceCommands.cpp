/*
 * Searches and replaces in the open table from a dialog that stays up between commands. Each
 * command checks that a table is open, builds a matcher from the dialog's text and then works on
 * the table's bytes; a step that fails has already put its message in the dialog, so the caller
 * just returns. What links one command to the next is hit_, the match found last: FindNext goes on
 * behind it and Replace changes it, both only while its entry has the focus. Show has to run
 * first, since the commands use dialog_ without testing it.
 */
#include "app/commands/ReplaceCommands.h"

#include <QEvent>
#include <QLineEdit>

#include "app/commands/EntryCommands.h"
#include "app/document/TableDocument.h"
#include "app/views/EntryList.h"
#include "app/views/StatusPanels.h"
#include "forms/frmReplace.h"
#include "gui/CodePageText.h"
#include "gui/ErrorText.h"

using tlk::EntryHit;
using tlk::SearchError;

TReplaceCommands::TReplaceCommands(TTableDocument &document, TListView &list,
                                   TEntryCommands &entries, TStatusPanels &status, QWidget *window)
    : QObject(window),
      document_(document),
      list_(list),
      entries_(entries),
      status_(status),
      window_(window) {
    // The table changed: the hit found last may no longer be where it was.
    connect(&document, &TTableDocument::changed, this, [this] {
        // Replace sets applying_ around its own edit, since it works out itself where the search
        // goes on; any other change drops the hit.
        if (!applying_) hit_.reset();
    });
}

// FindNext and Replace compare the list's focus with hit_, so the found entry has to be selected
// here for the next press to go on from it.
void TReplaceCommands::ShowEntry(std::uint32_t entry) {
    entries_.SelectEntry(static_cast<int>(entry), &list_);
}

void TReplaceCommands::Show() {
    // The dialog is made at the first call and kept, so its signals are connected once and a press
    // never runs a command twice.
    if (dialog_ == nullptr) {
        dialog_ = new TfrmReplace(window_);
        // Closed, it hands the keys back to the list, so that Ctrl+Z undoes the table's
        // last step and not what was typed where the focus was before.
        connect(dialog_, &QDialog::finished, this, [this] {
            window_->activateWindow();
            list_.setFocus();
        });
        connect(dialog_, &TfrmReplace::FindNextClicked, this, [this] { FindNext(); });
        connect(dialog_, &TfrmReplace::ReplaceClicked, this, [this] { Replace(); });
        connect(dialog_, &TfrmReplace::ReplaceAllClicked, this, [this] { ReplaceAll(); });
        // A match found with other search settings must not be replaced under the new ones, so the
        // next Replace has to find one first.
        connect(dialog_, &TfrmReplace::SearchChanged, this, [this] { hit_.reset(); });
    }
    dialog_->ShowMessage(QString());
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

bool TReplaceCommands::TableOpen() {
    // The dialog stays open while the table is closed or another is opened.
    if (document_.IsOpen()) return true;
    dialog_->ShowMessage(QStringLiteral("No table is open."));
    return false;
}

// Built anew for each command, so it follows the dialog and the table's current page. The find
// text is turned into that page's bytes because the table's texts are searched as bytes.
std::optional<tlk::TextMatcher> TReplaceCommands::Matcher() {
    QByteArray pattern;
    char32_t unmapped = 0;
    if (!document_.FromText(dialog_->FindText(), &pattern, &unmapped)) {
        dialog_->ShowMessage(QStringLiteral("The find text holds %1, which the table's code "
                                            "page has no character for.")
                                 .arg(gui::DescribeCharacter(unmapped)));
        return std::nullopt;
    }
    tlk::TextMatcher matcher(std::string_view(pattern.constData(), pattern.size()),
                             dialog_->Options(), document_.Page());
    if (!matcher.IsValid()) {
        ShowSearchError(matcher.Error());
        return std::nullopt;
    }
    return matcher;
}

// Returns false with the message already shown when a character has no byte in the table's page;
// then nothing may be replaced.
bool TReplaceCommands::Replacement(QByteArray *out) {
    char32_t unmapped = 0;
    if (document_.FromText(dialog_->ReplaceText(), out, &unmapped)) return true;
    dialog_->ShowMessage(QStringLiteral("The replace text holds %1, which the table's code "
                                        "page has no character for.")
                             .arg(gui::DescribeCharacter(unmapped)));
    return false;
}

// The message counts characters from 1 and the dialog gets the position from 0: an offset of 4
// reads "at character 5" and is passed on as 4. The last argument tells the find text (false) from
// the replace text (true).
void TReplaceCommands::ShowSearchError(const SearchError &error) {
    const QString text = document_.ToText(error.text.c_str());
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
    const std::int64_t focused = static_cast<std::int64_t>(list_.FocusedEntry());
    if (hit_ && focused == hit_->entry) {
        FindAndShow(*matcher, 0, 0, hit_);
        return;
    }
    // No entry in focus gives a negative number, which must not be cast to an unsigned entry; the
    // search then starts at entry 0.
    FindAndShow(*matcher, focused < 0 ? 0 : static_cast<std::uint32_t>(focused), 0, std::nullopt);
}

// With after set, the search goes on behind that hit, and entry and from are not used. If nothing
// is found up to the end, it starts once more at the first entry. A table with a single match in
// entry 7 therefore finds entry 7 again on each press and says that it began from the top.
void TReplaceCommands::FindAndShow(const tlk::TextMatcher &matcher, std::uint32_t entry,
                                   std::size_t from, const std::optional<EntryHit> &after) {
    const tlk::Field field = dialog_->SearchField();
    std::optional<EntryHit> found;
    SearchError error;
    bool wrapped = false;
    const bool searched = gui::Guarded([&] {
        found = after ? tlk::FindAfter(document_.Table(), matcher, field, *after, &error)
                      : tlk::FindFrom(document_.Table(), matcher, field, entry, from, &error);
        // A search that began at the very start has seen the whole table already, so a second pass
        // would find nothing new.
        const bool fromTheTop = !after && entry == 0 && from == 0;
        if (!found && !error && !fromTheTop) {
            found = tlk::FindFrom(document_.Table(), matcher, field, 0, 0, &error);
            wrapped = found.has_value();
        }
    });
    if (!searched) return;
    // FindNext passes hit_ itself as after, by reference, so it may be overwritten only now that
    // the searches are over.
    hit_ = found;
    if (error) {
        ShowSearchError(error);
        return;
    }
    if (!found) {
        dialog_->ShowMessage(QStringLiteral("Not found."));
        return;
    }
    ShowEntry(found->entry);
    dialog_->ShowMessage(
        wrapped ? QStringLiteral("Found in entry %1, from the first entry on.").arg(found->entry)
                : QStringLiteral("Found in entry %1.").arg(found->entry));
}

void TReplaceCommands::Replace() {
    if (!TableOpen()) return;
    const std::optional<tlk::TextMatcher> matcher = Matcher();
    if (!matcher) return;
    // Only the hit the user is looking at: otherwise find one first.
    if (!hit_ || static_cast<std::int64_t>(list_.FocusedEntry()) != hit_->entry) {
        // The first press only shows a match; the next one, with the focus still there, replaces
        // it.
        FindNext();
        return;
    }
    QByteArray replacement;
    if (!Replacement(&replacement)) return;
    const tlk::Field field = dialog_->SearchField();
    const EntryHit hit = *hit_;
    std::string bytes;
    SearchError error;
    std::size_t oldSize = 0;
    bool replaced = false;
    if (!gui::Guarded([&] {
            // The size has to be read before the table is changed, as the length of the inserted
            // text is worked out from it below.
            oldSize = field == tlk::Field::Text ? document_.Table().GetTextSize(hit.entry)
                                                : document_.Table().MiscView(hit.entry).size();
            replaced = tlk::ReplaceOne(
                document_.Table(), *matcher, field, hit,
                std::string_view(replacement.constData(), replacement.size()), &bytes, &error);
        }))
        return;
    if (!replaced) {
        // A hit that could not be replaced is dropped, so the next press searches again instead of
        // trying it once more.
        hit_.reset();
        ShowSearchError(error);
        return;
    }
    applying_ = true;
    // bytes is the whole field after the replacement, not just the inserted piece.
    document_.ChangeEntries({{hit.entry, bytes}}, field,
                            QStringLiteral("Replace in entry %1").arg(hit.entry));
    applying_ = false;
    // Go on after what was put in: it is not searched again.
    const std::size_t inserted = bytes.size() + hit.hit.length - oldSize;
    // The inserted length comes from the sizes, as an expanded replacement can differ in length
    // from what was typed. With a field of 20 bytes, a match of 5 at position 8 and 3 bytes put
    // in, the new size is 18 and 18 + 5 - 20 = 3, so the search goes on at 8 + 3 = 11.
    const EntryHit done{hit.entry, {hit.hit.position, inserted}};
    FindAndShow(*matcher, 0, 0, done);
    // Takes the place of the message that FindAndShow has just put in the dialog.
    if (hit_)
        dialog_->ShowMessage(QStringLiteral("Replaced 1; next in entry %1.").arg(hit_->entry));
    else
        dialog_->ShowMessage(QStringLiteral("Replaced 1; no more found."));
}

// Works on the whole table, whatever entry has the focus. The changes are gathered first and
// applied in one call, so an error or an exception while gathering leaves the table as it was.
void TReplaceCommands::ReplaceAll() {
    if (!TableOpen()) return;
    const std::optional<tlk::TextMatcher> matcher = Matcher();
    if (!matcher) return;
    QByteArray replacement;
    if (!Replacement(&replacement)) return;
    const tlk::Field field = dialog_->SearchField();
    tlk::ReplaceAllResult result;
    if (!gui::Guarded([&] {
            result = tlk::ReplaceAll(document_.Table(), *matcher, field,
                                     std::string_view(replacement.constData(), replacement.size()));
        }))
        return;
    if (result.error) {
        ShowSearchError(result.error);
        return;
    }
    // Counted before the changes are moved away below, because the message needs the number
    // afterwards.
    const auto entries = static_cast<std::uint32_t>(result.changes.size());
    // Without a match no change is made to the table, but the message still reports 0 replaced.
    if (!result.changes.empty())
        document_.ChangeEntries(std::move(result.changes), field,
                                QStringLiteral("Replace All (%1)").arg(EntriesText(entries)));
    hit_.reset();
    QString message =
        QStringLiteral("Replaced %1 in %2.").arg(result.replacements).arg(EntriesText(entries));
    // Entries whose name would get too long are reported here, while the changes to the others
    // have been made.
    if (!result.tooLong.empty())
        message += QStringLiteral(
                       " %1 left as they were: the name would grow past 22 characters "
                       "(the first is entry %2).")
                       .arg(EntriesText(static_cast<std::uint32_t>(result.tooLong.size())))
                       .arg(result.tooLong.front());
    dialog_->ShowMessage(message);
    status_.ShowMessage(message);
}
