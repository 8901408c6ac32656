/*
 * Carries out power requests by calling the logind manager method named for the request on the
 * system bus. In a dry run it only appends that name to a list for the whole process, guarded by a
 * mutex. The list and its lock are function-local statics, made on first use.
 */
#include "platform/power.h"

#include "platform/environment.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vorrabine {
namespace {

constexpr const char* LogindService = "org.freedesktop.login1";
constexpr const char* LogindPath = "/org/freedesktop/login1";
constexpr const char* LogindManager = "org.freedesktop.login1.Manager";

std::mutex& dryRunLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<std::string>& dryRunRecord()
{
    static std::vector<std::string> record;
    return record;
}

} // namespace

const char* PowerMethodName(PowerRequest request)
{
    switch (request) {
    case PowerRequest::PowerOff:
        return "PowerOff";
    case PowerRequest::Suspend:
        return "Suspend";
    case PowerRequest::Hibernate:
        return "Hibernate";
    }
    // Reached only for a value outside the enum, which falls back to switching off.
    return "PowerOff";
}

bool PowerDryRun()
{
    return EnvironmentValue("VORRABINE_POWER_DRYRUN") == "1";
}

std::vector<std::string> DryRunPowerRequests()
{
    std::lock_guard lock(dryRunLock());
    return dryRunRecord();
}

bool LogindPower::request(PowerRequest request)
{
    const char* method = PowerMethodName(request);
    // Checked on each request, so the environment is read again every time.
    if (PowerDryRun()) {
        std::lock_guard lock(dryRunLock());
        dryRunRecord().emplace_back(method);
        return true;
    }
    QDBusConnection bus = QDBusConnection::systemBus();
    // Without a system bus the request is refused and not retried.
    if (!bus.isConnected())
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(LogindService), QString::fromLatin1(LogindPath),
                                       QString::fromLatin1(LogindManager), QString::fromLatin1(method));
    // Not interactive: nobody is there to type a password at the end of an unattended crawl.
    call << false;
    // Blocks until logind answers; an error reply or a failed call does not count as accepted.
    const QDBusMessage reply = bus.call(call);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace vorrabine
