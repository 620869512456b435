#include "app/screens/hr/hr_kit.h"
#include "app/widgets/screen_scaffold.h"

#include "app/app_state.h"
#include "app/l10n/translations.h"
#include "app/screens/hr/hr_cases_ui.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/hr/schedule_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"

#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace app {

Rows hrRowsByStatus(const Rows& rows, const QString& filter)
{
    if (filter == QLatin1String("All"))
        return rows;
    Rows out;
    const QString want = filter.toLower();
    for (const Json& r : rows)
        if (text(r, "status") == want)
            out.push_back(r);
    return out;
}

void hrFilterOnClick(QPushButton* chip, HrRegisterScreen* screen, const QString& filter)
{
    QPointer<HrRegisterScreen> self(screen);
    QObject::connect(chip, &QPushButton::clicked, screen, [self, filter] {
        if (self)
            QMetaObject::invokeMethod(
                self,
                [self, filter] {
                    if (self)
                        self->setFilter(filter);
                },
                Qt::QueuedConnection);
    });
}

QPushButton* hrDialogSaveRow(QDialog* dialog, QVBoxLayout* col)
{
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = new QPushButton(app::tr(QStringLiteral("Cancel")), dialog);
    cancel->setFlat(true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    actions->addWidget(cancel);
    auto* save = scheduleAccentButton(app::tr(QStringLiteral("Save")), dialog);
    save->setObjectName(QStringLiteral("save"));
    actions->addWidget(save);
    col->addLayout(actions);
    return save;
}

QCoro::Task<Rows> hrActiveStaffNames()
{
    co_return rowsOf(co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("employees"))
            .select(QStringLiteral("id, name"))
            .eq(QStringLiteral("tenant_id"), AppState::tenantId())
            .eq(QStringLiteral("is_active"), true)
            .order(QStringLiteral("name"), platform::backend::SortOrder::Ascending)
            .limit(500)
            .execute());
}

QVBoxLayout* hrListColumn(QWidget** host, int spacing)
{
    *host = new QWidget;
    auto* list = new QVBoxLayout(*host);
    list->setContentsMargins(16, 12, 16, 16);
    list->setSpacing(spacing);
    return list;
}

QVBoxLayout* hrCardColumn(QWidget** body)
{
    *body = new QWidget;
    auto* col = new QVBoxLayout(*body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    return col;
}

QVBoxLayout* hrBarFrame(QWidget* screen, QVBoxLayout** barSlot)
{
    auto* outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    *barSlot = new QVBoxLayout;
    (*barSlot)->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(*barSlot);
    return outer;
}

QVBoxLayout* hrFrameBody(QWidget* screen, QVBoxLayout* outer)
{
    auto* body = new QWidget(screen);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(body, 1);
    return col;
}

HrRegisterScreen::HrRegisterScreen(const QString& name, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(name);
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(0, 0, 0, 0);
    _col->setSpacing(0);
    addAction(new platform::ui::RefreshAction(this, [this] { refresh(); }));
}

void HrRegisterScreen::setFilter(const QString& f)
{
    _filter = f;
    rebuild();
}

QCoro::Task<> HrRegisterScreen::loadRows(
    std::function<QCoro::Task<Rows>()> read, QString failure, std::function<void()> also, Wording words)
{
    QPointer<HrRegisterScreen> self(this);
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        Rows rows = co_await read();
        if (!self || generation != self->_generation)
            co_return;
        self->_rows = std::move(rows);
        if (also)
            also();
        settleLoad(self.data(), self->_loading, &HrRegisterScreen::rebuild);
    } catch (...) {
        const QString why = words ? words(std::current_exception()) : friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &HrRegisterScreen::rebuild,
            failure + why);
    }
}

QCoro::Task<bool> HrRegisterScreen::addRow(QString table, Json row, QPointer<QWidget> form,
    std::function<void()> close, bool* busy, QString failure, bool orScreen)
{
    QPointer<HrRegisterScreen> self(this);
    *busy = true;
    try {
        co_await platform::backend::BackendClient::instance().from(table).insert(std::move(row)).execute();
        if (!self)
            co_return true;
        *busy = false;
        if (form)
            close();
        co_await self->_load();
        co_return true;
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return false;
        *busy = false;
        QWidget* anchor = form ? form.data() : (orScreen ? self.data() : nullptr);
        if (anchor)
            platform::ui::showSnackBar(anchor, failure + why, colmera::danger);
        co_return false;
    }
}

