/*
 * Shows the signed-in user's account, joining what AppState holds with the `employees` row that
 * has the session's email. _loadProfile() records either that row or a failure text, and rebuild()
 * then draws one of three bodies: a loading view, an error with a retry, or the page itself.
 * Changes in AppState redraw the page as well, but not while a load is running.
 */
#include "app/screens/more/profile_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/more/more_kit.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/role_words.h"
#include "app/utils/values.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/auth_client.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// Serves both as the key of the employee query and as text on the page. The page is also drawn
// when nobody is signed in, hence the session check and the empty result.
QString profileEmail()
{
    auto& auth = platform::backend::BackendClient::instance().auth();
    return auth.hasSession() ? auth.currentSession().email() : QString();
}

// Only a truly empty text is replaced; one made of spaces is kept.
QString profileOr(const QString& v, const QString& fallback)
{
    return v.isEmpty() ? fallback : v;
}

} // namespace

// Blank names count as missing, so "   " gives "O" from "Owner", and "  nile " gives "N".
QString profileInitial(const QString& ownerName)
{
    const QString n = ownerName.trimmed().isEmpty() ? QStringLiteral("Owner") : ownerName.trimmed();
    return n.left(1).toUpper();
}

ProfileScreen::ProfileScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ProfileScreen"));
    _col = app::screenColumn(this);
    _col->addWidget(
        new AppTopBar(QStringLiteral("My Profile"), QStringLiteral("Account details"), nullptr, this));
    rebuild();
    QPointer<ProfileScreen> self(this);
    // A change during a load needs no redraw of its own: the body drawn when the load ends reads
    // AppState afresh.
    connect(&AppState::instance(), &AppState::changed, this, [self] {
        if (self && !self->_loading)
            moreRebuildSoon(self.data(), &ProfileScreen::rebuild);
    });
    _loadProfile();
}

QCoro::Task<> ProfileScreen::_loadProfile()
{
    QPointer<ProfileScreen> self(this);
    _loading = true;
    rebuild();
    auto& auth = platform::backend::BackendClient::instance().auth();
    // Without a session there is no email to look up. Old results are dropped so that an earlier
    // employee or error cannot show, and since this path returns before settleLoad it clears the
    // flag, redraws and signals by itself.
    if (!auth.hasSession()) {
        _loading = false;
        _employee.reset();
        _failure.reset();
        rebuild();
        emit loaded();
        co_return;
    }
    try {
        // maybeSingle lets an account with no employee row come back as an empty result and not as
        // an error.
        const Json row = co_await platform::backend::BackendClient::instance()
                             .from(QStringLiteral("employees"))
                             .select(QStringLiteral("id, name, phone, role, hire_date, email"))
                             .eq(QStringLiteral("email"), profileEmail())
                             .maybeSingle()
                             .execute();
        if (!self)
            co_return;
        // Anything but an object means no employee, and the page then leaves out the second card.
        // The old failure must go too, because rebuild() tests it before it draws the page.
        self->_employee = row.is_object() ? std::optional<Json>(row) : std::nullopt;
        self->_failure.reset();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        // _employee keeps its earlier value here, but stays hidden as long as a failure is set.
        self->_failure = why;
    }
    // Success and failure both end here, and each has already returned if the screen is gone.
    app::settleLoad(self.data(), self->_loading, &ProfileScreen::rebuild);
}

// Labels are translated here but values are shown as given, so the caller must translate those
// that need it.
QWidget* ProfileScreen::_infoCard(const QList<QPair<QString, QString>>& rows, const QString& name)
{
    auto* card = new QWidget;
    card->setObjectName(name);
    moreOutlinedCard(card, 14);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(14, 10, 14, 10);
    col->setSpacing(10);
    for (const auto& [label, value] : rows) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::Info, colmera::accent, 16, card));
        row->addWidget(
            styledText(app::tr(label), TextStyle::of(13, QFont::Normal, colmera::scheme().mutedText), card));
        row->addStretch();
        auto* v = styledText(value, TextStyle::of(13, QFont::Bold, colmera::scheme().ink), card);
        // Built from the untranslated label, so the name is the same in every language, such as
        // "value_Email".
        v->setObjectName(QStringLiteral("value_") + label);
        row->addWidget(v);
        col->addLayout(row);
    }
    return card;
}

