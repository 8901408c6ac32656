#pragma once

#include <QString>

namespace vorrabine {

// Run in the page before its own scripts: notes every URL the page's router puts on the
// history, so that each route can be saved as a page of its own.
QString RouteRecorderScript();

// Scrolls one window height down; answers true when the window already showed the end.
QString ScrollStepScript();

// The rendered document as the copy keeps it, with its links and routes, as JSON:
// {"html": "...", "links": [...], "routes": [...]}. In the kept document the page's own
// scripts are dropped, with the event-handler attributes, so that the copy opened from
// disk shows what was rendered instead of building it again (or blanking it); data
// blocks (JSON, JSON-LD) stay. The document declares UTF-8, which it is written in.
QString SnapshotScript();

} // namespace vorrabine
