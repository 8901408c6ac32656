/*
 * Turns connection-monitor reports into the connected mark, a log entry and, on a drop, either a
 * stop of the running crawl or an end to working offline. Until setDocument supplies a document,
 * only the mark changes.
 */
#include "app/connection_events.h"

#include "app/vorrabine_doc.h"
#include "output/log.h"
#include "platform/network_state.h"

namespace vorrabine {

ConnectionEvents::ConnectionEvents(NetworkState& network)
    : m_network(network), m_connected(network.connectedState().connected)
{
}

void ConnectionEvents::connectionChanged(bool connected)
{
    m_connected = connected;
    if (!m_document)
        return;
    Log(std::string("Internet dial-up connection ") + (connected ? "opened." : "dropped."));
    if (connected)
        return;
    if (m_document->downloading()) {
        m_document->stopDownload();
    } else if (m_network.isWorkingOffline() && m_network.setWorkingOffline(false)) {
        m_document->updateTitle();
    }
}

} // namespace vorrabine
