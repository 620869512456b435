/*
 * Lets the user narrow a list of equipment, tick assets and send labels for the ticked ones to
 * print. Loaded rows, the filter and the set of ticked ids are separate state: the filter decides
 * which cards are drawn, while the ids alone decide what is printed. A load replaces the rows and
 * goes through a full rebuild of the page, which ends by redrawing the list. Ticks and filter
 * changes redraw just the count line, the cards and the print button, so the filter controls stay
 * in place while they are being used.
 */
#include "app/screens/operations/equipment_qr_print_screen.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/list_place.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/operations/equipment_screen.h"
#include "app/screens/operations/ops_widgets.h"
#include "app/screens/tasks/task_kit.h"
#include "app/services/equipment_qr_pdf.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

QUILLORA_REGISTER_SCREEN(EquipmentQrPrintScreen)

namespace {

// Fills the box with translated labels while the raw value travels as item data, so filtering
// doesn't depend on the language.
QComboBox* qrPrintDropdown(const QString& name, const QString& current,
    const QList<QPair<QString, QString>>& entries, QWidget* parent)
{
    auto* box = equipmentCombo(name, parent);
    for (const auto& [value, label] : entries)
        box->addItem(label, value);
    // findData answers -1 for a value that isn't among the entries, and the max turns that into
    // index 0, the "All" entry. The index is set before the caller connects its change handler, so
    // building the box triggers no redraw.
    box->setCurrentIndex(std::max(0, box->findData(current)));
    return box;
}

} // namespace

// Distinct non-empty categories in case-sensitive order, with "All" in front. Rows with "oven",
// "Fridge", "" and "Fridge" give "All", "Fridge", "oven", since capitals sort before small
// letters.
QStringList equipmentQrCategories(const Rows& rows)
{
    QStringList cats;
    for (const Json& r : rows) {
        const QString c = rowText(r, "category");
        if (!c.isEmpty() && !cats.contains(c))
            cats << c;
    }
    std::sort(cats.begin(), cats.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseSensitive) < 0; });
    // Added after the sort so that it stays first whatever the categories are called; rebuild()
    // relies on that position when it drops this entry.
    cats.prepend(QStringLiteral("All"));
    return cats;
}

// A row must pass every test to stay. "All" switches off a dropdown's test and an empty search
// switches off the name test. The search ignores case but isn't trimmed, so a typed space has to
// occur in the name too.
Rows equipmentQrFiltered(const Rows& rows, const EquipmentQrFilter& f)
{
    Rows out;
    const QString needle = f.search.toLower();
    for (const Json& r : rows) {
        if (f.branch != QLatin1String("All") && rowText(r, "branch_id") != f.branch)
            continue;
        if (f.brand != QLatin1String("All") && rowText(r, "brand_id") != f.brand)
            continue;
        if (f.category != QLatin1String("All") && rowText(r, "category") != f.category)
            continue;
        if (!needle.isEmpty() && !rowText(r, "name").toLower().contains(needle))
            continue;
        out.push_back(r);
    }
    return out;
}

// Walks the rows rather than the set, so the result keeps the order of the loaded rows and not the
// order of ticking. An id without a row adds nothing.
Rows equipmentQrSelected(const Rows& rows, const QSet<QString>& selection)
{
    Rows out;
    for (const Json& r : rows)
        if (selection.contains(rowText(r, "id")))
            out.push_back(r);
    return out;
}

EquipmentQrPrintScreen::EquipmentQrPrintScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("EquipmentQrPrintScreen"));
    _col = screenColumn(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    // The button is a child of the screen itself and is made once, before the first rebuild(),
    // because rebuildList() sets its text and visibility without a null check.
    _fab = new QPushButton(this);
    _fab->setObjectName(QStringLiteral("printButton"));
    _fab->setMinimumHeight(48);
    _fab->setCursor(Qt::PointingHandCursor);
    paintSolidButton(
        _fab, colmera::accent.name(), 16, QStringLiteral("padding:0 20px;font-weight:600;font-size:14px;"));
    QPointer<EquipmentQrPrintScreen> self(this);
    connect(_fab, &QPushButton::clicked, this, [self] {
        if (self)
            self->_print();
    });
    rebuild();
    _load();
}

