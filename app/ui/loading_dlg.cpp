/*
 * Builds a modeless progress dialog whose Cancel does not close it but only raises a flag. The
 * reading code updates the line with setText and polls cancelled() between entries.
 */
#include "app/ui/loading_dlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorrabine {

CLoadingDlg::CLoadingDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("IDD_LOADINGDLG"));
    setWindowTitle(QStringLiteral("Please Wait"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(QStringLiteral("Vorrabine is loading your Internet Favourites..."));
    m_text->setObjectName(QString::number(TextControl));
    // The minimum width is fifty widths of the letter x in the label's own font, so it scales with
    // the font size.
    m_text->setMinimumWidth(m_text->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 50);
    layout->addWidget(m_text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::rejected, this, &CLoadingDlg::reject);
    layout->addWidget(buttons);
}

void CLoadingDlg::setText(const QString& text)
{
    m_text->setText(text);
}

QString CLoadingDlg::text() const
{
    return m_text->text();
}

void CLoadingDlg::reject()
{
    // Cancel only marks the reading as cancelled; the reader closes the dialog.
    m_cancelled = true;
}

} // namespace vorrabine
