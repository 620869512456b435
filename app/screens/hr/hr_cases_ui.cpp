/*
 * Gives the HR case screens their shared widgets, reads and decision writes. A screen reads its
 * register and the active staff with casesLoad, offers the staff in a picker, and later writes a
 * decision with casesDecide, passing along the status the user was looking at. That status is the
 * only lock: the update matches no row once somebody else has changed it. casesDecideStep wraps
 * the same write for use in a longer sequence. The remaining functions tell who is signed in and
 * decide which document references may be opened.
 */
#include "app/screens/hr/hr_cases_ui.h"
#include "app/screens/hr/hr_kit.h"

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/screens/hr/schedule_kit.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "app/widgets/status_chip.h"
#include "app/theme/theme_fills.h"
#include "platform/backend/backend_client.h"
#include "platform/core/utf8.h"
#include "platform/launcher/launcher.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

namespace app {

// Takes items from the front until the layout is empty, going down into nested layouts. Widgets go
// through deleteLater because a clear can be started by a signal from one of them, which must not
// be destroyed while it is still emitting.
void casesClear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        else if (QLayout* inner = item->layout())
            casesClear(inner);
        // Frees the layout item, or the nested layout itself once the recursion has emptied it. It
        // does not delete a widget, which is why that case is handled above.
        delete item;
    }
}

QLabel* casesBadge(const QString& status, const QColor& color, QWidget* parent)
{
    QLabel* pill = schedulePill(statusText(status).toUpper(), color, parent);
    pill->setObjectName(QStringLiteral("statusBadge"));
    return pill;
}

QPushButton* casesButton(const QString& text, const QColor& color, bool filled, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setMinimumHeight(36);
    b->setCursor(Qt::PointingHandCursor);
    // Only the filled form gets a look of its own for the disabled state, the same fill at half
    // opacity.
    if (filled)
        hrFilledButtonLook(b, colmera::fillUnderWhite(color), 10,
            QStringLiteral("font-weight:600;padding:6px 12px;"),
            colmera::withOpacity(colmera::fillUnderWhite(color), 0.5));
    else
        hrOutlinedButtonLook(b, QColor(Qt::transparent), color, color, 10,
            QStringLiteral("font-weight:600;padding:6px 12px;"));
    return b;
}

QComboBox* casesEmployeePicker(const Rows& employees, const QString& hint, bool withRole, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("employeePicker"));
    box->setMinimumHeight(36);
    // Being first, the hint is selected until the user picks someone, and its empty data is what
    // casesPickedId then returns. Callers test for an empty id to find that nobody was chosen.
    box->addItem(hint, QString());
    for (const Json& e : employees) {
        QString label = rowText(e, "name");
        if (withRole)
            label += QStringLiteral(" · ") + app::tr(rowText(e, "role"));
        box->addItem(label, rowText(e, "id"));
    }
    return box;
}

QString casesPickedId(const QComboBox* picker)
{
    return picker->currentData().toString();
}

// The two reads run one after the other, and an exception from either leaves the caller with no
// data at all rather than half of it.
QCoro::Task<CasesData> casesLoad(QString table, QString columns, QString orderColumn)
{
    const Json rows
        = co_await platform::backend::BackendClient::instance()
              .from(table)
              .select(columns)
              .order(orderColumn, platform::backend::SortOrder::Descending, platform::backend::Nulls::Last)
              .limit(200)
              .execute();
    CasesData data;
    data.cases = rowsOf(rows);
    data.employees = co_await RefData::activeEmployees();
    co_return data;
}

// The status test is part of the update itself, so no other write can slip in between checking and
// writing. If the user saw "pending" and the row has since become "approved", the filter matches
// nothing and the result is 0.
QCoro::Task<std::size_t> casesDecide(QString table, QString id, QString seenStatus, Json values)
{
    auto q = platform::backend::BackendClient::instance().from(table).update(std::move(values));
    q.eq(QStringLiteral("id"), id);
    // A missing status needs the null test, since in SQL a comparison by equality never matches
    // NULL.
    if (seenStatus.isEmpty())
        q.is(QStringLiteral("status"), platform::backend::IsValue::Null);
    else
        q.eq(QStringLiteral("status"), seenStatus);
    // Asks for the ids of the updated rows; their number is the function's result.
    q.select(QStringLiteral("id"));
    const Json written = co_await q.execute();
    co_return rowsOf(written).size();
}

QCoro::Task<WriteStep> casesDecideStep(QString table, QString id, QString seenStatus, Json values)
{
    // `values` is copied into the lambda because the check below needs the same values to
    // recognise a write that did land.
    const WriteStepWork write = [table, id, seenStatus, values]() -> QCoro::Task<Json> {
        co_return Json(co_await casesDecide(table, id, seenStatus, values));
    };
    const WriteStepCheck check = rowHolds(table, id, values);
    co_return co_await runWriteStep(write, check);
}

// A function-local static, returned by reference so that a caller can assign to it. Assigning an
// empty function brings the real account back.
std::function<CasesAccount()>& casesAccountSource()
{
    static std::function<CasesAccount()> source;
    return source;
}

// A replacement source wins outright. Otherwise the name is the first non-empty one of the
// account's full_name, the owner name from AppState and a name made from the e-mail.
CasesAccount casesSignedInAccount()
{
    if (casesAccountSource())
        return casesAccountSource()();
    CasesAccount a;
    const platform::backend::Session& s
        = platform::backend::BackendClient::instance().auth().currentSession();
    a.userId = s.userId();
    a.email = s.email();
    // A session without a user object yields null here, which leads on to the name fallbacks.
    const Json meta = s.user.is_object() ? rowField(s.user, "user_metadata") : Json(nullptr);
    a.name = meta.is_object() ? rowText(meta, "full_name") : QString();
    if (a.name.isEmpty())
        a.name = AppState::instance().ownerName();
    if (a.name.isEmpty())
        a.name = nameFromEmail(a.email);
    // Applies only when no user id was found, so a real session in demo mode keeps its own
    // account. The e-mail is replaced, but a name found above is kept.
    if (a.userId.isEmpty() && AppConfig::isDemo()) {
        a.userId = QStringLiteral("demo-owner");
        a.email = QStringLiteral("staff1@demo.quillora.app");
        if (a.name.isEmpty())
            a.name = QStringLiteral("Demo Owner");
    }
    return a;
}

// Strict parsing rejects malformed text instead of repairing it. An http link, a blank reference
// and an https one without a host are all refused; the scheme's case does not matter, as QUrl
// lowers it.
bool casesIsOpenable(const QString& reference)
{
    const QUrl url(reference.trimmed(), QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

bool casesOpenDocument(const QString& reference)
{
    if (!casesIsOpenable(reference))
        return false;
    // Trimmed and parsed exactly as in the check, so the address opened is the one that was
    // tested.
    return platform::launcher::launchExternal(QUrl(reference.trimmed(), QUrl::StrictMode));
}

} // namespace app
