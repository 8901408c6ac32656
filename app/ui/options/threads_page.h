#pragma once

#include "app/ui/options/options_page.h"

class QComboBox;
class QLineEdit;

namespace vorrabine {

class OptionsChoosers;

// "Threads": workers, delays, the time limit and what happens when a download finishes.
// Hanging up a modem is not offered: this platform has no modem connection, and its bit
// stays as stored.
class CThreadsPage : public COptionsPage {
    Q_OBJECT
public:
    static constexpr int Threads = 1078;
    static constexpr int ObjectDelay = 1020;
    static constexpr int TimeLimit = 1073;
    static constexpr int TotalTime = 1075;
    static constexpr int TimeUnitList = 1074;
    static constexpr int RestoreWindow = 1095;
    static constexpr int PlaySound = 1089;
    static constexpr int SoundFile = 1123;
    static constexpr int SoundChooser = 1088;
    static constexpr int PowerActionBox = 1091;
    static constexpr int PowerActionList = 1134;
    static constexpr int FinishCurrent = 1043;
    // The worker pause has no number of its own.
    static inline const QString WorkerPauseName = QStringLiteral("WorkerPause");

    explicit CThreadsPage(OptionsChoosers& choosers, QWidget* parent = nullptr);

    void fill(const OptionsValues& values) override;
    void collect(OptionsValues& values) const override;
    void updateEnabled() override;

private:
    void unitChanged();
    void chooseSoundFile();

    OptionsChoosers& m_choosers;
    BoundedNumberBox* m_threads;
    BoundedNumberBox* m_delay;
    BoundedNumberBox* m_workerPause;
    BoundedNumberBox* m_totalTime;
    QComboBox* m_unit;
    QLineEdit* m_soundFile;
    QComboBox* m_powerAction;
};

} // namespace vorrabine
