/*
 * Provides the About box and the conditions-of-use dialog, and a warning box for an old browser.
 * Each dialog is a modal dialog built on the stack and run with exec. The first-run notices show
 * the two dialogs in that order with no parent window. All texts loaded by id come from the string
 * table through ViewText.
 */
#include "app/ui/first_run_dialogs.h"

#include "output/version_check.h"
#include "resources/string_table.h"
#include "views/view_text.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

namespace vorrabine {
namespace {

constexpr int LicenceTextId = 31028;
constexpr int ConditionsTextId = 31140;
constexpr int OldBrowserTextId = 31070;

QString text(int id)
{
    return ViewText(LoadString(id));
}

// Two ints take at most eleven characters each, so the prefix and both numbers stay well under 64
// bytes; snprintf truncates rather than overrunning in any case.
QString versionText()
{
    char buffer[64];
    // The version text is fixed: a point, whatever the user's locale says.
    std::snprintf(buffer, sizeof buffer, "Vorrabine v%d.%d", VORRABINE_VERSION_MAJOR, VORRABINE_VERSION_MINOR);
    return QString::fromLatin1(buffer);
}

QLabel* link(const QString& caption, const QString& target)
{
    // Both the target and the caption are HTML-escaped, so quotes or angle brackets in either
    // cannot break the anchor markup.
    auto* label =
        new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), caption.toHtmlEscaped()));
    label->setOpenExternalLinks(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    return label;
}

} // namespace

void ShowAboutBox(QWidget* parent)
{
    // The dialog lives on the stack. Widgets created with new become its children through the
    // layouts set on it, so they are deleted with it when the function returns.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("AboutBox"));
    dialog.setWindowTitle(QStringLiteral("About Vorrabine"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    head->addWidget(icon);
    auto* title = new QLabel(versionText());
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title->setFont(big);
    head->addWidget(title, 1);
    layout->addLayout(head);
    layout->addWidget(link(QStringLiteral("Vorrabine Home Page"), QString::fromLatin1(HomePageAddress)));
    layout->addWidget(
        link(QStringLiteral("Send Feedback"), QStringLiteral("mailto:vorrabine-support@tallmoor.example")));
    auto* licence = new QPlainTextEdit(text(LicenceTextId));
    licence->setReadOnly(true);
    licence->setMinimumSize(420, 160);
    layout->addWidget(licence);
    auto* credits = new QHBoxLayout;
    credits->addWidget(new QLabel(QStringLiteral("Developed using the ")));
    credits->addWidget(link(QStringLiteral("Qt toolkit"), QStringLiteral("https://www.qt.io/")));
    credits->addStretch(1);
    layout->addLayout(credits);
    auto* buttons = new QDialogButtonBox;
    QPushButton* go = buttons->addButton(QStringLiteral("&Continue"), QDialogButtonBox::AcceptRole);
    go->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.exec();
}

void ShowConditionsOfUse(QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ConditionsOfUse"));
    dialog.setWindowTitle(QStringLiteral("Vorrabine - Conditions of Use"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* note = new QPlainTextEdit(text(ConditionsTextId));
    note->setReadOnly(true);
    note->setMinimumSize(460, 200);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("I understand this warning, and will use Vorrabine responsibly"),
                       QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    // exec returns on the button (accept) or on close or Escape (reject); the result is not
    // inspected, so either way the caller goes on.
    dialog.exec();
}

void FirstRunDialogs::warnOldBrowser()
{
    QMessageBox::warning(nullptr, QStringLiteral("Vorrabine"), text(OldBrowserTextId), QMessageBox::Ok);
}

void FirstRunDialogs::show()
{
    // Each call blocks in exec, so the About box is closed before the conditions appear.
    ShowAboutBox(nullptr);
    ShowConditionsOfUse(nullptr);
}

} // namespace vorrabine
