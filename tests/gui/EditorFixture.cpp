#include "EditorFixture.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QSettings>
#include <QWindow>

#include "app/services/Settings.h"
#include "app/window/Application.h"
#include "app/window/Recovery.h"

void PrintTo(const Row &row, std::ostream *os) {
    *os << "{" << row.index.toStdString() << ", \"" << row.misc.toStdString() << "\", \""
        << row.text.toStdString() << "\"}";
}

void TypeText(QWidget *target, const QString &text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            QTest::keyClick(target, static_cast<char>(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

bool Redrawn(const QSignalSpy &dataChanged, int row) {
    for (const QList<QVariant> &signal : dataChanged) {
        const auto topLeft = signal.at(0).value<QModelIndex>();
        const auto bottomRight = signal.at(1).value<QModelIndex>();
        if (topLeft.row() <= row && row <= bottomRight.row()) return true;
    }
    return false;
}

void EndUnexpectedModal(QWidget *modal) {
    const QPointer<QWidget> guard(modal);
    modal->close();
    if (guard == nullptr || !guard->isVisible()) return;
    if (auto *dialog = qobject_cast<QDialog *>(guard.data()))
        dialog->done(QDialog::Rejected);
    else
        guard->hide();
}

namespace {

// Closes the modal windows a test left open. One still there after a few tries (it
// refuses, or Qt counts it as modal still, as it does a dialog whose loop was ended from
// outside) fails the test and is put away, so that the tests after it go on.
void CloseLeftModals() {
    constexpr int Tries = 5;
    for (int tries = 0; QWidget *modal = QApplication::activeModalWidget(); ++tries) {
        if (tries == Tries) {
            ADD_FAILURE() << "a modal " << modal->metaObject()->className() << " \""
                          << modal->objectName().toStdString() << "\" does not close";
            modal->hide();
            // Deleting is the only way out of Qt's list of modal windows for one it kept
            // there; the forms are deleted at once below, which cancels this.
            modal->deleteLater();
            return;
        }
        modal->close();
        QApplication::processEvents();
    }
}

}  // namespace

void EditorTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    // QCoreApplication::exit() called while no QApplication::exec() runs (a stray timer
    // of an earlier test) makes every event loop after it return at once: each modal
    // dialog would then be left open without its loop.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&loop] { loop.exit(1); });
    EXPECT_EQ(loop.exec(), 1) << "event loops end at once: QCoreApplication::exit() was "
                                 "called outside the program's loop";
    settings::Open()->clear();  // every test starts as a first run
    QDir(TRecovery::Folder()).removeRecursively();
    Start();
}

void EditorTest::Restart() {
    DestroyForms();
    Start();
}

void EditorTest::Start() {
    CreateForms();
    main_ = frmMain;
    // Every test also checks the list model's rules, whatever the command it drives.
    new QAbstractItemModelTester(main_->ListView1->Model(),
                                 QAbstractItemModelTester::FailureReportingMode::Fatal, main_);
    main_->show();
    main_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main_));
}

void EditorTest::TearDown() {
    CloseLeftModals();
    EXPECT_EQ(boxes_.PendingAnswers(), 0u) << "a queued message box answer was not used";
    EXPECT_EQ(files_.PendingAnswers(), 0u) << "a queued file dialog answer was not used";
    DestroyForms();
    settings::Open()->clear();
}

std::string EditorTest::Path(const std::string &name) const {
    return dir_.filePath(QString::fromStdString(name)).toStdString();
}

std::string EditorTest::WriteTable(const std::string &name, const std::vector<TlkEntry> &entries) {
    const std::string path = Path(name);
    WriteBytes(path, BuildTlk(entries));
    return path;
}

void EditorTest::Open(const std::string &path) {
    files_.QueueFile(QString::fromStdString(path));
    Press(Qt::Key_O, Qt::ControlModifier);
}

QString EditorTest::Title() const {
    return main_->windowHandle() != nullptr ? main_->windowHandle()->title() : main_->windowTitle();
}

void EditorTest::Trigger(const char *objectName) {
    QApplication::processEvents();
    auto *action = main_->findChild<QAction *>(QString::fromLatin1(objectName));
    ASSERT_NE(action, nullptr) << "no action " << objectName;
    ASSERT_TRUE(action->isEnabled()) << objectName << " is disabled";
    action->trigger();
    QApplication::processEvents();
}

void EditorTest::Press(int key, Qt::KeyboardModifiers modifiers) {
    // Whatever a user's pause would let through first (window activation among it).
    QApplication::processEvents();
    QWidget *target = QApplication::focusWidget();
    if (target == nullptr) target = main_;
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

void EditorTest::ClickRow(int row, Qt::KeyboardModifiers modifiers) {
    QApplication::processEvents();
    TListView *list = main_->ListView1;
    const QModelIndex index = list->Model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                      list->visualRect(index).center());
}

Row EditorTest::RowAt(int row) const {
    const TEntryListModel *model = main_->ListView1->Model();
    return {model->index(row, 0).data().toString(), model->index(row, 1).data().toString(),
            model->index(row, 2).data().toString()};
}

std::vector<Row> EditorTest::Rows() const {
    std::vector<Row> rows;
    for (int i = 0; i < main_->ListView1->ItemCount(); ++i) rows.push_back(RowAt(i));
    return rows;
}

std::vector<int> EditorTest::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex &index : main_->ListView1->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int EditorTest::FocusedRow() const {
    return main_->ListView1->FocusedIndex();
}

int EditorTest::TopRow() const {
    return main_->ListView1->TopIndex();
}

bool EditorTest::TableCommandsEnabled(bool enabled) const {
    bool all = main_->ListView1->isEnabled() == enabled;
    for (QAction *command : {main_->Save1, main_->SaveAs1, main_->Find1, main_->FindNext1,
                             main_->Goto1, main_->Close1, main_->ClearEntry1, main_->EditEntry1,
                             main_->AddEntry1, main_->InsertEntry1, main_->DeleteEntry1})
        all = all && command->isEnabled() == enabled;
    return all;
}

gui::Message EditorTest::LastBox() const {
    if (boxes_.shown.empty()) {
        ADD_FAILURE() << "no message box was shown";
        return gui::Message();
    }
    return boxes_.shown.back();
}

std::vector<std::string> ModelRows(const QAbstractItemModel *model, int columns) {
    std::vector<std::string> rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        std::string row;
        for (int c = 0; c < columns; ++c)
            row += (c > 0 ? " " : "") + model->index(r, c).data().toString().toStdString();
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<TlkEntry> NumberedEntries(int count) {
    std::vector<TlkEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back({"text " + std::to_string(i), "misc " + std::to_string(i), i});
    return entries;
}

Row NumberedRow(int i) {
    return {QString::number(i), QStringLiteral("misc %1").arg(i), QStringLiteral("text %1").arg(i)};
}
