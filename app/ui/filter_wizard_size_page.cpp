/*
 * Builds the wizard page for the HTML and binary size limits. Each limit is a check box paired
 * with a list of four sizes. Both are set up from the shared answers when the page is built, and
 * written back to them in validatePage. The answers keep the list position, not the size text.
 */
#include "app/ui/filter_wizard_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>

namespace vorrabine {
namespace {

// The list positions of FilterWizardAnswers::SizeChoiceCount.
const QStringList SizeChoices = {QStringLiteral("5K"), QStringLiteral("50K"), QStringLiteral("100K"),
                                 QStringLiteral("500K")};

// A limit's box and its list, the list usable only while the box is checked.
void addLimit(QGridLayout& layout, int row, QCheckBox* box, QComboBox* sizes, bool on, int choice)
{
    sizes->addItems(SizeChoices);
    // A stored position outside the four entries, such as -1 or 4, falls back to the first entry,
    // 5K.
    sizes->setCurrentIndex(choice >= 0 && choice < SizeChoices.size() ? choice : 0);
    box->setChecked(on);
    sizes->setEnabled(on);
    // Toggling the box enables or disables its list directly, so the list's usability follows the
    // check without any page code.
    QObject::connect(box, &QCheckBox::toggled, sizes, &QWidget::setEnabled);
    layout.addWidget(box, row, 0);
    layout.addWidget(sizes, row, 1);
}

} // namespace

CFilterWizardPage8::CFilterWizardPage8(FilterWizardAnswers& answers)
    : m_answers(answers),
      m_htmlLimit(new QCheckBox(QStringLiteral("Maximum HTML file size"), this)),
      m_htmlSize(new QComboBox(this)),
      m_binaryLimit(new QCheckBox(QStringLiteral("Maximum Binary file size"), this)),
      m_binarySize(new QComboBox(this))
{
    setTitle(QStringLiteral("HTML/Binary Limits"));
    m_htmlLimit->setObjectName(QStringLiteral("htmlLimit"));
    m_htmlSize->setObjectName(QStringLiteral("htmlSize"));
    m_binaryLimit->setObjectName(QStringLiteral("binaryLimit"));
    m_binarySize->setObjectName(QStringLiteral("binarySize"));
    auto* layout = new QGridLayout(this);
    addLimit(*layout, 0, m_htmlLimit, m_htmlSize, answers.htmlLimitOn, answers.htmlLimitChoice);
    addLimit(*layout, 1, m_binaryLimit, m_binarySize, answers.binaryLimitOn, answers.binaryLimitChoice);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(2, 1);
}

bool CFilterWizardPage8::validatePage()
{
    // The list positions are stored even when a limit is unchecked, so re-checking it later starts
    // from the last chosen size.
    m_answers.htmlLimitOn = m_htmlLimit->isChecked();
    m_answers.htmlLimitChoice = m_htmlSize->currentIndex();
    m_answers.binaryLimitOn = m_binaryLimit->isChecked();
    m_answers.binaryLimitChoice = m_binarySize->currentIndex();
    return true;
}

} // namespace vorrabine
