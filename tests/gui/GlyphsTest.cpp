// Every printable character of the table's page is drawn in the list: each is put in an
// entry of its own, the list painted, and its text cell must hold ink. A font or font
// engine that has no glyph for a character leaves the cell blank. Run on the platform in
// use: the Windows package runs it with the desktop's own platform too.
#include <QFontInfo>
#include <QImage>
#include <QScrollBar>

#include "EditorFixture.h"
#include "app/views/EntryList.h"

namespace {

// Pixels of a cell that differ clearly from its background (its right end).
int InkIn(const QImage &image, const QRect &cell) {
    const QRect inside = cell.adjusted(2, 1, -2, -1).intersected(image.rect());
    if (inside.isEmpty()) return 0;
    const QColor background = image.pixelColor(inside.right(), inside.center().y());
    int ink = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x < inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int distance = std::abs(c.red() - background.red()) +
                                 std::abs(c.green() - background.green()) +
                                 std::abs(c.blue() - background.blue());
            if (distance > 96) ++ink;
        }
    return ink;
}

TEST_F(EditorTest, EveryPrintableCharacterOfThePageIsDrawnInTheList) {
    // windows-1252, the page a table opens in: its printable bytes, without the spaces
    // and the soft hyphen, which rightly draw nothing.
    std::vector<TlkEntry> entries;
    for (int byte = 0x21; byte <= 0xFF; ++byte) {
        if (byte == 0x7F || byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 ||
            byte == 0x9D || byte == 0xA0 || byte == 0xAD)
            continue;
        entries.emplace_back(std::string(3, static_cast<char>(byte)));
    }
    Open(WriteTable("glyphs.tlk", entries));
    TListView *list = main_->ListView1;
    ASSERT_EQ(list->ItemCount(), static_cast<int>(entries.size()));
    std::string blank;
    for (int row = 0; row < list->ItemCount(); ++row) {
        const QModelIndex cell = list->Model()->index(row, TEntryListModel::TextColumn);
        list->scrollTo(cell);
        const QImage image = list->viewport()->grab().toImage();
        if (InkIn(image, list->visualRect(cell)) == 0)
            blank += entries[static_cast<std::size_t>(row)].text.substr(0, 1);
    }
    // The characters drawn blank, as the page's bytes (empty when all are drawn).
    EXPECT_EQ(blank, "") << "font: " << QFontInfo(list->font()).family().toStdString() << " "
                         << QFontInfo(list->font()).pixelSize() << " px";
}

}  // namespace
