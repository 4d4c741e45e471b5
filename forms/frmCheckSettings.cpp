/*
 * Shows a tlk::CheckOptions as editable controls and turns the controls back into one. The
 * constructor makes a check box for each entry of tlk::AllChecks, builds the other fields and
 * fills them with the default options. SetOptions and Options mirror each other field by field, so
 * a new setting has to be added to both. Between the two calls the controls hold the only copy of
 * the values.
 */
#include "forms/frmCheckSettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The box rounds to its two decimals and clamps to its range, so a ratio of 1.234 put in by
// SetOptions comes back from Options as 1.23.
QDoubleSpinBox *Ratio(QWidget *parent, const char *name) {
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(0.0, 100.0);
    box->setDecimals(2);
    box->setSingleStep(0.05);
    return box;
}

// The counterpart of Words: one word a line, and an empty text for an empty list.
QString Lines(const std::vector<std::string> &words) {
    QStringList lines;
    for (const std::string &word : words) lines << QString::fromStdString(word);
    return lines.join(QLatin1Char('\n'));
}

// Blank lines are dropped and the blanks around each line trimmed, while those inside stay: the
// lines " New York ", "" and "ok" give "New York" and "ok".
std::vector<std::string> Words(const QPlainTextEdit *edit) {
    std::vector<std::string> words;
    for (const QString &line : edit->toPlainText().split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) words.push_back(line.trimmed().toStdString());
    return words;
}

}  // namespace

TfrmCheckSettings::TfrmCheckSettings(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCheckSettings"));
    setWindowTitle(QStringLiteral("Translator checks"));

    auto *checks = new QGroupBox(QStringLiteral("Checks"), this);
    auto *grid = new QGridLayout(checks);
    int k = 0;
    for (const tlk::CheckInfo &info : tlk::AllChecks()) {
        auto *box = new QCheckBox(
            QStringLiteral("%1 (%2)").arg(QLatin1String(info.name), QLatin1String(info.key)),
            checks);
        box->setObjectName(QStringLiteral("Check_%1").arg(QLatin1String(info.key)));
        // Two columns, filled row by row: the fifth check (k = 4) lands in row 2, column 0.
        grid->addWidget(box, k / 2, k % 2);
        // SetOptions and Options walk this map, so a check without its box here would be neither
        // shown nor read.
        Checks[info.id] = box;
        ++k;
    }

    auto *form = new QFormLayout;
    TokenEdit = new QLineEdit(this);
    TokenEdit->setObjectName(QStringLiteral("TokenEdit"));
    form->addRow(QStringLiteral("Token (regular expression):"), TokenEdit);
    MaxRatio = Ratio(this, "MaxRatio");
    form->addRow(QStringLiteral("Longer than the reference by a factor of:"), MaxRatio);
    MinRatio = Ratio(this, "MinRatio");
    form->addRow(QStringLiteral("Shorter than the reference by a factor of:"), MinRatio);
    ShortBelow = new QSpinBox(this);
    ShortBelow->setObjectName(QStringLiteral("ShortBelow"));
    ShortBelow->setRange(0, 100000);
    form->addRow(QStringLiteral("A reference is short under (characters):"), ShortBelow);
    MaxRatioShort = Ratio(this, "MaxRatioShort");
    form->addRow(QStringLiteral("Longer than a short reference by:"), MaxRatioShort);
    MinRatioShort = Ratio(this, "MinRatioShort");
    form->addRow(QStringLiteral("Shorter than a short reference by:"), MinRatioShort);
    MaxBytes = new QSpinBox(this);
    MaxBytes->setObjectName(QStringLiteral("MaxBytes"));
    MaxBytes->setRange(0, 1 << 30);
    // Shown in place of the number at the box's minimum, so 0 reads as "no limit".
    MaxBytes->setSpecialValueText(QStringLiteral("no limit"));
    form->addRow(QStringLiteral("Longest text (bytes):"), MaxBytes);
    DoubledExceptions = new QPlainTextEdit(this);
    DoubledExceptions->setObjectName(QStringLiteral("DoubledExceptions"));
    form->addRow(QStringLiteral("Words that may stand twice (one a line):"), DoubledExceptions);
    AllowedUntranslated = new QPlainTextEdit(this);
    AllowedUntranslated->setObjectName(QStringLiteral("AllowedUntranslated"));
    form->addRow(QStringLiteral("Words that may stay untranslated (one a line):"),
                 AllowedUntranslated);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Cancel only closes the dialog with a rejected result: the controls keep what was typed until
    // SetOptions is called again.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *column = new QVBoxLayout(this);
    column->addWidget(checks);
    column->addLayout(form);
    column->addWidget(buttons);
    // Comes last, because SetOptions writes to every control made above.
    SetOptions(tlk::CheckOptions{});
}

void TfrmCheckSettings::SetOptions(const tlk::CheckOptions &options) {
    for (const auto &[id, box] : Checks) box->setChecked(options.enabled.test(tlk::Bit(id)));
    TokenEdit->setText(QString::fromStdString(options.tokenPattern));
    MaxRatio->setValue(options.maxRatio);
    MinRatio->setValue(options.minRatio);
    MaxRatioShort->setValue(options.maxRatioShort);
    MinRatioShort->setValue(options.minRatioShort);
    ShortBelow->setValue(static_cast<int>(options.shortBelow));
    MaxBytes->setValue(static_cast<int>(options.maxBytes));
    DoubledExceptions->setPlainText(Lines(options.doubledExceptions));
    AllowedUntranslated->setPlainText(Lines(options.allowedUntranslated));
}

tlk::CheckOptions TfrmCheckSettings::Options() const {
    tlk::CheckOptions options;
    // The loop below only sets bits, so a check that is on by default would stay on with its box
    // unticked if the set were not emptied first.
    options.enabled.reset();
    for (const auto &[id, box] : Checks)
        if (box->isChecked()) options.enabled.set(tlk::Bit(id));
    options.tokenPattern = TokenEdit->text().toStdString();
    options.maxRatio = MaxRatio->value();
    options.minRatio = MinRatio->value();
    options.maxRatioShort = MaxRatioShort->value();
    options.minRatioShort = MinRatioShort->value();
    // Both boxes have a range that starts at 0, so neither cast meets a negative number.
    options.shortBelow = static_cast<std::uint32_t>(ShortBelow->value());
    options.maxBytes = static_cast<std::uint32_t>(MaxBytes->value());
    options.doubledExceptions = Words(DoubledExceptions);
    options.allowedUntranslated = Words(AllowedUntranslated);
    return options;
}
