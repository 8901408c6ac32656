#pragma once

#include <QString>

#include <optional>
#include <string>

class QWidget;

namespace vorrabine {

// The small dialogs the options pages open; tests answer them without a window.
class OptionsChoosers {
public:
    virtual ~OptionsChoosers() = default;
    // A file-system folder, starting at start; nothing on Cancel.
    virtual std::optional<QString> chooseFolder(QWidget* parent, const QString& title, const QString& start) = 0;
    // A wave file; nothing on Cancel.
    virtual std::optional<QString> chooseSoundFile(QWidget* parent, const QString& start) = 0;
    // A browser's exported cookies.txt; nothing on Cancel.
    virtual std::optional<QString> chooseCookieFile(QWidget* parent, const QString& start) = 0;
    // A PEM file of certificate authorities; nothing on Cancel.
    virtual std::optional<QString> chooseCertificateFile(QWidget* parent, const QString& start) = 0;
    // The password typed; nothing on Cancel.
    virtual std::optional<std::string> enterPassword(QWidget* parent) = 0;
    // The agent text of the chosen preset (empty for none); nothing on Cancel.
    virtual std::optional<QString> chooseUserAgent(QWidget* parent) = 0;
};

// The desktop's folder and file dialogs, the password dialog and the presets dialog. A
// folder or file dialog opens at the field's current file or folder while it exists,
// else in the folder last used in a file dialog, else in the home folder.
class DialogChoosers final : public OptionsChoosers {
public:
    std::optional<QString> chooseFolder(QWidget* parent, const QString& title, const QString& start) override;
    std::optional<QString> chooseSoundFile(QWidget* parent, const QString& start) override;
    std::optional<QString> chooseCookieFile(QWidget* parent, const QString& start) override;
    std::optional<QString> chooseCertificateFile(QWidget* parent, const QString& start) override;
    std::optional<std::string> enterPassword(QWidget* parent) override;
    std::optional<QString> chooseUserAgent(QWidget* parent) override;
};

} // namespace vorrabine
