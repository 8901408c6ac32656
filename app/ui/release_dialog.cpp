/*
 * Shows the newer-release dialog and builds the announcer that lets a worker thread show it on the
 * owner's thread. The announcer queues the dialog and waits on a future, checking at each poll
 * whether the crawl has stopped. A shared PendingAnnouncement, guarded by its mutex, decides
 * whether the queued call or the stop comes first.
 */
#include "app/ui/release_dialog.h"

#include "app/ui/first_run_dialogs.h"
#include "resources/string_table.h"
#include "views/view_text.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <utility>

namespace vorrabine {
namespace {

constexpr int TitleTextId = 31065;
constexpr auto StopPoll = std::chrono::milliseconds(100);

// Between the worker that waits and the window thread that shows the dialog: whichever
// comes first decides whether the dialog is shown at all.
struct PendingAnnouncement {
    std::mutex lock;
    bool abandoned = false;
    bool opened = false;
    std::promise<ReleaseAnnouncement> answer;
};

} // namespace

CReleaseDialog::CReleaseDialog(const std::string& release, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReleaseDialog%1").arg(ResourceId));
    // The loaded title text holds %s, which is replaced by the release name.
    setWindowTitle(ViewText(LoadString(TitleTextId)).replace(QStringLiteral("%s"), QString::fromStdString(release)));
    auto* layout = new QVBoxLayout(this);
    auto* message = new QLabel(QStringLiteral(
        "A newer version of Vorrabine is available for download. To find out more, visit the Vorrabine home page "
        "by clicking on the link below."));
    message->setWordWrap(true);
    message->setMinimumWidth(360);
    layout->addWidget(message);
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">Vorrabine Home Page</a>")
                                .arg(QString::fromLatin1(HomePageAddress).toHtmlEscaped()));
    link->setObjectName(QStringLiteral("HomePageLink"));
    link->setOpenExternalLinks(true);
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    layout->addWidget(link);
    m_doNotNotify = new QCheckBox(QStringLiteral("Do &not notify me of future Vorrabine updates"));
    layout->addWidget(m_doNotNotify);
    auto* buttons = new QDialogButtonBox;
    QPushButton* close = buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::AcceptRole);
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

bool CReleaseDialog::stopNotifying() const
{
    return m_doNotNotify->isChecked();
}

ReleaseAnnouncer MakeReleaseAnnouncer(QWidget* owner, std::function<bool()> crawlStopped)
{
    return [owner, crawlStopped = std::move(crawlStopped)](const std::string& release) -> ReleaseAnnouncement {
        // Shared, because the queued call may run after the announcer has already returned.
        auto pending = std::make_shared<PendingAnnouncement>();
        std::future<ReleaseAnnouncement> answer = pending->answer.get_future();
        const bool posted = QMetaObject::invokeMethod(
            owner,
            [pending, release, owner] {
                {
                    // Checking abandoned and setting opened under one lock means that either the
                    // worker sees opened or the dialog is never shown, never both.
                    std::lock_guard lock(pending->lock);
                    if (pending->abandoned)
                        return;
                    pending->opened = true;
                }
                CReleaseDialog dialog(release, owner);
                dialog.exec();
                pending->answer.set_value({true, dialog.stopNotifying()});
            },
            Qt::QueuedConnection);
        // When the call cannot be queued, nothing is shown and an empty announcement is returned.
        if (!posted)
            return {};
        // Polls every 100 ms. Once the dialog is open, a stop no longer ends the wait, which then
        // lasts until the user closes the dialog.
        while (answer.wait_for(StopPoll) != std::future_status::ready) {
            if (crawlStopped && crawlStopped()) {
                std::lock_guard lock(pending->lock);
                if (!pending->opened) {
                    pending->abandoned = true;
                    return {};
                }
            }
        }
        return answer.get();
    };
}

} // namespace vorrabine
