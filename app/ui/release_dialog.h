#pragma once

#include "crawl/release_check.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QWidget;

namespace vorrabine {

// Dialog 162 "Vorrabine Version Control": a newer release is available, with a link to
// the home page, "Do &not notify me of future Vorrabine updates" and "&Close". The title
// names the release ("Vorrabine v%s Available").
class CReleaseDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int ResourceId = 162;

    CReleaseDialog(const std::string& release, QWidget* parent = nullptr);

    bool stopNotifying() const;
    QCheckBox& doNotNotifyBox() const { return *m_doNotNotify; }

private:
    QCheckBox* m_doNotNotify = nullptr;
};

// Shows the dialog on the thread of owner for a worker that found a newer release, and
// waits for the user. Gives up, with nothing shown, when the crawl stops before the
// dialog could be opened. owner outlives every crawl (the main window does).
ReleaseAnnouncer MakeReleaseAnnouncer(QWidget* owner, std::function<bool()> crawlStopped);

} // namespace vorrabine
