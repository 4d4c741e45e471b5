#pragma once
// File › Export... and File › Import...: the table out to a text file and a text file
// in as a new table, in JSON lines, CSV or gettext PO, through the core's own
// exporter and importer in the table's code page. An import replaces the table as one
// undo step.
#include <QString>

#include "gui/FileDialog.h"

class QWidget;
class TFileCommands;
class TStatusPanels;
class TTableDocument;

class TTableTransfer {
public:
    TTableTransfer(TTableDocument &document, TStatusPanels &status, TFileCommands &files,
                   QWidget *window);

    void Export();
    void Import();

    gui::FileDialog ExportDialog;
    gui::FileDialog ImportDialog{
        gui::FileDialog::Kind::Open,
        QStringLiteral("Text tables (*.jsonl *.csv *.po)|*.jsonl;*.csv;*.po")};

private:
    TTableDocument &document_;
    TStatusPanels &status_;
    TFileCommands &files_;
    QWidget *window_;
};
