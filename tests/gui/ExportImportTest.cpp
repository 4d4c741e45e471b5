// File › Export... and File › Import...: the table out as text and back in as a new,
// unnamed, modified table that is one undo step.
#include <QFile>
#include <QLabel>

#include "EditorFixture.h"
#include "app/commands/TableTransfer.h"

namespace {

// Drives the Export1 and Import1 actions of the main window and checks the files written, the
// rows, the title, the panels and the undo state. Each helper queues a path for the file dialog
// before it triggers the action, because the dialog opens during the trigger. The round-trip tests
// open a table, export it, import the result and compare the bytes that Save As or Save then
// writes. The rest cover undo, a translated PO, rejected input and unsaved changes.
class ExportImportTest : public EditorTest {
protected:
    QString StatusMessage() const { return main_->findChild<QLabel *>("PanelMessage")->text(); }
    QString ModifiedPanel() const { return main_->findChild<QLabel *>("PanelModified")->text(); }
    // Sets the dialog's own file type first, as the queued answer names only a path. The returned
    // path is built from the name as passed, so a caller that reads the file must pass the
    // extension too: "a" with filter 0 is written to a.jsonl, but Path("a") comes back.
    std::string Export(qsizetype filter, const std::string &name) {
        main_->Transfer->ExportDialog.FilterIndex = filter;
        files_.QueueFile(QString::fromStdString(Path(name)));
        Trigger("Export1");
        return Path(name);
    }
    void Import(const std::string &path) {
        files_.QueueFile(QString::fromStdString(path));
        Trigger("Import1");
    }
    std::string SaveAsBytesOf(const std::string &name) {
        files_.QueueFile(QString::fromStdString(Path(name)));
        Trigger("SaveAs1");
        return ReadBytes(Path(name));
    }
};

TEST_F(ExportImportTest, EachFormatOfTheDialogIsWrittenAndNamed) {
    Open(WriteTable("t.tlk", NumberedEntries(3)));
    // Here typed is the name given to the dialog, written is the file that must then exist, and
    // begins is the start of its contents. Typing "b" with filter 1 must give b.csv starting with
    // "index,".
    struct Case {
        qsizetype filter;
        const char *typed, *written, *begins;
    } cases[] = {
        {0, "a", "a.jsonl", "{\"index\":0,"},
        {1, "b", "b.csv", "index,"},
        {2, "c", "c.csv", "\xEF\xBB\xBFindex,"},  // for spreadsheet programs
        {3, "d", "d.po", "#"},
        {0, "e.po", "e.po", "#"},  // a name of a known kind says the format itself
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        Export(c.filter, c.typed);
        const std::string text = ReadBytes(Path(c.written));
        EXPECT_EQ(text.substr(0, std::string(c.begins).size()), c.begins);
        // "text 2" belongs to the last of the three entries, so finding it shows that the export
        // ran to the end of the table.
        EXPECT_NE(text.find("text 2"), std::string::npos);
        EXPECT_EQ(StatusMessage(), QStringLiteral("Exported 3 entries to %1")
                                       .arg(QString::fromStdString(Path(c.written))));
    }
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(files_.shown.back().kind, gui::FileDialog::Kind::Save);
    EXPECT_FALSE(main_->Tlk.IsModified());
}

TEST_F(ExportImportTest, TheFileTypeChosenInTheDialogIsWhatIsWritten) {
    Open(WriteTable("t.tlk", NumberedEntries(2)));
    // Unlike in Export(), the filter travels with the queued answer, as if picked while the dialog
    // was open. The name bom.csv fits both filter 1 and filter 2, so only the chosen type can
    // decide whether the byte order mark is written.
    struct Case {
        qsizetype filter;
        const char *typed, *written, *begins;
    } cases[] = {
        {2, "bom.csv", "bom.csv", "\xEF\xBB\xBFindex,"},
        {1, "sheet", "sheet.csv", "index,"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        files_.QueueFile(QString::fromStdString(Path(c.typed)), c.filter);
        Trigger("Export1");
        const std::string text = ReadBytes(Path(c.written));
        EXPECT_EQ(text.substr(0, std::string(c.begins).size()), c.begins);
        // The next export opens on the type chosen last.
        EXPECT_EQ(main_->Transfer->ExportDialog.FilterIndex, c.filter);
    }
    // What the spreadsheet export wrote comes back in, byte order mark and all.
    const std::string before = ReadBytes(Path("t.tlk"));
    files_.QueueFile(QString::fromStdString(Path("bom.csv")));
    Trigger("Import1");
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(SaveAsBytesOf("back.tlk"), before);
}

TEST_F(ExportImportTest, AnImportIsANewUnnamedTableWithTheSavedBytesAndOneUndoStep) {
    // Awkward records: a zero byte inside a text, an empty entry, a Misc with bytes
    // after its zero, negative numbers.
    std::vector<TlkEntry> entries = NumberedEntries(3);
    entries[0].unk1 = -5;
    entries[0].unk2 = -7;
    // The explicit length 3 keeps the bytes after the zero; built from the literal alone, the
    // string would end at "a".
    entries[1].text = std::string("a\0b", 3);
    entries[2] = {"", std::string("m\0x", 3)};
    const std::string path = WriteTable("t.tlk", entries);
    Open(path);
    const std::string saved = SaveAsBytesOf("plain.tlk");
    const std::string jsonl = Export(0, "t.jsonl");
    // Read after the Save As and the export, so it holds the title the table has just before the
    // import, which is the one Undo must bring back.
    const QString title = Title();

    Import(jsonl);
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(Title(), QStringLiteral("%1 - Untitled").arg(QString::fromLatin1(ProgramTitle)));
    EXPECT_EQ(ModifiedPanel(), "Modified");
    EXPECT_EQ(Panel(1), "Total entries: 3");
    EXPECT_EQ(RowAt(0), NumberedRow(0));
    EXPECT_EQ(main_->Undo1->text(), "Undo Import t.jsonl");

    // Undone, the opened table is back under its name; redone, the import again.
    Trigger("Undo1");
    EXPECT_EQ(Title(), title);
    EXPECT_EQ(ModifiedPanel(), "");
    Trigger("Redo1");
    EXPECT_EQ(Title(), QStringLiteral("%1 - Untitled").arg(QString::fromLatin1(ProgramTitle)));

    // Save has no file to overwrite yet: it asks for a name, which the table then keeps.
    const std::string target = Path("imported.tlk");
    files_.QueueFile(QString::fromStdString(target));
    Press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(files_.shown.back().kind, gui::FileDialog::Kind::Save);
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(ReadBytes(target), saved);
    EXPECT_EQ(Title(), QStringLiteral("%1 - %2").arg(QString::fromLatin1(ProgramTitle),
                                                     QString::fromStdString(target)));
    EXPECT_EQ(ModifiedPanel(), "");
    // Counted before the second save, so that an equal count afterwards proves the table kept its
    // name and no file dialog opened.
    const std::size_t dialogs = files_.shown.size();
    boxes_.QueueAnswer(gui::MsgResult::Yes);  // "A you sure to overwrite existed tlk file?"
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(files_.shown.size(), dialogs);
    EXPECT_EQ(ReadBytes(target), saved);
    EXPECT_EQ(ReadBytes(path), ReadBytes(Path("plain.tlk")));  // the opened file untouched
}

TEST_F(ExportImportTest, ImportWithNoTableOpenUndoesToNoTable) {
    Open(WriteTable("t.tlk", NumberedEntries(2)));
    const std::string csv = Export(1, "t.csv");
    Trigger("Close1");
    // The commands must be off before the import, or finding them on afterwards would prove
    // nothing.
    ASSERT_TRUE(TableCommandsEnabled(false));

    Import(csv);
    EXPECT_TRUE(TableCommandsEnabled(true));
    EXPECT_EQ(Rows(), (std::vector<Row>{NumberedRow(0), NumberedRow(1)}));
    Trigger("Undo1");
    EXPECT_TRUE(TableCommandsEnabled(false));
    EXPECT_EQ(main_->ListView1->ItemCount(), 0);
    EXPECT_EQ(Panel(1), "Total entries: 0");
    EXPECT_EQ(Title(), QString::fromLatin1(ProgramTitle));
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(ExportImportTest, ATranslatedPoReplacesTheTextsOfTheTableItWasMadeFrom) {
    Open(WriteTable("t.tlk", NumberedEntries(3)));
    std::string po = ReadBytes(Export(3, "t.po"));
    // An empty msgstr marks an entry as not yet translated. Only entry 1 gets a translation here;
    // entries 0 and 2 keep the empty one and must come back with their original texts.
    const std::string message = "msgid \"text 1\"\nmsgstr \"\"";
    const std::size_t at = po.find(message);
    // Stops the test here if the message is absent, since replace() throws when given npos as its
    // position.
    ASSERT_NE(at, std::string::npos);
    po.replace(at, message.size(), "msgid \"text 1\"\nmsgstr \"Text eins\"");
    WriteBytes(Path("de.po"), po);

    Import(Path("de.po"));
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(Rows(),
              (std::vector<Row>{NumberedRow(0), {"1", "misc 1", "Text eins"}, NumberedRow(2)}));
    Trigger("Undo1");
    EXPECT_EQ(RowAt(1), NumberedRow(1));
}

TEST_F(ExportImportTest, BadInputIsAnErrorBoxAndChangesNothing) {
    WriteBytes(Path("broken.jsonl"), "{\"index\":0,\"text\":\"a\"}\n{\"index\":1,\"text\":\"b}\n");
    WriteBytes(Path("notes.txt"), "hello\n");
    WriteBytes(Path("some.po"), "msgid \"\"\nmsgstr \"\"\n");

    // A PO needs the table it was made from.
    Import(Path("some.po"));
    EXPECT_EQ(LastBox().icon, gui::MsgIcon::Error);
    EXPECT_TRUE(TableCommandsEnabled(false));

    Open(WriteTable("t.tlk", NumberedEntries(2)));
    const QString title = Title();
    struct Case {
        const char *file, *says;
    } cases[] = {{"broken.jsonl", "broken.jsonl:2:"}, {"notes.txt", "is not a text table"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // Emptied for each case, so LastBox() can't return the box of an earlier import.
        boxes_.shown.clear();
        Import(Path(c.file));
        EXPECT_EQ(LastBox().icon, gui::MsgIcon::Error);
        EXPECT_TRUE(LastBox().text.contains(QString::fromLatin1(c.says)))
            << LastBox().text.toStdString();
        EXPECT_EQ(Title(), title);
        EXPECT_EQ(Rows(), (std::vector<Row>{NumberedRow(0), NumberedRow(1)}));
        // A failed import must not leave an undo step behind.
        EXPECT_FALSE(main_->Undo1->isEnabled());
    }
}

TEST_F(ExportImportTest, UnsavedChangesAreAskedAboutBeforeAnImport) {
    Open(WriteTable("t.tlk", NumberedEntries(2)));
    const std::string jsonl = Export(0, "t.jsonl");
    ClickRow(1);
    Press(Qt::Key_Backspace);  // Clear entry
    // Queued before Import(), because the question comes up while the import command runs.
    boxes_.QueueAnswer(gui::MsgResult::No);
    Import(jsonl);
    EXPECT_EQ(LastBox().text, "Do you whant to save changes?");
    // The export was made before the entry was cleared, so the imported row 1 still has its text.
    EXPECT_EQ(RowAt(1), NumberedRow(1));
    // Given up, yet still one undo away.
    Trigger("Undo1");
    // The empty text shows that Undo took back the import alone and returned to the table as
    // edited, with the clearing still in place.
    EXPECT_EQ(RowAt(1).text, "");
}

}  // namespace