QCoro::Task<bool> HrRegisterScreen::addFromSheet(QString table, Json row,
    QPointer<platform::ui::BottomSheet> sheet, bool* busy, QString failure, bool orScreen)
{
    return addRow(table, std::move(row), sheet.data(), [sheet] { sheet->close(); }, busy, failure, orScreen);
}

QCoro::Task<bool> HrRegisterScreen::removeRow(QString table, QString id, QString failure)
{
    QPointer<HrRegisterScreen> self(this);
    try {
        co_await platform::backend::BackendClient::instance()
            .from(table)
            .remove()
            .eq(QStringLiteral("id"), id)
            .execute();
        if (self)
            co_await self->_load();
        co_return true;
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (self)
            platform::ui::showSnackBar(self, failure + why, colmera::danger);
        co_return false;
    }
}

void hrRoundedFill(QWidget* w, const QColor& fill)
{
    w->setStyleSheet(QStringLiteral("background:%1;border-radius:10px;")
                         .arg(fill.alpha() == 255 ? fill.name() : fill.name(QColor::HexArgb)));
}

HrCaseSheet hrCaseSheet(QWidget* screen, const QString& name, const QString& title, const Rows& employees,
    bool withRole, const QStringList& types)
{
    HrCaseSheet out;
    out.sheet = peopleSheet(screen, name, title, &out.col);
    out.body = out.sheet->content();
    out.picker = casesEmployeePicker(employees, app::tr(QStringLiteral("Select employee")), withRole, out.body);
    out.col->addWidget(out.picker);
    out.type = new QComboBox(out.body);
    out.type->setObjectName(QStringLiteral("type"));
    out.type->setMinimumHeight(36);
    for (const QString& t : types)
        out.type->addItem(app::tr(t), t);
    out.col->addWidget(out.type);
    return out;
}

QVBoxLayout* hrSearchList(QVBoxLayout* col, QWidget* screen, const QString& text, const QString& hint, int top,
    int spacing, bool loading, std::function<void(const QString&)> onSearch, QWidget** host)
{
    auto* search = new QLineEdit(text, screen);
    search->setObjectName(QStringLiteral("search"));
    search->setPlaceholderText(hint);
    search->setClearButtonEnabled(true);
    QObject::connect(search, &QLineEdit::textChanged, screen, std::move(onSearch));
    auto* bar = new QWidget(screen);
    auto* bl = new QVBoxLayout(bar);
    bl->setContentsMargins(16, top, 16, 4);
    bl->addWidget(search);
    col->addWidget(bar);
    if (loading) {
        col->addWidget(new LoadingWidget({}, screen), 1);
        return nullptr;
    }
    *host = new QWidget;
    auto* list = new QVBoxLayout(*host);
    list->setContentsMargins(16, 6, 16, 16);
    list->setSpacing(spacing);
    col->addWidget(peopleScroll(*host, screen), 1);
    return list;
}

QCoro::Task<> HrCaseScreen::loadCases(QString table, QString columns, QString orderColumn, QString failure)
{
    // Not a coroutine: a lambda made inside a co_await expression is not safe with this compiler.
    auto staff = std::make_shared<Rows>();
    return loadRows(
        [table, columns, orderColumn, staff]() -> QCoro::Task<Rows> {
            CasesData data = co_await casesLoad(table, columns, orderColumn);
            *staff = std::move(data.employees);
            co_return std::move(data.cases);
        },
        failure, [this, staff] { _employees = std::move(*staff); });
}

QCoro::Task<bool> HrCaseScreen::decideCase(
    std::function<QCoro::Task<bool>()> decide, QString already, QString failure)
{
    if (_busy)
        co_return false;
    QPointer<HrCaseScreen> self(this);
    _busy = true;
    rebuild();
    try {
        const bool written = co_await decide();
        if (!self)
            co_return written;
        self->_busy = false;
        if (!written)
            platform::ui::showSnackBar(self, already, colmera::warning);
        co_await self->_load();
        co_return written;
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return false;
        self->_busy = false;
        self->rebuild();
        platform::ui::showSnackBar(self, failure + why, colmera::danger);
        co_return false;
    }
}

} // namespace app
