#include "gui/FileDialog.h"

#include <QFileDialog>
#include <QFileInfo>

#include "gui/Modal.h"

namespace gui {

QString ToNameFilter(const QString &filter) {
    const qsizetype bar = filter.indexOf('|');
    if (bar < 0) return filter;
    QString patterns = filter.mid(bar + 1);
    patterns.replace(';', ' ');
    return QStringLiteral("%1 (%2)").arg(filter.left(bar), patterns);
}

void FileDialog::NoteFolderOf(const QString &path) {
    if (!path.isEmpty()) LastFolder = QFileInfo(path).absolutePath();
}

bool FileDialog::Execute() {
    if (FileDialogSeam *activeSeam = FileDialogSeam::Active()) {
        activeSeam->shown.push_back(
            {kind_, Filter, FileName, FileName.isEmpty() ? LastFolder : QString()});
        if (activeSeam->answers_.empty()) return false;
        const std::optional<QString> answer = activeSeam->answers_.front();
        activeSeam->answers_.pop_front();
        if (!answer) return false;
        FileName = *answer;
        NoteFolderOf(FileName);
        return true;
    }

    QFileDialog dialog;
    dialog.setAcceptMode(kind_ == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // A typed name of a file that does not exist is accepted; the load reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(ToNameFilter(Filter));
    // The filter shows its description only, as written; replacing a file is not asked.
    QFileDialog::Options options = QFileDialog::HideNameFilterDetails;
    if (kind_ == Kind::Save) options |= QFileDialog::DontConfirmOverwrite;
    dialog.setOptions(options);
    if (!FileName.isEmpty()) {
        const QFileInfo last(FileName);
        dialog.setDirectory(last.absolutePath());
        dialog.selectFile(last.fileName());
    } else if (!LastFolder.isEmpty()) {
        dialog.setDirectory(LastFolder);
    }
    if (ShowModal(dialog) != QDialog::Accepted) return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return false;
    FileName = files.first();
    NoteFolderOf(FileName);
    return true;
}

}  // namespace gui
