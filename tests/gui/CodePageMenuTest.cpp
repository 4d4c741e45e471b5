// The table's code page: chosen in the menu, remembered per file, suggested from the
// bytes; the bytes themselves never change.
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

}  // namespace
