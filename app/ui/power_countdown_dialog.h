#pragma once

#include "platform/power.h"

#include <QDialog>
#include <QTimer>

class QLabel;

namespace vorrabine {

// The last chance before the power action at a download's end: a countdown and
// "Cancel". Accepted when the countdown runs out, rejected by Cancel (or Esc).
class PowerCountdownDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int DefaultSeconds = 30;

    explicit PowerCountdownDialog(PowerRequest request, int seconds = DefaultSeconds, QWidget* parent = nullptr);

    QString text() const;
    int secondsLeft() const { return m_secondsLeft; }

private:
    void tick();
    void showText();

    PowerRequest m_request;
    int m_secondsLeft;
    QLabel* m_text = nullptr;
    QTimer m_timer;
};

} // namespace vorrabine
