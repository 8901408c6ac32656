/*
 * Keeps the notification-area icon. The six images are loaded once in the constructor, the Qt icon
 * is created on its first display, and animate steps through the images forward and then backward.
 * m_index runs from -(FrameCount-1) to FrameCount-1, and frame() turns it into an image number by
 * taking its absolute value.
 */
#include "app/ui/tray_icon.h"

#include "resources/art/art_icon.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace vorrabine {

TrayIcon::TrayIcon(QMenu* menu, QObject* parent) : QObject(parent), m_menu(menu)
{
    for (int i = 0; i < FrameCount; ++i)
        m_frames[static_cast<std::size_t>(i)] = ArtIcon(QStringLiteral("tray-%1").arg(i).toLatin1().constData());
}

bool TrayIcon::available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool TrayIcon::shown() const
{
    return m_icon && m_icon->isVisible();
}

void TrayIcon::showFrame(int frame, const QString& tip)
{
    // The tray icon, its menu and its activation handler are set up only once, on the first
    // display.
    if (!m_icon) {
        m_icon = new QSystemTrayIcon(this);
        m_icon->setContextMenu(m_menu);
        connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Both a single click and a double click ask for the window to be restored.
            if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
                emit restoreRequested();
        });
    }
    m_icon->setIcon(m_frames[static_cast<std::size_t>(frame)]);
    // The tip is cut to 63 characters.
    m_icon->setToolTip(tip.left(MaxTipLength));
    // Where no tray is available the image and tip are still set, but the icon stays hidden.
    if (!m_icon->isVisible() && available())
        m_icon->show();
}

void TrayIcon::showStill()
{
    // Resetting the index makes the next animate show image 1.
    m_index = 0;
    showFrame(0, QStringLiteral("Vorrabine"));
}

void TrayIcon::animate(const QString& tip)
{
    // 0, 1, ... 5, then -5, -4, ... -1, 0: the images play forward, then backward.
    m_index = m_index == FrameCount - 1 ? -(FrameCount - 1) : m_index + 1;
    showFrame(frame(), tip);
}

void TrayIcon::hide()
{
    // The icon object is kept, so the next display reuses it.
    if (m_icon)
        m_icon->hide();
}

} // namespace vorrabine
