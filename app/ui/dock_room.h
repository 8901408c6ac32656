#pragma once

class QMainWindow;

namespace vorrabine {

// The most of a window's width a docking area at its left or right may take, and of its
// height one at the top or bottom, once the window is resized: the central views keep
// most of a small window. The user may still drag a dock wider in a large window.
inline constexpr double MaxSideDockShare = 0.25;
inline constexpr double MaxEdgeDockShare = 0.25;

// Narrows the docked, visible docking windows of each area to its share, and gives them
// back the width (or height) they had before, as far as the share allows, when the window
// grows again.
void KeepRoomForCentralWidget(QMainWindow& window);

} // namespace vorrabine
