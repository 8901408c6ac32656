/*
 * Counts down once a second from the given number of seconds before the end-of-download power
 * action. The label shows the action and the seconds left, and the dialog accepts itself when the
 * count reaches zero.
 */
#include "app/ui/power_countdown_dialog.h"

#include "app/end_of_download_sequence.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace vorrabine {
namespace {

constexpr int TickMs = 1000;

} // namespace

PowerCountdownDialog::PowerCountdownDialog(PowerRequest request, int seconds, QWidget* parent)
    : QDialog(parent), m_request(request), m_secondsLeft(seconds)
{
    setObjectName(QStringLiteral("PowerCountdown"));
    setWindowTitle(QStringLiteral("Vorrabine"));
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(buttons);
    showText();
    m_timer.setInterval(TickMs);
    connect(&m_timer, &QTimer::timeout, this, &PowerCountdownDialog::tick);
    m_timer.start();
}

QString PowerCountdownDialog::text() const
{
    return m_text->text();
}

void PowerCountdownDialog::tick()
{
    // With 30 seconds the label goes 30, 29, … 1; the thirtieth tick brings the count to 0 and
    // accepts without ever showing 0. A start of 0 or less accepts on the first tick.
    if (--m_secondsLeft <= 0) {
        // Stopped first, so no further tick arrives after the dialog has closed.
        m_timer.stop();
        accept();
        return;
    }
    showText();
}

void PowerCountdownDialog::showText()
{
    m_text->setText(QStringLiteral("The download has finished. The computer will %1 in %2 seconds.")
                        .arg(QString::fromStdString(PowerActionText(m_request)))
                        .arg(m_secondsLeft));
}

} // namespace vorrabine
