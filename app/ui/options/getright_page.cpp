/*
 * Builds the GetRight options page: whether large files go to GetRight, the size threshold, the
 * binary-only flag and the save location. fill and collect move the threshold and the pair of
 * location radio buttons, which map to the single getRightOwnFolder bit. The two flag boxes are
 * left to the base class. updateEnabled makes the other controls follow the UseGetRight box.
 */
#include "app/ui/options/getright_page.h"

#include "app/ui/options/bounded_number_box.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vorrabine {
namespace {

const QString Introduction = QStringLiteral(
    "You have GetRight\u00ae installed on your system. If you want, Vorrabine can submit particularly large vorred "
    "files to be downloaded using GetRight.");
const QString Note = QStringLiteral(
    "NOTE: Non-binary files downloaded using GetRight will not have internal links followed or adjusted for local "
    "browsing.");
const QString SiteLink = QStringLiteral("<a href=\"https://getright.com/\">GetRight</a>");

} // namespace

CGetRightPage::CGetRightPage(QWidget* parent)
    : COptionsPage(QStringLiteral("GetRight"), parent),
      m_threshold(addNumberBox(Threshold, Settings::MinGetRightThreshold, Settings::MaxGetRightThreshold)),
      m_localSite(numbered(new QRadioButton(QStringLiteral("As part of the &locally saved website"), this), LocalSite)),
      m_ownFolder(numbered(new QRadioButton(QStringLiteral("In GetRight's &default download folder"), this), OwnFolder))
{
    auto* layout = new QVBoxLayout(this);
    auto* introduction = new QLabel(Introduction, this);
    introduction->setWordWrap(true);
    layout->addWidget(introduction);

    auto* thresholdRow = new QHBoxLayout;
    thresholdRow->addWidget(
        addFlagBox(UseGetRight, QStringLiteral("Use &GetRight to download files larger than"), Settings::useGetRight));
    thresholdRow->addWidget(m_threshold);
    thresholdRow->addWidget(new QLabel(QStringLiteral("Kb"), this));
    thresholdRow->addStretch();
    layout->addLayout(thresholdRow);
    layout->addWidget(
        addFlagBox(BinaryOnly, QStringLiteral("Use GetRight for &binary files only"), Settings::getRightBinaryOnly));
    layout->addWidget(new QLabel(QStringLiteral("Save these files:"), this));
    layout->addWidget(m_localSite);
    layout->addWidget(m_ownFolder);

    auto* note = new QLabel(Note, this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* link = new QLabel(SiteLink, this);
    link->setTextFormat(Qt::RichText);
    // The link is opened by Qt in the desktop's browser rather than handled by the page.
    link->setOpenExternalLinks(true);
    layout->addWidget(link);
    layout->addStretch();
}

void CGetRightPage::fill(const OptionsValues& values)
{
    m_threshold->setNumber(static_cast<int>(values.getRightThreshold));
    (values.test(Settings::getRightOwnFolder) ? m_ownFolder : m_localSite)->setChecked(true);
    COptionsPage::fill(values);
}

void CGetRightPage::collect(OptionsValues& values) const
{
    COptionsPage::collect(values);
    // An empty threshold box is stored as 0.
    values.getRightThreshold = static_cast<std::uint32_t>(m_threshold->number().value_or(0));
    values.set(Settings::getRightOwnFolder, m_ownFolder->isChecked());
}

void CGetRightPage::updateEnabled()
{
    const bool use = checked(UseGetRight);
    // Only the four dependent controls are switched; the UseGetRight box itself is not touched
    // here.
    for (int number : {Threshold, BinaryOnly, LocalSite, OwnFolder})
        enableControl(number, use);
}

} // namespace vorrabine
