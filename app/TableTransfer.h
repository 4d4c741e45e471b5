#pragma once
// File › Export... and File › Import...: the table out to a text file and a text file
// in as a new table, in JSON lines, CSV or gettext PO, through the core's own
// exporter and importer in the table's code page. An import replaces the table as one
// undo step.
#include <QString>

#include "gui/FileDialog.h"

class TfrmMain;

class TTableTransfer {
public:
    explicit TTableTransfer(TfrmMain &window) : window_(window) {}

    void Export();
    void Import();

    gui::FileDialog ExportDialog{
        gui::FileDialog::Kind::Save,
        QStringLiteral("JSON lines (*.jsonl)|*.jsonl|CSV (*.csv)|*.csv|"
                       "CSV for spreadsheet programs, with a byte order mark (*.csv)|*.csv|"
                       "gettext PO (*.po)|*.po")};
    gui::FileDialog ImportDialog{
        gui::FileDialog::Kind::Open,
        QStringLiteral("Text tables (*.jsonl *.csv *.po)|*.jsonl;*.csv;*.po")};

private:
    TfrmMain &window_;
};
