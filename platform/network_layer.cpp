#include "platform/network_layer.h"

#include <QNetworkInformation>
#include <QObject>

namespace vorrabine {
namespace {

class DesktopNetworkLayer final : public NetworkLayer {
public:
    bool reachable() override
    {
        QNetworkInformation* info = information();
        return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
    }

    void watch(std::function<void(bool)> onChange) override
    {
        QObject::disconnect(m_connection);
        if (!onChange)
            return;
        QNetworkInformation* info = information();
        if (!info)
            return;
        m_connection = QObject::connect(info, &QNetworkInformation::reachabilityChanged, &m_context,
                                        [onChange](QNetworkInformation::Reachability now) {
                                            onChange(now != QNetworkInformation::Reachability::Disconnected);
                                        });
    }

private:
    // The backend is loaded when first asked for (by the window, on its thread): a
    // command-line run, which only reads the work-offline mark, never loads it. Loading is
    // once per process; a second load answers the same.
    static QNetworkInformation* information()
    {
        static const bool loaded = QNetworkInformation::loadDefaultBackend();
        return loaded ? QNetworkInformation::instance() : nullptr;
    }

    QObject m_context; // ends the connection with the layer
    QMetaObject::Connection m_connection;
};

} // namespace

std::unique_ptr<NetworkLayer> MakeDesktopNetworkLayer()
{
    return std::make_unique<DesktopNetworkLayer>();
}

} // namespace vorrabine
