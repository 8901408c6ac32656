/*
 * Shows the HTML-or-binary choice as two radio buttons inside a sentence. The choice is recorded
 * as each button is clicked, so takeValues has nothing to read and accepts every time.
 */
#include "app/ui/condition_dialogs/object_type_filter_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace vorrabine {

// Both buttons have body() as their parent. Qt's auto-exclusive radio buttons therefore act as one
// group, and a click unchecks the other button before the handler reads m_htmlButton.
CObjectTypeFilterDialog::CObjectTypeFilterDialog(bool html, QWidget* parent)
    : CConditionDialog(158, QStringLiteral("Object Type Filter Configuration"), parent),
      m_binary(named(new QRadioButton(QStringLiteral("Binary"), body()), "radio", 1010)),
      m_htmlButton(named(new QRadioButton(QStringLiteral("HTML"), body()), "radio", 1054)),
      m_html(html)
{
    (html ? m_htmlButton : m_binary)->setChecked(true);
    // Either button's click takes the value from the state of "HTML".
    for (QRadioButton* button : {m_binary, m_htmlButton})
        connect(button, &QRadioButton::clicked, this, [this] { m_html = m_htmlButton->isChecked(); });
    auto* row = new QHBoxLayout(body());
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Only download"), body()));
    row->addWidget(m_binary);
    row->addWidget(m_htmlButton);
    row->addWidget(new QLabel(QStringLiteral("objects."), body()));
}

} // namespace vorrabine
