#include "ui/WorkProgress.h"

#include "dialogs/Dialog.h"

namespace {

// Work that ends sooner goes without a progress window.
constexpr int ShowAfterMs = 500;

}  // namespace

WorkProgress::WorkProgress(QWidget* window, const QString& title, const QString& label, int steps)
    : QProgressDialog(label, tr("Abbrechen"), 0, steps, window)
{
    setWindowTitle(ApplicationTitle() + QStringLiteral(" : ") + title);
    setWindowModality(Qt::NonModal);
    setMinimumDuration(ShowAfterMs);
    setAutoReset(false);
    setAutoClose(false);
    connect(this, &QProgressDialog::canceled, this, &WorkProgress::stopRequested);
    // Esc only hides a progress window by itself; here it asks to stop, like the button.
    connect(this, &QDialog::rejected, this, &WorkProgress::stopRequested);
    setValue(0);  // from here it shows after ShowAfterMs, whether or not the work counts meanwhile
}