// The print button floats above the column, so it has to be placed again whenever the size
// changes.
void EquipmentQrPrintScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    taskPlaceFab(this, _fab);
}

// Fetches equipment, branches and brands one after the other. The members are assigned once all
// three answers are in, so a failure halfway leaves the previous rows and filter entries as they
// were.
QCoro::Task<> EquipmentQrPrintScreen::_load()
{
    QPointer<EquipmentQrPrintScreen> self(this);
    try {
        auto& db = platform::backend::BackendClient::instance();
        const Json equipment
            = co_await db.from(QStringLiteral("equipment"))
                  .select(QStringLiteral(
                      "id, name, model, serial_no, qr_code, category, branch_id, brand_id, branches(name)"))
                  .eq(QStringLiteral("tenant_id"), AppState::tenantId())
                  .order(QStringLiteral("name"), platform::backend::SortOrder::Ascending)
                  .limit(1000)
                  .execute();
        // The screen can be closed during any of the awaits. The pointer is tested after each one,
        // before anything of the screen is touched.
        if (!self)
            co_return;
        const Rows branches = co_await RefData::branches();
        if (!self)
            co_return;
        const Json brands = co_await db.from(QStringLiteral("brands"))
                                .select(QStringLiteral("id, name"))
                                .limit(50)
                                .execute();
        if (!self)
            co_return;
        self->_rows = rowsOf(equipment);
        self->_branches = branches;
        self->_brands = rowsOf(brands);
        settleLoad(self.data(), self->_loading, &EquipmentQrPrintScreen::rebuild);
    } catch (...) {
        // The text is taken while the exception is still being handled, as current_exception()
        // gives nothing outside the handler.
        const QString why = failureOwnText(std::current_exception());
        if (!self)
            co_return;
        settleLoad(self.data(), self->_loading, &EquipmentQrPrintScreen::rebuild,
            failureLine(QStringLiteral("Could not load assets: "), why));
    }
}

void EquipmentQrPrintScreen::_toggle(const QString& id)
{
    if (_selection.contains(id))
        _selection.remove(id);
    else
        _selection.insert(id);
    rebuildList();
}

// Adds to the ticks already there. Choosing one branch, selecting all, then doing the same for a
// second branch leaves both sets ticked.
void EquipmentQrPrintScreen::_selectAllShown()
{
    for (const Json& r : equipmentQrFiltered(_rows, _filter))
        _selection.insert(rowText(r, "id"));
    rebuildList();
}

// Drops every tick, including those on assets the current filter hides.
void EquipmentQrPrintScreen::_clear()
{
    _selection.clear();
    rebuildList();
}

// Prints the ticked rows out of all loaded ones, so an asset ticked earlier is printed even if the
// filter now hides it.
QCoro::Task<> EquipmentQrPrintScreen::_print()
{
    QPointer<EquipmentQrPrintScreen> self(this);
    // The button stays clickable during a run, so this flag is what stops a second one. Nothing
    // suspends between this test and setting the flag, so two clicks can't both get through.
    if (_printing)
        co_return;
    const Rows chosen = equipmentQrSelected(_rows, _selection);
    if (chosen.empty())
        co_return;
    _printing = true;
    rebuildList();
    try {
        co_await EquipmentQrPdf::printLabels(window(), chosen);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (self)
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Could not print: "), why), colmera::danger);
    }
    if (!self)
        co_return;
    // A failed run comes here as well, since the handler above doesn't return: the flag is
    // released and the signal is emitted however the printing ended.
    self->_printing = false;
    self->rebuildList();
    emit self->printed();
}

