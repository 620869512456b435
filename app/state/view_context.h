#pragma once

// The View-As preview: another role, a role within one branch, or one user, seen by a
// master user. While it is active previewActive() is true and the HTTP client refuses
// writes (PreviewWriteLock). Nothing of it is saved.
//
// Callers keep the order the two objects rely on: to start, PermissionService::
// applyPreview and then enter(); to end, PermissionService::clearPreview (or clear on
// sign-out) and then exit().

#include <QObject>
#include <QString>
#include <optional>

namespace app {

class ViewContext : public QObject {
    Q_OBJECT
public:
    static ViewContext& instance();
    explicit ViewContext(QObject* parent = nullptr);

    bool active() const { return _active; }
    const std::optional<QString>& roleKey() const { return _roleKey; }
    const std::optional<QString>& branchId() const { return _branchId; }
    const std::optional<QString>& branch() const { return _branch; }
    // For a preview of one user: the user's name, " — " and the role key.
    const std::optional<QString>& userLabel() const { return _userLabel; }

    // Starts or replaces a preview; notifies.
    void enter(const std::optional<QString>& branchId, const std::optional<QString>& branch,
               const QString& roleKey, const std::optional<QString>& userLabel = std::nullopt);
    // Ends it; does nothing (no notification) when nothing is set.
    void exit();

signals:
    void changed();

private:
    bool _active = false;
    std::optional<QString> _roleKey;
    std::optional<QString> _branchId;
    std::optional<QString> _branch;
    std::optional<QString> _userLabel;
};

} // namespace app
