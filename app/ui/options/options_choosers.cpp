#include "app/ui/options/options_choosers.h"

#include "app/ui/options/password_dlg.h"
#include "app/ui/options/user_agent_presets.h"
#include "app/ui/options/user_agent_presets_dlg.h"

#include <QFileDialog>

namespace vorrabine {
namespace {

const QString SoundFilter = QStringLiteral("Sound Files (*.wav)");
const QString CookieFilter = QStringLiteral("Cookie Files (*.txt);;All Files (*)");
const QString SoundSuffix = QStringLiteral("wav");

} // namespace

std::optional<QString> DialogChoosers::chooseFolder(QWidget* parent, const QString& title, const QString& start)
{
    const QString folder = QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
    return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
}

std::optional<QString> DialogChoosers::chooseSoundFile(QWidget* parent, const QString& start)
{
    QFileDialog dialog(parent, QString(), start, SoundFilter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix(SoundSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> DialogChoosers::chooseCookieFile(QWidget* parent, const QString& start)
{
    QFileDialog dialog(parent, QString(), start, CookieFilter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<std::string> DialogChoosers::enterPassword(QWidget* parent)
{
    CPasswordDlg dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.password();
}

std::optional<QString> DialogChoosers::chooseUserAgent(QWidget* parent)
{
    CUserAgentPresetsDlg dialog(UserAgentPresets(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.agent();
}

} // namespace vorrabine