// Builds the page anew from the members. The controls take their values from _filter, so the
// user's choices outlast a reload.
void EquipmentQrPrintScreen::rebuild()
{
    taskClearColumn(_col);
    // The old list went with the cleared column. While loading no new one is made, and the null
    // pointer tells rebuildList() to leave the cards out.
    _list = nullptr;
    _col->addWidget(new AppTopBar(
        QStringLiteral("Print QR Labels"), QStringLiteral("Filter, select & print on A4"), nullptr, this));
    QPointer<EquipmentQrPrintScreen> self(this);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("filterPanel"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(16, 10, 16, 6);
    grid->setSpacing(8);
    QList<QPair<QString, QString>> branchEntries { { QStringLiteral("All"),
        app::tr(QStringLiteral("All branches")) } };
    for (const Json& b : _branches)
        branchEntries.append({ rowText(b, "id"), rowText(b, "name") });
    QList<QPair<QString, QString>> brandEntries { { QStringLiteral("All"),
        app::tr(QStringLiteral("All brands")) } };
    for (const Json& b : _brands)
        brandEntries.append({ rowText(b, "id"), rowText(b, "name") });
    QList<QPair<QString, QString>> categoryEntries { { QStringLiteral("All"),
        app::tr(QStringLiteral("All categories")) } };
    // mid(1) skips the leading "All", which already stands in the entries with its translated
    // label.
    for (const QString& c : equipmentQrCategories(_rows).mid(1))
        categoryEntries.append({ c, app::tr(c) });
    auto* branch = qrPrintDropdown(QStringLiteral("branchFilter"), _filter.branch, branchEntries, panel);
    auto* brand = qrPrintDropdown(QStringLiteral("brandFilter"), _filter.brand, brandEntries, panel);
    auto* category
        = qrPrintDropdown(QStringLiteral("categoryFilter"), _filter.category, categoryEntries, panel);
    auto* search
        = taskHintField(app::tr(QStringLiteral("Search…")), QStringLiteral("searchField"), 32, panel);
    // Set before textChanged is connected below, so restoring the text doesn't start a redraw.
    search->setText(_filter.search);
    grid->addWidget(branch, 0, 0);
    grid->addWidget(brand, 0, 1);
    grid->addWidget(category, 1, 0);
    grid->addWidget(search, 1, 1);
    // One handler serves the three dropdowns, with a member pointer naming the filter field to
    // write. The box is the connection's context, so the handler ends with the box and its
    // captured pointer can't be used afterwards.
    auto onBox = [self](QComboBox* box, QString EquipmentQrFilter::*member) {
        QObject::connect(box, &QComboBox::currentIndexChanged, box, [self, box, member](int) {
            if (!self)
                return;
            self->_filter.*member = box->currentData().toString();
            self->rebuildList();
        });
    };
    onBox(branch, &EquipmentQrFilter::branch);
    onBox(brand, &EquipmentQrFilter::brand);
    onBox(category, &EquipmentQrFilter::category);
    connect(search, &QLineEdit::textChanged, this, [self](const QString& t) {
        if (!self)
            return;
        self->_filter.search = t;
        // Redraws the list alone. A full rebuild() on each keystroke would replace the field being
        // typed in.
        self->rebuildList();
    });
    _col->addWidget(panel);
    _countLine = new QWidget(this);
    _col->addWidget(_countLine);
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
    } else {
        _col->addWidget(taskScrollColumn(this, 80, 6, &_list), 1);
    }
    rebuildList();
}

