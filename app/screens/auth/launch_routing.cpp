/*
 * Picks the launch route by early returns, so the order of the checks is the priority: a session
 * with biometrics enabled gets the lock even when a set-password step is pending.
 */
#include "app/screens/auth/launch_routing.h"

namespace app {

LaunchDecision decideLaunchRoute(const LaunchFacts& facts)
{
    LaunchDecision d;
    if (facts.hasSession && facts.biometricEnabled) {
        d.route = LaunchRoute::biometricLock;
        return d;
    }
    d.marksRouted = true;
    if (facts.hasSession && facts.pendingSetPassword) {
        d.route = LaunchRoute::setPassword;
        return d;
    }
    d.takesCompanyCode = true;
    if (!facts.hasSession) {
        d.route = LaunchRoute::signIn;
        d.companyCode = facts.pendingCompanyCode;
    } else {
        d.route = LaunchRoute::shell;
    }
    return d;
}

} // namespace app
