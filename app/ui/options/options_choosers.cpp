/*
 * Implements OptionsChoosers with Qt dialogs. The three file choosers share chooseExistingFile. It
 * opens a QFileDialog at FileDialogStart of the field's text, allows only an existing file, and
 * remembers the chosen file's folder. chooseFolder remembers its result through
 * RememberChosenFolder. The password and user-agent choosers run their own modal dialogs and
 * return a result only on Accept.
 */
#include "app/ui/options/options_choosers.h"

#include "app/ui/options/password_dlg.h"
#include "app/ui/options/user_agent_presets.h"
#include "app/ui/options/user_agent_presets_dlg.h"
#include "views/file_dialog_folder.h"

#include <QFileDialog>

namespace vorrabine {
namespace {

const QString SoundFilter = QStringLiteral("Sound Files (*.wav)");
const QString CookieFilter = QStringLiteral("Cookie Files (*.txt);;All Files (*)");
const QString CertificateFilter = QStringLiteral("Certificate Files (*.pem *.crt);;All Files (*)");
const QString SoundSuffix = QStringLiteral("wav");

std::optional<QString> chooseExistingFile(QWidget* parent, const QString& start, const QString& filter,
                                          const QString& suffix = {})
{
    QFileDialog dialog(parent, QString(), FileDialogStart(start), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only the sound chooser passes a suffix, which the dialog adds to a typed name that has none.
    if (!suffix.isEmpty())
        dialog.setDefaultSuffix(suffix);
    // A Cancel, or an accept with nothing selected, returns nothing; only the first selected file
    // counts.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString file = dialog.selectedFiles().constFirst();
    RememberFileDialogFolder(file);
    return file;
}

} // namespace

std::optional<QString> DialogChoosers::chooseFolder(QWidget* parent, const QString& title, const QString& start)
{
    const QString folder =
        QFileDialog::getExistingDirectory(parent, title, FileDialogStart(start), QFileDialog::ShowDirsOnly);
    // getExistingDirectory returns an empty string on Cancel, which becomes nothing here.
    if (folder.isEmpty())
        return std::nullopt;
    RememberChosenFolder(folder);
    return folder;
}

std::optional<QString> DialogChoosers::chooseSoundFile(QWidget* parent, const QString& start)
{
    return chooseExistingFile(parent, start, SoundFilter, SoundSuffix);
}

std::optional<QString> DialogChoosers::chooseCookieFile(QWidget* parent, const QString& start)
{
    return chooseExistingFile(parent, start, CookieFilter);
}

std::optional<QString> DialogChoosers::chooseCertificateFile(QWidget* parent, const QString& start)
{
    return chooseExistingFile(parent, start, CertificateFilter);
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
    // The dialog is given the full preset list from UserAgentPresets.
    CUserAgentPresetsDlg dialog(UserAgentPresets(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.agent();
}

} // namespace vorrabine
