/*
 * Builds the Threads options page and moves its values between the controls and OptionsValues.
 * fill loads stored values into the boxes, collect writes them back, and updateEnabled greys out
 * fields that the state of another control makes meaningless. The base page makes the bounded
 * number boxes and the check boxes, each check box tied to a Settings member through addFlagBox.
 * The time unit list sets the limits of the total time box, so fill sets the unit before it sets
 * the total time.
 */
#include "app/ui/options/threads_page.h"

#include "app/ui/options/bounded_number_box.h"
#include "app/ui/options/options_choosers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorrabine {
namespace {

QString text(std::string_view view)
{
    // Passes the view's length explicitly, so the text need not end in a null character; its bytes
    // are read as Latin-1.
    return QString::fromLatin1(view.data(), static_cast<qsizetype>(view.size()));
}

} // namespace

// Members are initialised in declaration order, each box with its control number and limits; the
// worker pause gets 0 because it has no number, and is named further down instead.
CThreadsPage::CThreadsPage(OptionsChoosers& choosers, QWidget* parent)
    : COptionsPage(QStringLiteral("Threads"), parent),
      m_choosers(choosers),
      m_threads(addNumberBox(Threads, Settings::MinThreads, Settings::MaxThreads)),
      m_delay(addNumberBox(ObjectDelay, 0, Settings::MaxObjectDelay)),
      m_workerPause(addNumberBox(0, 0, static_cast<int>(Settings::MaxWorkerPause))),
      m_totalTime(addNumberBox(TotalTime, Settings::MinMaxTotalTime, Settings::MaxMaxTotalTime)),
      m_unit(numbered(new QComboBox(this), TimeUnitList)),
      m_soundFile(numbered(new QLineEdit(this), SoundFile)),
      m_powerAction(numbered(new QComboBox(this), PowerActionList))
{
    m_workerPause->setObjectName(WorkerPauseName);
    // Index 0 is seconds and 1 is minutes; fill, collect and unitChanged all rely on this order.
    m_unit->addItems({text(SecondsUnitText), text(MinutesUnitText)});
    connect(m_unit, &QComboBox::currentIndexChanged, this, &CThreadsPage::unitChanged);
    // fill picks the entry by its text, so these captions have to match the stored power action
    // names apart from case.
    m_powerAction->addItems({text(SuspendText), text(HibernateText), text(ShutDownText)});
    auto* soundChooser = numbered(new QPushButton(QStringLiteral("&..."), this), SoundChooser);
    connect(soundChooser, &QPushButton::clicked, this, &CThreadsPage::chooseSoundFile);

    auto* layout = new QVBoxLayout(this);
    auto* numbers = new QGridLayout;
    // Puts a caption in column 0, the field in column 1 and, when one is given, a unit label in
    // column 2; the buddy makes the caption's & key move focus to the field.
    auto addRow = [this, numbers](int row, const QString& label, QWidget* field, const QString& unit) {
        auto* caption = new QLabel(label, this);
        caption->setBuddy(field);
        numbers->addWidget(caption, row, 0);
        numbers->addWidget(field, row, 1);
        if (!unit.isEmpty())
            numbers->addWidget(new QLabel(unit, this), row, 2);
    };
    addRow(0, QStringLiteral("Maximum number of &Threads:"), m_threads, {});
    addRow(1, QStringLiteral("Inter-object &delay (single thread only):"), m_delay, QStringLiteral("seconds"));
    addRow(2, QStringLiteral("Worker &pause after each link:"), m_workerPause, QStringLiteral("milliseconds"));
    // Row 3 has the time limit check box where a caption would go, so the check box's own text
    // labels the total time box and the unit list.
    numbers->addWidget(addFlagBox(TimeLimit, QStringLiteral("Maximum Total Download T&ime:"), Settings::timeLimit), 3,
                       0);
    numbers->addWidget(m_totalTime, 3, 1);
    numbers->addWidget(m_unit, 3, 2);
    // The empty fourth column takes the spare width, which keeps the fields at their natural size
    // on the left.
    numbers->setColumnStretch(3, 1);
    layout->addLayout(numbers);

    auto* finished = new QGroupBox(QStringLiteral("When download finishes"), this);
    auto* finishedLayout = new QGridLayout(finished);
    finishedLayout->addWidget(
        addFlagBox(RestoreWindow, QStringLiteral("Restore window (if minimized)"), Settings::restoreWhenDone), 0, 0, 1,
        3);
    finishedLayout->addWidget(addFlagBox(PlaySound, QStringLiteral("Play sound file:"), Settings::playSoundWhenDone), 2,
                              0);
    finishedLayout->addWidget(m_soundFile, 2, 1);
    finishedLayout->addWidget(soundChooser, 2, 2);
    finishedLayout->addWidget(
        addFlagBox(PowerActionBox, QStringLiteral("&Shut Down Computer:"), Settings::powerActionWhenDone), 3, 0);
    finishedLayout->addWidget(m_powerAction, 3, 1, Qt::AlignLeft);
    finishedLayout->setColumnStretch(1, 1);
    layout->addWidget(finished);
    layout->addWidget(addFlagBox(FinishCurrent,
                                 QStringLiteral("Allow current files to finish if user manually aborts download"),
                                 Settings::finishCurrentOnStop));
    layout->addStretch();
}

