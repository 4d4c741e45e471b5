/*
 * Writes the window's table to a text file, or reads one into a new table that takes its place.
 * Both ways settle the format from the file name, show a busy panel, run the core's function under
 * Guarded() and report the result with the entry count. An import is built inside the undo step
 * and swapped with the window's table only once it has succeeded, so a failed one leaves the table
 * as it was.
 */
#include "app/TableTransfer.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <string>

#include "app/TableCommands.h"
#include "app/frmMain.h"
#include "gui/MessageBox.h"
#include "tlk/TextFormats.h"

namespace {

struct ExportChoice {
    tlk::TextFormat format;
    bool bom;
    const char *extension;
};
// In the order of the export dialog's filters.
constexpr ExportChoice ExportChoices[] = {{tlk::TextFormat::JsonLines, false, ".jsonl"},
                                          {tlk::TextFormat::Csv, false, ".csv"},
                                          {tlk::TextFormat::Csv, true, ".csv"},
                                          {tlk::TextFormat::Po, false, ".po"}};

void ShowError(const QString &text) {
    gui::ShowMessage(gui::ErrorBox(text));
}

}  // namespace

void TTableTransfer::Export() {
    if (!ExportDialog.Execute()) return;
    const qsizetype chosen = ExportDialog.FilterIndex;
    // An index outside the four filters falls back to the first, JSON lines.
    const ExportChoice &choice = ExportChoices[chosen >= 0 && chosen < 4 ? chosen : 0];
    // A name of a known kind says the format; any other gets the chosen filter's
    // extension added, as a typed name without one gets ".tlk" on save.
    QString path = ExportDialog.FileName;
    tlk::TextFormat format = choice.format;
    if (!tlk::TextFormatOfPath(QFile::encodeName(path).toStdString(), &format)) {
        // Set again so that nothing depends on what the failed lookup left in format. With a CSV
        // filter, the name "dialog" becomes "dialog.csv".
        format = choice.format;
        path += QLatin1String(choice.extension);
    }
    tlk::ExportOptions options;
    // The name can overrule the filter: "dialog.po" under the byte order mark filter is written as
    // PO, without the mark.
    options.bom = choice.bom && format == tlk::TextFormat::Csv;

    window_.SetPanel(0, QStringLiteral("Exporting..."));
    // Painted at once, because the export keeps this thread from handling events until it ends.
    window_.repaint();
    std::string error;
    bool exported = false;
    window_.Guarded([&] {
        exported = tlk::ExportTable(window_.Tlk, platform::CodePage::Active(), format, options,
                                    QFile::encodeName(path).toStdString(), &error);
    });
    window_.SetPanel(0, QStringLiteral("Ready"));
    if (!exported) {
        if (!error.empty()) ShowError(QString::fromStdString(error));
        return;
    }
    window_.ShowMessagePanel(
        QStringLiteral("Exported %1 to %2").arg(EntriesText(window_.Tlk.GetCount()), path));
}

void TTableTransfer::Import() {
    if (!window_.QuerySave()) return;
    if (!ImportDialog.Execute()) return;
    const QString path = ImportDialog.FileName;
    const std::string name = QFile::encodeName(path).toStdString();
    tlk::TextFormat format;
    if (!tlk::TextFormatOfPath(name, &format)) {
        ShowError(
            QStringLiteral("%1\nis not a text table: import reads .jsonl, .csv and .po files.")
                .arg(path));
        return;
    }
    tlk::ImportOptions options;
    if (format == tlk::TextFormat::Po) {
        // A PO carries the translations only; the entries come from the table it was
        // made from.
        if (!window_.Tlk.IsDataLoaded()) {
            ShowError(
                QStringLiteral("A PO file is read onto the table it was made from: "
                               "open that table first."));
            return;
        }
        // The importer reads this table while it fills the step's own, so the two are swapped only
        // afterwards.
        options.base = &window_.Tlk;
    }

    // Until release() below the step is owned here, so a failed import simply drops it.
    auto step = std::make_unique<TReplaceTableCommand>(
        window_, QStringLiteral("Import %1").arg(QFileInfo(path).fileName()),
        window_.Tlk.GetChangeFlags());
    window_.SetPanel(0, QStringLiteral("Importing..."));
    window_.repaint();
    std::string error;
    bool imported = false;
    window_.Guarded([&] {
        imported = tlk::ImportTable(name, format, platform::CodePage::Active(), options,
                                    &step->Other(), &error);
    });
    window_.SetPanel(0, QStringLiteral("Ready"));
    if (!imported) {
        if (!error.empty()) ShowError(QString::fromStdString(error));
        return;
    }
    // The step holds the table that was there before, under the name it had.
    window_.Tlk.Swap(step->Other());
    window_.SwapFileName(step->OtherName());
    // Pushed after the swap, as the step's first redo does nothing; for the same reason ShowStep()
    // is called here by hand.
    window_.PushStep(step.release());
    window_.ShowStep({TTableChange::Replaced, {}});
    window_.ShowMessagePanel(
        QStringLiteral("Imported %1 from %2").arg(EntriesText(window_.Tlk.GetCount()), path));
}
