#pragma once

// Recruitment: the outside hiring-assessment service, presented in a few fixed texts and
// opened in the system browser. Its address is the setting "links/hiring_service"; only
// an https address is ever opened.

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QVBoxLayout;

namespace app {

// The settings key of the hiring service's address.
inline constexpr const char* kHiringServiceSetting = "links/hiring_service";
// The configured address when it is an https link with a host; empty otherwise.
QUrl hiringServiceUrl(const QString& configured);

class TalvessaScreen : public QWidget {
    Q_OBJECT
public:
    explicit TalvessaScreen(QWidget* parent = nullptr);

    bool opening() const { return _opening; }
    const QString& errorText() const { return _error; }
    // Opens the service; a second call while one is opening does nothing.
    void _open();

private:
    void rebuild();

    bool _opening = false;
    QString _error;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
