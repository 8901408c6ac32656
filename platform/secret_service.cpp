#include "platform/secret_service.h"

#include <cstdlib>
#include <sys/stat.h>

namespace vorrabine {
namespace {

bool isSocket(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

} // namespace

std::string SessionBusAddress()
{
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string socket = std::string(runtime) + "/bus";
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
