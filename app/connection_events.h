#pragma once

namespace vorrabine {

class CVorrabineDoc;
class NetworkState;

// What the program does when the connection monitor reports a change: the connected mark
// (shown in the status bar), the log entry, and on a drop the stop of a running crawl
// as the user's Stop makes it (the links not yet fetched go to the resume list), or else
// the end of working offline.
class ConnectionEvents {
public:
    // The mark starts from the connected state as the network reports it now.
    explicit ConnectionEvents(NetworkState& network);

    // The document may be none (before start-up made it); then only the mark changes.
    void setDocument(CVorrabineDoc* document) { m_document = document; }

    void connectionChanged(bool connected);
    bool connected() const { return m_connected; }

private:
    NetworkState& m_network;
    CVorrabineDoc* m_document = nullptr;
    bool m_connected;
};

} // namespace vorrabine
