#include "platform/sound.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QUrl>

namespace vorrabine {
namespace {

const QString InstalledFolder = QStringLiteral("vorrabine/sounds/");
const QString BuiltInFolder = QStringLiteral(":/sounds/");

class DesktopSound final : public SoundPlayer {
public:
    void play(const std::string& file) override
    {
        const std::optional<std::string> path = ResolveSoundFile(file);
        if (!path)
            return;
        const QString name = QString::fromStdString(*path);
        m_effect.stop();
        m_effect.setSource(name.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + name)
                                                             : QUrl::fromLocalFile(name));
        m_effect.play();
    }

private:
    QSoundEffect m_effect;
};

} // namespace

std::optional<std::string> ResolveSoundFile(const std::string& name)
{
    if (name.empty())
        return std::nullopt;
    const QString text = QString::fromStdString(name);
    const QFileInfo given(text);
    if (given.isFile())
        return given.absoluteFilePath().toStdString();
    if (text.contains(QLatin1Char('/')))
        return std::nullopt;
    QString found = QStandardPaths::locate(QStandardPaths::GenericDataLocation, InstalledFolder + text);
    if (found.isEmpty() && QCoreApplication::instance()) {
        const QFileInfo beside(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/") + InstalledFolder
                               + text);
        if (beside.isFile())
            found = beside.absoluteFilePath();
    }
    if (found.isEmpty() && QFileInfo(BuiltInFolder + text).isFile())
        found = BuiltInFolder + text;
    if (found.isEmpty())
        return std::nullopt;
    return found.toStdString();
}

std::unique_ptr<SoundPlayer> MakeDesktopSound()
{
    return std::make_unique<DesktopSound>();
}

} // namespace vorrabine
