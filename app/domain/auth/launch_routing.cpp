/*
 * Chooses the first screen of a launch. A pure decision function turns plain facts into a route
 * and two flags; runLaunchRouting gathers those facts through its callbacks, after a time-limited
 * wait for a bootstrap that each PendingBootstrap starts at most once, and then carries out what
 * the flags ask for. A wait that times out does not stop the bootstrap.
 */
#include "app/domain/auth/launch_routing.h"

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

#include <QPointer>
#include <qcorosignal.h>

namespace app {

void PendingBootstrap::start(std::function<QCoro::Task<std::optional<Json>>()> run)
{
    if (_started)
        return;
    _started = true;
    // Captures would die with this temporary lambda at the first suspension; parameters live in
    // the coroutine frame until it ends.
    [](QPointer<PendingBootstrap> self, std::function<QCoro::Task<std::optional<Json>>()> run) -> QCoro::Task<void> {
        std::optional<Json> r;
        try {
            r = co_await run();
        } catch (...) {
        }
        if (!self)
            co_return;
        // Both are set before the signal, since a waiter it resumes reads them at once.
        self->_result = std::move(r);
        self->_finished = true;
        emit self->done();
    }(QPointer<PendingBootstrap>(this), std::move(run));
}

QCoro::Task<std::optional<Json>> PendingBootstrap::waitAtMost(int ms)
{
    QPointer<PendingBootstrap> self(this);
    // Once finished, the signal does not come again, so waiting would only use up the timeout.
    if (!_finished)
        co_await qCoro(this, &PendingBootstrap::done, std::chrono::milliseconds(ms));
    if (!self || !self->_finished)
        co_return std::nullopt;
    co_return self->_result;
}

QCoro::Task<LaunchDecision> runLaunchRouting(LaunchSteps steps, PendingBootstrap* pending)
{
    // Read once, before the waits, so the facts match the branch taken here.
    const bool session = steps.hasSession();
    if (session) {
        if (!pending->started())
            pending->start(steps.startBootstrap);
        const std::optional<Json> result = co_await pending->waitAtMost(steps.bootstrapWaitMs);
        if (result)
            steps.applyBootstrap(*result);
        else {
            try {
                co_await steps.loadPermissions();
            } catch (...) {
            }
        }
    }
    LaunchFacts facts;
    facts.hasSession = session;
    facts.biometricEnabled = session && steps.biometricEnabled();
    facts.pendingSetPassword = steps.pendingSetPassword();
    facts.pendingCompanyCode = steps.pendingCompanyCode();
    const LaunchDecision d = decideLaunchRoute(facts);
    if (d.marksRouted)
        steps.markRouted();
    if (d.takesCompanyCode)
        steps.clearCompanyCode();
    co_return d;
}

} // namespace app
