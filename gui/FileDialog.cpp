#include "gui/FileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>

#include "gui/Modal.h"

namespace gui {

QStringList ToNameFilters(const QString &filter) {
    const QStringList parts = filter.split('|');
    if (parts.size() < 2) return {filter};
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return filters;
}

QString ToNameFilter(const QString &filter) {
    return ToNameFilters(filter).join(QStringLiteral(";;"));
}

qsizetype FilterIndexOf(const QString &filter, const QString &selected) {
    // With the details hidden the dialog names the choice by its description alone.
    const QStringList full = ToNameFilters(filter);
    const QStringList parts = filter.split('|');
    for (qsizetype i = 0; i < full.size(); ++i) {
        if (selected == full[i]) return i;
        if (2 * i < parts.size() && selected == parts[2 * i]) return i;
    }
    return -1;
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
        const qsizetype filter = activeSeam->filters_.front();
        activeSeam->answers_.pop_front();
        activeSeam->filters_.pop_front();
        if (!answer) return false;
        FileName = *answer;
        if (filter >= 0) FilterIndex = filter;
        NoteFolderOf(FileName);
        return true;
    }

    QFileDialog dialog;
    dialog.setAcceptMode(kind_ == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // A typed name of a file that does not exist is accepted; the load reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = ToNameFilters(Filter);
    dialog.setNameFilters(filters);
    // The filter shows its description only, as written; replacing a file is not asked
    // unless the dialog says otherwise.
    QFileDialog::Options options = QFileDialog::HideNameFilterDetails;
    if (kind_ == Kind::Save && !AskOverwrite) options |= QFileDialog::DontConfirmOverwrite;
    dialog.setOptions(options);
    // After the options: changing them fills the list of filters anew.
    if (FilterIndex > 0 && FilterIndex < filters.size())
        dialog.selectNameFilter(filters[FilterIndex]);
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
    FilterIndex = std::max<qsizetype>(0, FilterIndexOf(Filter, dialog.selectedNameFilter()));
    NoteFolderOf(FileName);
    return true;
}

}  // namespace gui
