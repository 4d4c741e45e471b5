#pragma once
// The open and save file dialogs as objects: a filter in "description|pattern" form
// (or several such pairs, "description|pattern|description|pattern"),
// the chosen name in FileName (offered again next time), and Execute() to show the
// dialog. A test answers them through FileDialogSeam.
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

#include "gui/Seam.h"

namespace gui {

class FileDialog {
public:
    enum class Kind { Open, Save };

    FileDialog(Kind kind, const QString &filter) : kind_(kind), Filter(filter) {}

    // Shows the dialog; true when the user chose a file, which is then in FileName.
    bool Execute();

    Kind kind() const { return kind_; }

private:
    Kind kind_;

public:
    QString Filter;
    QString FileName;
    // Which of the filter's pairs is chosen: offered when the dialog opens, the user's
    // choice once it closed.
    qsizetype FilterIndex = 0;
    // A save dialog asks before a chosen file is replaced.
    bool AskOverwrite = false;

    // The folder of the file last chosen in any of the dialogs (or opened another
    // way), kept between runs: where a dialog without a name of its own opens.
    static inline QString LastFolder;
    // Records path's folder as the last one.
    static void NoteFolderOf(const QString &path);
};

// "Vardelm TLK files (*.tlk)|*.tlk" as the dialog's name filter; several pairs give
// several filters, separated by ";;".
QString ToNameFilter(const QString &filter);
QStringList ToNameFilters(const QString &filter);
// Which pair of filter the dialog's selected name filter is (shown whole, or by its
// description alone), or -1.
qsizetype FilterIndexOf(const QString &filter, const QString &selected);

// While one exists, no dialog appears: each Execute is recorded and answered from
// the queue (a name, or a cancel), or cancelled when the queue is empty.
class FileDialogSeam : public Seam<FileDialogSeam> {
public:
    // A name chosen, with the filter of that index chosen too unless it is -1.
    void QueueFile(const QString &path, qsizetype filter = -1) {
        answers_.push_back(path);
        filters_.push_back(filter);
    }
    void QueueCancel() {
        answers_.push_back(std::nullopt);
        filters_.push_back(-1);
    }
    std::size_t PendingAnswers() const { return answers_.size(); }

    struct Shown {
        FileDialog::Kind kind;
        QString filter;
        QString offeredName;
        QString offeredFolder;  // where the dialog opened, when it offered no name
    };
    std::vector<Shown> shown;

private:
    friend class FileDialog;
    std::deque<std::optional<QString>> answers_;
    std::deque<qsizetype> filters_;
};

}  // namespace gui
