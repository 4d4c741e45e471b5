#pragma once
// The editor as a user meets it: the five forms created as at start-up, the main
// window shown, message boxes and file dialogs answered through their seams, and
// modal dialogs handled as they appear.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "app/window/frmMain.h"
#include "gui/AppLoop.h"
#include "gui/FileDialog.h"
#include "gui/MessageBox.h"
#include "support/TlkBytes.h"

// Ends a modal window from inside its loop: closed as a user would, and a dialog that
// refuses (a question must be answered) ended as rejected, so its loop returns.
void EndUnexpectedModal(QWidget *modal);

// Runs action on the next modal dialog of type T as soon as it is shown, inside its
// modal loop. Fails the test when no such dialog has appeared by the end of the
// scope; a wrong dialog still open after the time limit is closed so that the
// suite does not hang.
template <class T>
class WhenModal {
public:
    explicit WhenModal(std::function<void(T *)> action, int timeoutMs = 5000)
        : action_(std::move(action)), timeoutMs_(timeoutMs) {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(5);
    }
    ~WhenModal() {
        timer_.stop();
        if (!done_) ADD_FAILURE() << "expected a modal " << T::staticMetaObject.className();
    }
    WhenModal(const WhenModal &) = delete;
    WhenModal &operator=(const WhenModal &) = delete;

    bool done() const { return done_; }

private:
    void Poll() {
        if (done_) return;
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
            dialog != nullptr && dialog->isVisible()) {
            done_ = true;
            timer_.stop();
            action_(dialog);
            return;
        }
        if (clock_.elapsed() > timeoutMs_) {
            timer_.stop();
            if (QWidget *other = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "unexpected modal " << other->metaObject()->className();
                EndUnexpectedModal(other);
            }
        }
    }

    std::function<void(T *)> action_;
    int timeoutMs_;
    bool done_ = false;
    QTimer timer_;
    QElapsedTimer clock_;
};

// Typing text key by key, characters without a key of their own included.
void TypeText(QWidget *target, const QString &text);

// Whether the spy saw a change of the list's rows that covers row.
bool Redrawn(const QSignalSpy &dataChanged, int row);

// One row as the list shows it.
struct Row {
    QString index, misc, text;
    bool operator==(const Row &o) const {
        return index == o.index && misc == o.misc && text == o.text;
    }
};
void PrintTo(const Row &row, std::ostream *os);

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A file in the test's own folder.
    std::string Path(const std::string &name) const;
    std::string WriteTable(const std::string &name, const std::vector<TlkEntry> &entries);
    // File, Open by its shortcut, the open dialog answered with path.
    void Open(const std::string &path);

    // The program ended and started again: the forms destroyed (storing what is
    // remembered between runs) and created anew, the main window shown.
    void Restart();
    // The forms created as at start-up and the main window shown.
    void Start();

    // The main window's action of that object name, checked to be enabled (Qt
    // ignores triggering a disabled one), triggered, and its events let run.
    void Trigger(const char *objectName);
    // A key as the user presses it: to the widget that has the keyboard focus.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A click on a row of the list.
    void ClickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    Row RowAt(int row) const;
    std::vector<Row> Rows() const;
    std::vector<int> SelectedRows() const;
    int FocusedRow() const;
    int TopRow() const;
    bool TableCommandsEnabled(bool enabled) const;
    // The title as the window shows it (Qt's markers resolved).
    QString Title() const;
    QString Panel(int panel) const { return frmMain->PanelText(panel); }

    // The last message box shown, or a test failure when none was.
    gui::Message LastBox() const;

    QTemporaryDir dir_;
    gui::MessageBoxSeam boxes_;
    gui::FileDialogSeam files_;
    gui::EndMessageLoopSeam loop_;
    TfrmMain *main_ = nullptr;
};

// Entry i of a fixture table: "text i" / "misc i".
// A model's rows as the text of its first `columns` columns joined by spaces.
std::vector<std::string> ModelRows(const QAbstractItemModel *model, int columns);
std::vector<TlkEntry> NumberedEntries(int count);
Row NumberedRow(int i);
