#pragma once

// The first page of the shell: the dashboard that fits the user. During a View-As
// preview the previewed role's dashboard; else the master dashboard for a master user;
// else the profile of the role key ("owner" in demo mode) decides: the executive home
// screen, the branch dashboard, or a role dashboard over that profile.

#include <QPointer>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace app {

struct DashboardLanding {
    enum class Kind { master, home, branch, role };
    Kind kind = Kind::role;
    QString profileId; // for role dashboards: the profile's id
    bool operator==(const DashboardLanding&) const = default;
};

// The host's choice, in order: preview, master, demo, own role key.
DashboardLanding dashboardLanding(bool previewActive, const std::optional<QString>& previewRoleKey,
    const std::optional<QString>& roleKey, bool isMaster, bool demoMode);
// The same for the shared state now.
DashboardLanding currentDashboardLanding();

class DashboardHost : public QWidget {
    Q_OBJECT
public:
    explicit DashboardHost(QWidget* parent = nullptr);

    const DashboardLanding& landing() const { return _landing; }
    QWidget* page() const { return _page; }

private:
    void _rebuild();
    QWidget* _landingPage(const DashboardLanding& landing);

    QVBoxLayout* _layout;
    QPointer<QWidget> _page;
    DashboardLanding _landing;
    bool _built = false;
};

} // namespace app
