/*
 * Moves table contents between the document and text files. Both directions run a dialog, settle
 * the format from the file's name, and call the core's exporter or importer under gui::Guarded
 * with the document's code page, while the status bar shows the progress. Import fills a separate
 * table first and gives it to the document only after the read has succeeded, so a failed import
 * leaves the current table in place.
 */
#include "app/commands/TableTransfer.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <iterator>
#include <memory>
#include <string>

#include "app/commands/FileCommands.h"
#include "app/document/TableDocument.h"
#include "app/views/StatusPanels.h"
#include "formats/TextFormats.h"
#include "gui/ErrorText.h"
#include "gui/MessageBox.h"

namespace {

// The two CSV rows share a format and an extension and differ in bom, so the flag has to come from
// the row and cannot be derived from the format.
struct ExportChoice {
    const char *filter;
    tlk::TextFormat format;
    bool bom;
    const char *extension;
};
// The export dialog's filters, in their order.
constexpr ExportChoice ExportChoices[] = {
    {"JSON lines (*.jsonl)|*.jsonl", tlk::TextFormat::JsonLines, false, ".jsonl"},
    {"CSV (*.csv)|*.csv", tlk::TextFormat::Csv, false, ".csv"},
    {"CSV for spreadsheet programs, with a byte order mark (*.csv)|*.csv", tlk::TextFormat::Csv,
     true, ".csv"},
    {"gettext PO (*.po)|*.po", tlk::TextFormat::Po, false, ".po"}};

// The bar that separates a filter's name from its pattern also separates the filters, and the
// rows' order becomes the numbering by which Export looks up the chosen row.
QString ExportFilter() {
    QStringList filters;
    for (const ExportChoice &choice : ExportChoices) filters << QLatin1String(choice.filter);
    return filters.join(QLatin1Char('|'));
}

void ShowError(const QString &text) {
    gui::ShowMessage(gui::ErrorBox(text));
}

}  // namespace

TTableTransfer::TTableTransfer(TTableDocument &document, TStatusPanels &status,
                               TFileCommands &files, QWidget *window)
    : ExportDialog(gui::FileDialog::Kind::Save, ExportFilter()),
      document_(document),
      status_(status),
      files_(files),
      window_(window) {}

void TTableTransfer::Export() {
    if (!ExportDialog.Execute()) return;
    const qsizetype chosen = ExportDialog.FilterIndex;
    // An index outside the rows, such as -1, falls back to the first one, JSON lines.
    const ExportChoice &choice =
        ExportChoices[chosen >= 0 && chosen < std::ssize(ExportChoices) ? chosen : 0];
    // A name of a known kind says the format; any other gets the chosen filter's
    // extension added, as a typed name without one gets ".tlk" on save.
    QString path = ExportDialog.FileName;
    tlk::TextFormat format = choice.format;
    // With the PO filter chosen, "a.csv" is written as CSV, while "a.xyz" becomes "a.xyz.po". The
    // format is set again so that it does not depend on what the failed lookup left in it.
    if (!tlk::TextFormatOfPath(QFile::encodeName(path).toStdString(), &format)) {
        format = choice.format;
        path += QLatin1String(choice.extension);
    }
    tlk::ExportOptions options;
    options.bom = choice.bom && format == tlk::TextFormat::Csv;

    status_.SetText(0, QStringLiteral("Exporting..."));
    // repaint() draws at once; an update left to the event loop would get no turn until the export
    // has returned.
    window_->repaint();
    std::string error;
    bool exported = false;
    gui::Guarded([&] {
        exported = tlk::ExportTable(document_.Table(), document_.Page(), format, options,
                                    QFile::encodeName(path).toStdString(), &error);
    });
    status_.SetText(0, QStringLiteral("Ready"));
    if (!exported) {
        if (!error.empty()) ShowError(QString::fromStdString(error));
        return;
    }
    status_.ShowMessage(
        QStringLiteral("Exported %1 to %2").arg(EntriesText(document_.Count()), path));
}

void TTableTransfer::Import() {
    if (!files_.QuerySave()) return;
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
        if (!document_.IsOpen()) {
            ShowError(
                QStringLiteral("A PO file is read onto the table it was made from: "
                               "open that table first."));
            return;
        }
        // This points at the document's own table, so that table must stay in place until
        // ImportTable returns; Replace comes only afterwards.
        options.base = &document_.Table();
    }

    auto imported = std::make_unique<TTLK>();
    status_.SetText(0, QStringLiteral("Importing..."));
    window_->repaint();
    std::string error;
    bool done = false;
    gui::Guarded([&] {
        done = tlk::ImportTable(name, format, document_.Page(), options, imported.get(), &error);
    });
    status_.SetText(0, QStringLiteral("Ready"));
    if (!done) {
        if (!error.empty()) ShowError(QString::fromStdString(error));
        return;
    }
    document_.Replace(std::move(imported),
                      QStringLiteral("Import %1").arg(QFileInfo(path).fileName()));
    status_.ShowMessage(
        QStringLiteral("Imported %1 from %2").arg(EntriesText(document_.Count()), path));
}