void ProfileScreen::rebuild()
{
    moreDetachBody(_col, _body);
    QPointer<ProfileScreen> self(this);
    // Loading comes first: a retry still holds the old failure text until its answer arrives, and
    // must show progress instead of that error.
    if (_loading) {
        _body = new LoadingWidget({}, this);
    } else if (_failure) {
        // Retry runs _loadProfile(), which rebuilds at once and so replaces this very widget while
        // its callback is still running.
        _body = new ErrorWidget2(
            *_failure,
            [self] {
                if (self)
                    self->_loadProfile();
            },
            this);
    } else {
        const AppState& st = AppState::instance();
        auto* area = new QScrollArea(this);
        area->setWidgetResizable(true);
        platform::ui::makeClearScrollArea(area);
        auto* page = new QWidget;
        auto* col = new QVBoxLayout(page);
        col->setContentsMargins(20, 20, 20, 20);
        col->setSpacing(12);
        auto* avatar = new QLabel(profileInitial(st.ownerName()), page);
        avatar->setObjectName(QStringLiteral("profileInitial"));
        avatar->setFixedSize(88, 88);
        avatar->setAlignment(Qt::AlignCenter);
        // 44 is half of the fixed side of 88, which turns the square label into a circle.
        paintPill(avatar, colmera::white.name(), colmera::accent.name(), 44, QStringLiteral("0"),
            QStringLiteral("font-size:36px;font-weight:900;"));
        col->addWidget(avatar, 0, Qt::AlignHCenter);
        auto* owner = styledText(profileOr(st.ownerName(), QStringLiteral("Owner")),
            TextStyle::of(22, QFont::Bold, colmera::scheme().ink), page);
        owner->setHAlign(Qt::AlignHCenter);
        col->addWidget(owner);
        const QString email = profileEmail();
        auto* mail = styledText(email, TextStyle::of(13, QFont::Normal, colmera::scheme().mutedText), page);
        mail->setHAlign(Qt::AlignHCenter);
        col->addWidget(mail);
        // Outside Arabic the stored role is shown in capitals, "owner" as "OWNER", while the card
        // below words it through roleText in either language.
        auto* role = new QLabel(app::appIsArabic() ? roleText(st.role()) : st.role().toUpper(), page);
        // Without this a QLabel guesses the format, and a role containing markup would be rendered
        // instead of shown as written.
        role->setTextFormat(Qt::PlainText);
        role->setObjectName(QStringLiteral("profileRole"));
        paintPill(role, colmera::accentInk().name(), QStringLiteral("transparent"), 10, QStringLiteral("2px 9px"),
            QStringLiteral("border:1px solid %1;font-size:11px;font-weight:800;").arg(colmera::accentInk().name()));
        col->addWidget(role, 0, Qt::AlignHCenter);
        col->addSpacing(6);
        col->addWidget(_infoCard({ { QStringLiteral("Email"), profileOr(email, QStringLiteral("-")) },
                                     { QStringLiteral("Restaurant"),
                                         profileOr(st.restaurantName(), QStringLiteral("Your Restaurant")) },
                                     { QStringLiteral("Branch"), app::tr(st.selectedBranchName()) },
                                     { QStringLiteral("Role"), roleText(st.role()) } },
            QStringLiteral("accountCard")));
        // The account card above needs only AppState and the session, so it appears even without
        // an employee record; these details do not.
        if (_employee) {
            const Json& e = *_employee;
            col->addWidget(_infoCard(
                { { QStringLiteral("Phone"), profileOr(ltrIsolated(rowText(e, "phone")), QStringLiteral("-")) },
                    { QStringLiteral("Position"), profileOr(rowText(e, "role"), QStringLiteral("-")) },
                    { QStringLiteral("Joined"), profileOr(rowText(e, "hire_date"), QStringLiteral("-")) } },
                QStringLiteral("employeeCard")));
        }
        // A push button reads "&" as a shortcut marker: doubled, it shows as written.
        auto* hr = new QPushButton(app::tr(QStringLiteral("My HR — payslip, attendance & leave"))
                                       .replace(QLatin1Char('&'), QStringLiteral("&&")),
            page);
        hr->setObjectName(QStringLiteral("myHr"));
        hr->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Info, colmera::white, 18));
        hr->setCursor(Qt::PointingHandCursor);
        hr->setFixedHeight(48);
        paintSolidButton(hr, colmera::accent.name(), 12, QStringLiteral("font-weight:700;"));
        // The target screen is named by text, so the compiler will not notice if that screen is
        // renamed.
        connect(hr, &QPushButton::clicked, this, [self] {
            if (self)
                openScreenNamed(self, QStringLiteral("MyHrScreen"));
        });
        col->addSpacing(6);
        col->addWidget(hr);
        col->addStretch();
        // The scroll area takes ownership of the page, which was made without a parent. This comes
        // after the layout is in place, as QScrollArea requires for the content to show.
        area->setWidget(page);
        _body = area;
    }
    // Whichever body was chosen takes all the height left under the top bar.
    _col->addWidget(_body, 1);
}

QUILLORA_REGISTER_SCREEN(ProfileScreen)

} // namespace app
