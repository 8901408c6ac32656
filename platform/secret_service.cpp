/*
 * Finds the user's session bus and wraps a keyring client opened on it; each call first checks
 * answered(), so an instance with an empty address or no loadable client reports nothing.
 */
#include "platform/secret_service.h"

#include "platform/environment.h"

#include <cstdlib>
#include <sys/stat.h>

namespace vorrabine {
namespace {

bool isSocket(const std::string& path)
{
    struct stat info {};
    // True only for an existing socket, so a leftover plain file is not offered as the bus.
    return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

} // namespace

std::string SessionBusAddress()
{
    if (std::string address = EnvironmentValue("DBUS_SESSION_BUS_ADDRESS"); !address.empty())
        return address;
    if (const std::string runtime = EnvironmentValue("XDG_RUNTIME_DIR"); !runtime.empty()) {
        const std::string socket = runtime + "/bus";
        if (isSocket(socket))
            return "unix:path=" + socket;
    }
    return {};
}

SecretService::SecretService(const std::string& busAddress)
{
    if (busAddress.empty())
        return;
    if (const KeyringEntry open = KeyringModuleEntry())
        m_client.reset(open(busAddress.c_str()));
}

SecretService::~SecretService() = default;

SecretService::Lookup SecretService::find(const SecretAttributes& attributes) const
{
    if (!answered())
        return {};
    return m_client->find(attributes);
}

bool SecretService::store(std::string_view label, const SecretAttributes& attributes, std::string_view secret) const
{
    return answered() && m_client->store(label, attributes, secret);
}

} // namespace vorrabine
