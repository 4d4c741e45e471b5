// The table's code page: chosen in the menu, remembered per file, suggested from the
// bytes; the bytes themselves never change.
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "EditorFixture.h"
#include "forms/frmEdit.h"

namespace {

class CodePageTest : public EditorTest {
protected:
    QString PagePanel() const { return main_->findChild<QLabel *>("PanelCodePage")->text(); }
    // File › Compare with... on a reference: the page its question offers first, and
    // then the page answered (none: the question is cancelled).
    QString OfferedFor(const std::string &reference, const QString &answer = QString()) {
        files_.QueueFile(QString::fromStdString(reference));
        QString offered;
        WhenModal<QInputDialog> ask([&](QInputDialog *d) {
            offered = d->textValue();
            if (answer.isEmpty()) {
                d->reject();
                return;
            }
            d->setTextValue(answer);
            d->accept();
        });
        Trigger("CompareWith1");
        return offered;
    }
    std::string SaveAsBytesOf(const std::string &name) {
        files_.QueueFile(QString::fromStdString(Path(name)));
        Trigger("SaveAs1");
        return ReadBytes(Path(name));
    }
};

// "Привет, мир" and "Дракон" in windows-1251.
const std::string Privet = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0";
const std::string Drakon = "\xC4\xF0\xE0\xEA\xEE\xED";

TEST_F(CodePageTest, ARussianTableReadsAndEditsAsRussianAndKeepsItsBytes) {
    const std::string path = WriteTable("ru.tlk", {{Privet, Drakon}, {"plain", "m"}});
    const std::string bytes = ReadBytes(path);
    Open(path);
    EXPECT_EQ(PagePanel(), "windows-1252 (looks like windows-1251)");
    EXPECT_EQ(RowAt(0).text, QString::fromUtf8("Ïðèâåò, ìèð"));

    Trigger("windows-1251");
    EXPECT_EQ(PagePanel(), "windows-1251");
    EXPECT_EQ(RowAt(0), (Row{"0", QString::fromUtf8("Дракон"), QString::fromUtf8("Привет, мир")}));
    EXPECT_FALSE(main_->Tlk.IsModified());  // only the reading changed
    EXPECT_EQ(SaveAsBytesOf("same.tlk"), bytes);

    // Typed in Russian, stored in the page's bytes; searched with its case folding.
    ClickRow(1);
    WhenModal<TfrmEdit> edit([](TfrmEdit *d) {
        d->Memo1->selectAll();
        TypeText(d->Memo1, QString::fromUtf8("мир"));
        d->Button1->click();
    });
    Press(Qt::Key_Return);
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(std::string(main_->Tlk.GetText(1)), "\xEC\xE8\xF0");
    EXPECT_EQ(main_->Tlk.FindText("\xCC\xC8\xD0", 0), 0u);  // "МИР" ignoring case

    // Remembered for this file; a file opened the first time takes the default.
    boxes_.QueueAnswer(gui::MsgResult::No);
    Trigger("Close1");
    boxes_.shown.clear();
    const std::string other = WriteTable("en.tlk", {{"hello", "m"}});
    Open(other);
    EXPECT_EQ(PagePanel(), "windows-1252");
    Open(path);
    EXPECT_EQ(PagePanel(), "windows-1251");
    Trigger("DefaultCodePage");
    Open(other);
    EXPECT_EQ(PagePanel(), "windows-1251");
}

// A reference is offered in the page remembered for its file, else in the one its
// bytes suggest; Latin letters are offered in a Latin page even beside a Cyrillic table.
TEST_F(CodePageTest, AReferenceIsOfferedInItsOwnPage) {
    const std::string russian = WriteTable("ru.tlk", {{Privet, Drakon}, {"plain", "m"}});
    const std::string english =
        WriteTable("en.tlk", {{"Hello, world", "m"}, {"Caf\xE9 of the dragon", "n"}});
    Open(russian);
    Trigger("windows-1251");
    EXPECT_EQ(OfferedFor(english), "windows-1252");  // the default page of new files
    // A Russian translator's default page is no Latin one either.
    Trigger("DefaultCodePage");
    EXPECT_EQ(OfferedFor(english), "windows-1252");

    // Taken, the page reads the reference right and is remembered for its file.
    EXPECT_EQ(OfferedFor(english, "windows-1252"), "windows-1252");
    EXPECT_EQ(main_->ListView1->Model()->index(1, 3).data().toString(),
              QString::fromUtf8("Café of the dragon"));
    Trigger("CloseReference1");
    OfferedFor(english, "windows-1257");
    EXPECT_EQ(OfferedFor(english), "windows-1257");

    // Russian bytes suggest their page beside a Latin table; Latin ones take the table's
    // own Latin page.
    Open(WriteTable("pl.tlk", {{"Smok", "m"}}));
    Trigger("windows-1250");
    EXPECT_EQ(OfferedFor(WriteTable("ru2.tlk", {{Privet, Drakon}})), "windows-1251");
    EXPECT_EQ(OfferedFor(WriteTable("en2.tlk", {{"The dragon", "m"}})), "windows-1250");
}

}  // namespace
