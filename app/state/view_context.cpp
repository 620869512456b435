/*
 * Keeps the preview's state and copies its on/off flag to the write lock before changed() goes
 * out, so listeners already find previewActive() up to date.
 */
#include "app/state/view_context.h"

#include "app/state/preview_write_lock.h"

namespace app {

ViewContext& ViewContext::instance()
{
    // Never deleted, so it stays usable during static destruction.
    static ViewContext* context = new ViewContext;
    return *context;
}

ViewContext::ViewContext(QObject* parent)
    : QObject(parent)
{
}

void ViewContext::enter(const std::optional<QString>& branchId, const std::optional<QString>& branch,
                        const QString& roleKey, const std::optional<QString>& userLabel)
{
    _active = true;
    setPreviewActive(true);
    _roleKey = roleKey;
    _branchId = branchId;
    _branch = branch;
    _userLabel = userLabel;
    emit changed();
}

void ViewContext::exit()
{
    // _branch needs no test: enter() sets it only together with _active.
    if (!_active && !_roleKey && !_branchId && !_userLabel)
        return;
    _active = false;
    setPreviewActive(false);
    _roleKey.reset();
    _branchId.reset();
    _branch.reset();
    _userLabel.reset();
    emit changed();
}

} // namespace app
