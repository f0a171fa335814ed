/*
 * Builds a form with two fields, opens it and hands the outcome to a callback. The button that
 * accepts follows the fields on every edit, so an accepted form has passed the check and its
 * trimmed texts go straight into the answer.
 */
#include "app/OverrideDialog.h"

#include "platform/MessageBoxes.h"
#include "records/RecordsSettings.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

void AskOverride(QWidget* parent, const QString& refusal,
                 std::function<void(std::optional<TOverride>)> answer) {
    auto* box = new QDialog(parent);
    QDialog& dialog = *box;
    dialog.setWindowTitle(QStringLiteral("Override the Retest Policy"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* why = new QLabel(refusal, &dialog);
    // Left to itself, a label would read a text that looks like markup as rich text.
    why->setTextFormat(Qt::PlainText);
    why->setWordWrap(true);
    layout->addWidget(why);
    auto* note =
        new QLabel(QStringLiteral("A supervisor may let this run be saved as a test of the unit. The "
                                  "name and the reason are kept with the run."),
                   &dialog);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* form = new QFormLayout();
    auto* by = new QLineEdit(&dialog);
    by->setObjectName(QStringLiteral("OverrideBy"));
    auto* reason = new QLineEdit(&dialog);
    reason->setObjectName(QStringLiteral("OverrideReason"));
    by->setMaxLength(80);
    reason->setMaxLength(300);
    form->addRow(QStringLiteral("Supervisor:"), by);
    form->addRow(QStringLiteral("Reason:"), reason);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("Override"));
    const auto check = [by, reason, ok] {
        // Blanks alone count as nothing: three spaces trim to an empty text and keep the button
        // off.
        const bool given = !by->text().trimmed().isEmpty() && !reason->text().trimmed().isEmpty();
        ok->setEnabled(given && ControlCharacterIn(by->text()).isEmpty() &&
                       ControlCharacterIn(reason->text()).isEmpty());
    };
    QObject::connect(by, &QLineEdit::textChanged, &dialog, check);
    QObject::connect(reason, &QLineEdit::textChanged, &dialog, check);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Both fields start empty and have sent no change yet, so without this first call the button
    // would start enabled.
    check();
    dialog.resize(420, dialog.sizeHint().height());
    // The fields are read only when the dialog has finished. They are its children, so it must
    // still exist when this callback runs.
    OpenDialog(box, [by, reason, answer = std::move(answer)](int result) {
        if (result != QDialog::Accepted) return answer(std::nullopt);
        answer(TOverride{by->text().trimmed(), reason->text().trimmed()});
    });
}