// Redraws what depends on the filter, the ticks or the printing flag. It may run while the page is
// loading, when there is a count line but no list.
void EquipmentQrPrintScreen::rebuildList()
{
    QPointer<EquipmentQrPrintScreen> self(this);
    const Rows shown = equipmentQrFiltered(_rows, _filter);
    if (_countLine) {
        // A widget holds one layout at a time, so the old one must be gone before the new one is
        // set. Deleting a layout leaves its widgets alive, so they are removed separately. That
        // removal is deferred because this may be running inside the click of one of these very
        // buttons.
        delete _countLine->layout();
        for (QWidget* w : _countLine->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            w->deleteLater();
        auto* h = new QHBoxLayout(_countLine);
        h->setContentsMargins(16, 0, 16, 4);
        // The two numbers are independent: a narrow filter can give "3 shown · 12 selected".
        auto* counts = new QLabel(QString::number(shown.size()) + QLatin1Char(' ')
                + app::tr(QStringLiteral("shown")) + QStringLiteral(" · ")
                + QString::number(_selection.size()) + QLatin1Char(' ') + app::tr(QStringLiteral("selected")),
            _countLine);
        counts->setObjectName(QStringLiteral("countLine"));
        paintInk(counts, colmera::scheme().mutedText, 12);
        h->addWidget(counts, 1);
        auto* all = equipmentSmallButton(
            app::tr(QStringLiteral("Select all")), colmera::scheme().green, _countLine);
        all->setObjectName(QStringLiteral("selectAll"));
        all->setEnabled(!shown.empty());
        auto* clear = equipmentSmallButton(app::tr(QStringLiteral("Clear")), colmera::mutedText, _countLine);
        clear->setObjectName(QStringLiteral("clearSelection"));
        clear->setEnabled(!_selection.isEmpty());
        connect(all, &QPushButton::clicked, this, [self] {
            if (self)
                self->_selectAllShown();
        });
        connect(clear, &QPushButton::clicked, this, [self] {
            if (self)
                self->_clear();
        });
        h->addWidget(all);
        h->addWidget(clear);
    }
    if (_list) {
        // A tap redraws the list where it stands: as many cards as were made are made
        // again at once, the rest as they are seen (a register holds up to a thousand).
        QScrollArea* scroll = enclosingScroll(_list->parentWidget());
        // Both readings must be taken before the column is emptied, since clearing it loses the
        // number of cards and the scroll position.
        const int keep = rowsMadeAsSeen(scroll);
        const int place = scroll ? scroll->verticalScrollBar()->value() : 0;
        opsClearLayout(_list);
        if (shown.empty())
            _list->addWidget(taskCentredText(app::tr(QStringLiteral("No assets match")), this));
        _list->addStretch(1);
        // Cards further down are made after this function has returned, so the row builder shares
        // ownership of the rows instead of referring to a local.
        auto rows = std::make_shared<const Rows>(shown);
        feedColumnKeepingPlace(
            scroll, _list, 0, int(rows->size()),
            [self, rows](int i) -> QWidget* {
                if (!self)
                    return nullptr;
                const Json& r = (*rows)[std::size_t(i)];
                const QString id = rowText(r, "id");
                // Read when the card is made, not when the list was drawn, so a card made late
                // shows the current tick.
                const bool on = self->_selection.contains(id);
                auto* w = new QWidget;
                w->setObjectName(QStringLiteral("assetRow"));
                auto* h = new QHBoxLayout(w);
                h->setContentsMargins(0, 0, 0, 0);
                h->setSpacing(10);
                auto* box = new QLabel(on ? QStringLiteral("\u2611") : QStringLiteral("\u2610"), w);
                paintInk(box, on ? colmera::accent : colmera::mutedText, 20);
                h->addWidget(box);
                h->addWidget(new EquipmentQrView(EquipmentQrPdf::codeOf(r), 40, w));
                auto* v = new QVBoxLayout;
                auto* name = new QLabel(rowText(r, "name"), w);
                // Names come from stored data; plain text keeps a name containing markup from
                // being rendered as rich text.
                name->setTextFormat(Qt::PlainText);
                paintInk(name, colmera::scheme().ink, 0, 700);
                v->addWidget(name);
                // Blank parts are left out so no separator dangles: category "Oven", no branch and
                // model "X2" read "Oven · X2".
                QStringList parts;
                for (const QString& p :
                    { app::tr(rowText(r, "category")), rowText(rowField(r, "branches"), "name"), rowText(r, "model") })
                    if (!p.trimmed().isEmpty())
                        parts << p;
                auto* sub = new QLabel(parts.join(QStringLiteral(" · ")), w);
                sub->setTextFormat(Qt::PlainText);
                paintInk(sub, colmera::scheme().mutedText, 11);
                v->addWidget(sub);
                h->addLayout(v, 1);
                AppCard::Options o;
                o.padding = QMargins(10, 8, 10, 8);
                o.borderColor = on ? colmera::accent : colmera::scheme().line;
                o.onTap = [self, id] {
                    if (self)
                        self->_toggle(id);
                };
                return new AppCard(w, o);
            },
            keep);
        // Comes after the first cards are back, as the scroll bar can't reach the old position
        // while the column is still short.
        invRestoreScroll(scroll, place);
    }
    // The button shows only while something is ticked, and its number counts ticks hidden by the
    // filter too, matching what _print() looks up.
    _fab->setVisible(!_selection.isEmpty());
    _fab->setText(_printing ? QStringLiteral("…")
                            : app::tr(QStringLiteral("Print")) + QStringLiteral(" (")
                + QString::number(_selection.size()) + QLatin1Char(')'));
    taskPlaceFab(this, _fab);
    // Widgets added by a rebuild are stacked above older siblings, so the button is brought to the
    // front again.
    _fab->raise();
}

} // namespace app
