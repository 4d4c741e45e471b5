#pragma once
// The translator checks' settings: which checks run, the token pattern, the length
// limits and the word lists.
#include <QDialog>
#include <map>

#include "translation/TranslationChecks.h"

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

class TfrmCheckSettings : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCheckSettings(QWidget *parent = nullptr);

    void SetOptions(const tlk::CheckOptions &options);
    tlk::CheckOptions Options() const;

    std::map<tlk::CheckId, QCheckBox *> Checks;
    QLineEdit *TokenEdit = nullptr;
    QDoubleSpinBox *MaxRatio = nullptr;
    QDoubleSpinBox *MaxRatioShort = nullptr;
    QDoubleSpinBox *MinRatio = nullptr;
    QDoubleSpinBox *MinRatioShort = nullptr;
    QSpinBox *ShortBelow = nullptr;
    QSpinBox *MaxBytes = nullptr;
    QPlainTextEdit *DoubledExceptions = nullptr;
    QPlainTextEdit *AllowedUntranslated = nullptr;
};
