#include "platform/network_layer.h"

#include <QNetworkInformation>
#include <QObject>

namespace vorrabine {
namespace {

class DesktopNetworkLayer final : public NetworkLayer {
public:
    DesktopNetworkLayer()
    {
        // Loading the backend is once per process; a second load answers the same.
        static const bool loaded = QNetworkInformation::loadDefaultBackend();
        m_info = loaded ? QNetworkInformation::instance() : nullptr;
    }

    bool reachable() override
    {
        return !m_info || m_info->reachability() != QNetworkInformation::Reachability::Disconnected;
    }

    void watch(std::function<void(bool)> onChange) override
    {
        QObject::disconnect(m_connection);
        if (!m_info || !onChange)
            return;
        m_connection = QObject::connect(m_info, &QNetworkInformation::reachabilityChanged, &m_context,
                                        [onChange](QNetworkInformation::Reachability now) {
                                            onChange(now != QNetworkInformation::Reachability::Disconnected);
                                        });
    }

private:
    QNetworkInformation* m_info = nullptr;
    QObject m_context; // ends the connection with the layer
    QMetaObject::Connection m_connection;
};

} // namespace

std::unique_ptr<NetworkLayer> MakeDesktopNetworkLayer()
{
    return std::make_unique<DesktopNetworkLayer>();
}

} // namespace vorrabine
