#pragma once

#include <QBoxLayout>
#include <QRadioButton>

namespace vorrabine {

// A radio button of a wizard page, named for the tests that drive the page.
inline QRadioButton* addWizardRadio(QBoxLayout& layout, const char* name, const QString& text)
{
    auto* radio = new QRadioButton(text);
    radio->setObjectName(QLatin1String(name));
    layout.addWidget(radio);
    return radio;
}

} // namespace vorrabine