void CThreadsPage::fill(const OptionsValues& values)
{
    m_threads->setNumber(static_cast<int>(values.maxThreads));
    m_delay->setNumber(static_cast<int>(values.objectDelay));
    m_workerPause->setNumber(static_cast<int>(values.workerPause));
    m_unit->setCurrentIndex(values.timeUnit == TimeUnit::Minutes ? 1 : 0);
    // Called directly because setCurrentIndex signals only when the index changes; this gives the
    // total time box the limits of the stored unit before the number is set.
    unitChanged();
    m_totalTime->setNumber(static_cast<int>(values.totalTime));
    m_soundFile->setText(QString::fromStdString(values.soundFile));
    // "Shut down" selects "Shut Down": the list matches without regard to case.
    const int power = m_powerAction->findText(QString::fromStdString(values.powerAction), Qt::MatchFixedString);
    // When no entry matches, findText gives -1 and the list shows no selection.
    m_powerAction->setCurrentIndex(power);
    COptionsPage::fill(values);
}

void CThreadsPage::collect(OptionsValues& values) const
{
    COptionsPage::collect(values);
    // A box without a number stores 0.
    values.maxThreads = static_cast<std::uint32_t>(m_threads->number().value_or(0));
    values.objectDelay = static_cast<std::uint32_t>(m_delay->number().value_or(0));
    values.workerPause = static_cast<std::uint32_t>(m_workerPause->number().value_or(0));
    values.totalTime = static_cast<std::uint32_t>(m_totalTime->number().value_or(0));
    values.timeUnit = m_unit->currentIndex() == 1 ? TimeUnit::Minutes : TimeUnit::Seconds;
    values.soundFile = m_soundFile->text().toStdString();
    values.powerAction = m_powerAction->currentText().toStdString();
}

void CThreadsPage::updateEnabled()
{
    // The delay applies only to a single thread; 4 threads, or an empty box, disable it.
    enableControl(ObjectDelay, m_threads->number() == 1);
    enableControl(TotalTime, checked(TimeLimit));
    enableControl(TimeUnitList, checked(TimeLimit));
    enableControl(SoundFile, checked(PlaySound));
    enableControl(SoundChooser, checked(PlaySound));
    enableControl(PowerActionList, checked(PowerActionBox));
}

// The number stays as typed; only its limits follow the unit.
void CThreadsPage::unitChanged()
{
    // Index 1 is minutes, capped at MaxTotalTimeMinutes; seconds use the Settings range.
    if (m_unit->currentIndex() == 1)
        m_totalTime->setLimits(Settings::MinMaxTotalTime, static_cast<int>(MaxTotalTimeMinutes));
    else
        m_totalTime->setLimits(Settings::MinMaxTotalTime, Settings::MaxMaxTotalTime);
}

void CThreadsPage::chooseSoundFile()
{
    // The chooser starts from the current text; an empty result leaves the field as it was.
    if (const std::optional<QString> file = m_choosers.chooseSoundFile(this, m_soundFile->text()))
        m_soundFile->setText(*file);
}

} // namespace vorrabine
