#pragma once

#include <QIcon>
#include <QObject>

#include <array>

class QMenu;
class QSystemTrayIcon;

namespace vorrabine {

// The notification-area icon: shown while the window is minimized to the tray, animated
// while a crawl runs. Where the desktop offers no tray it is never shown.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    static constexpr int FrameCount = 6;
    static constexpr int MaxTipLength = 63;

    // menu: the tray menu; its first action is the default (double click).
    TrayIcon(QMenu* menu, QObject* parent = nullptr);

    static bool available();
    bool shown() const;
    // Shows the first image with the tip "Vorrabine".
    void showStill();
    // The next image of the animation (0 1 2 3 4 5 4 3 2 1 0 ...), with the tip; shows
    // the icon when it is hidden.
    void animate(const QString& tip);
    void hide();
    int animationIndex() const { return m_index; }
    // The image number the animation shows now.
    int frame() const { return m_index < 0 ? -m_index : m_index; }

signals:
    void restoreRequested();

private:
    void showFrame(int frame, const QString& tip);

    QMenu* m_menu;
    QSystemTrayIcon* m_icon = nullptr;
    std::array<QIcon, FrameCount> m_frames;
    int m_index = 0;
};

} // namespace vorrabine
