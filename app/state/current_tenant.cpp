/*
 * Reader and setter share one function-local string, so even a call during static initialisation
 * finds kDefaultTenant.
 */
#include "app/state/current_tenant.h"

namespace app {

namespace {
QString& tenant()
{
    static QString id = QString::fromLatin1(kDefaultTenant);
    return id;
}
} // namespace

const QString& currentTenantId()
{
    return tenant();
}

void setCurrentTenantId(const QString& id)
{
    tenant() = id;
}

} // namespace app
