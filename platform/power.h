#pragma once

#include <string>
#include <vector>

namespace vorrabine {

enum class PowerRequest { PowerOff, Suspend, Hibernate };

// The logind method that carries out a request: "PowerOff", "Suspend", "Hibernate".
const char* PowerMethodName(PowerRequest request);

// Switches the computer off, suspends or hibernates it. Tests put a double in its place.
class PowerControl {
public:
    virtual ~PowerControl() = default;
    // True when the request was accepted.
    [[nodiscard]] virtual bool request(PowerRequest request) = 0;
};

// Asks systemd-logind over the system bus, without interaction (logind's own policy
// decides whether this user may). With VORRABINE_POWER_DRYRUN=1 in the environment the
// request is only recorded (DryRunPowerRequests) and counts as accepted.
class LogindPower final : public PowerControl {
public:
    [[nodiscard]] bool request(PowerRequest request) override;
};

// Whether VORRABINE_POWER_DRYRUN=1 is set.
bool PowerDryRun();
// The logind methods a dry run would have called, in order, for this process.
std::vector<std::string> DryRunPowerRequests();

} // namespace vorrabine
