/*
 * Draws a page for ordering stock for one branch and sends the chosen items as one requisition per
 * department. The constructor starts a chain that finds the branch's brand, then the user's
 * department, then that department's products; choosing another branch runs the whole chain again,
 * choosing another department only its last step. Quantities live in _cart, apart from the
 * widgets, and rebuild() and rebuildList() draw the frame and the product rows anew from that
 * state. Loading and sending are coroutines, so after a wait the code checks that the page still
 * exists before touching it. The review button opens a sheet, and its confirmation leads to
 * _save(), which hands a copy of the state to reqSend() and takes the sent lines out of the cart.
 */
#include "app/screens/operations/store_requisition_new.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/finance_reads.h"
#include "app/l10n/translations.h"
#include "app/screens/operations/ops_widgets.h"
#include "app/services/permission_service.h"
#include "app/state/detached_write.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/unsettled_write.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/query_builder.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <qcorosignal.h>

namespace app {

namespace {

const QColor& kStoreNewErrorRed = colmera::danger;

// Joins the department labels with the comma of the interface language, for the message about a
// send that stopped partway.
QString storeNewDeptSentText(const QStringList& depts, bool arabic)
{
    QStringList labels;
    for (const QString& d : depts)
        labels << reqDeptLabel(d, arabic);
    return labels.join(arabic ? QStringLiteral("، ") : QStringLiteral(", "));
}

// The full-width plus of the English texts, or the plain one where no font at hand can
// draw it (a missing glyph would show as an empty box).
QString storeNewPlus(const QString& text, const QFont& font)
{
    if (QFontMetrics(font).inFontUcs4(0xFF0B))
        return text;
    // The replacement works in place, so it is done on a copy. Arabic texts already use the plain
    // plus and come through unchanged.
    QString out = text;
    return out.replace(QChar(0xFF0B), QLatin1Char('+'));
}

} // namespace

// An empty branch id counts as none given and falls back to the branch selected in the
// application, which may itself be absent. The page is drawn once at once; the products follow
// when the coroutine started at the end has its answers.
StoreNewRequisitionPage::StoreNewRequisitionPage(QWidget* parent, std::optional<QString> branchId)
    : QWidget(parent)
    , _branchId(branchId && !branchId->isEmpty() ? branchId : AppState::instance().selectedBranchId())
{
    setObjectName(QStringLiteral("StoreNewRequisitionPage"));
    _col = screenColumn(this);
    _col->addWidget(new AppTopBar(QStringLiteral("New Requisition"), {}, nullptr, this));
    // The page's own branch picker, so an owner on "All Branches" can order for any branch.
    const QList<BranchEntry>& branches = AppState::instance().branches();
    // The picker is left out only when there is nothing to choose: no branches at all, or a single
    // one with a branch already set. With one branch and none set it is still needed, or the page
    // could not leave its "no_branch" error.
    if (branches.size() > 1 || (!_branchId && !branches.isEmpty())) {
        const bool ar = AppState::instance().isArabic();
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("branchPickerRow"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(14, 10, 14, 0);
        h->setSpacing(8);
        h->addWidget(invLabel(ar ? QStringLiteral("الفرع") : QStringLiteral("Branch"), colmera::scheme().secondaryText,
            13, true, row));
        _branchPicker = new QComboBox(row);
        _branchPicker->setObjectName(QStringLiteral("branchPicker"));
        // The placeholder carries an empty id. That marks it for the handler below, which ignores
        // it, and for setBranch(), which finds it by that id to remove it.
        if (!_branchId)
            _branchPicker->addItem(ar ? QStringLiteral("اختر فرعاً") : QStringLiteral("Select a branch"), QString());
        for (const BranchEntry& b : branches)
            _branchPicker->addItem(b.name, b.id); // a branch name as stored
        if (_branchId)
            _branchPicker->setCurrentIndex(std::max(0, _branchPicker->findData(*_branchId)));
        h->addWidget(_branchPicker, 1);
        // The picker goes into the page's outer column and not into _body, so it outlives
        // rebuild() and stays usable while the error view is shown.
        _col->addWidget(row);
        QPointer<StoreNewRequisitionPage> self(this);
        // QComboBox emits activated only for a choice by the user, so the setCurrentIndex() calls
        // here and in setBranch() do not start another load.
        connect(_branchPicker, &QComboBox::activated, this, [self](int index) {
            if (!self)
                return;
            const QString id = self->_branchPicker->itemData(index).toString();
            if (!id.isEmpty())
                self->setBranch(id);
        });
    }
    rebuild();
    _resolveBrandThenLoad();
}

// Qt deletes child widgets along with the page, but a widget taken out of the tree has no other
// owner. Only the detached case is deleted here.
StoreNewRequisitionPage::~StoreNewRequisitionPage()
{
    // The search field and the list host are kept across redraws, at times without a
    // parent (on the error view).
    if (_searchField && !_searchField->parent())
        delete _searchField;
    if (_listHost && !_listHost->parent())
        delete _listHost;
}

// Finds a product's cart line by linear search, -1 when it has none. Code that adds lines asks
// here first, which keeps the cart at one line per product.
int StoreNewRequisitionPage::cartIndex(const QString& productId) const
{
    for (int i = 0; i < _cart.size(); ++i)
        if (_cart.at(i).productId == productId)
            return i;
    return -1;
}

// A product without a cart line counts as 0, so callers need not tell "never shown" from "not
// wanted".
double StoreNewRequisitionPage::quantityOf(const QString& productId) const
{
    const int i = cartIndex(productId);
    return i < 0 ? 0 : _cart.at(i).quantity;
}

// Counts lines, not units: two products at 5 each make 2. It uses the same selection as the review
// sheet and _save(), so the button's number agrees with what is sent.
int StoreNewRequisitionPage::_selectedCount() const
{
    return int(reqChosenLines(_cart).size());
}

// _error holds either one of two codes, worded here in the current language, or a text already
// made by friendlyError(), which only gets a prefix. A new code needs its own branch here, or it
// is shown raw.
QString StoreNewRequisitionPage::errorText() const
{
    if (!_error)
        return {};
    const bool ar = AppState::instance().isArabic();
    if (*_error == QLatin1String("no_branch"))
        return ar ? QStringLiteral("اختر فرعاً أولاً") : QStringLiteral("Select a branch first");
    if (*_error == QLatin1String("no_brand"))
        return ar ? QStringLiteral("هذا الفرع غير مرتبط ببراند")
                  : QStringLiteral("This branch has no brand assigned");
    return QStringLiteral("Error: ") + *_error;
}

// Gives each product drawn a cart line at quantity 0, tagged with the department being viewed.
// That tag later decides which requisition the line goes into, and an existing line keeps its tag
// and quantity.
void StoreNewRequisitionPage::noteShown(const Json& product)
{
    const QString id = rowText(product, "id");
    if (cartIndex(id) < 0)
        _cart.append(ReqCartLine { id, _department, 0 });
}

// Ignored while the department is fixed by the user's record or role, and while a load is running.
// The cart is kept on purpose of the send: quantities entered under kitchen remain when bar is
// opened, and reqSplitByDepartment() separates them at the end.
void StoreNewRequisitionPage::setDepartment(const QString& department)
{
    if (_locked || _loading)
        return;
    _department = department;
    _loadProducts();
}

// Refused during a send and for the branch already set. Otherwise the cart and catalogue are
// emptied, because the new branch may belong to another brand with other products, and the brand
// is looked up again.
void StoreNewRequisitionPage::setBranch(const QString& branchId)
{
    if (_saving || (_branchId && *_branchId == branchId))
        return;
    _branchId = branchId;
    if (_branchPicker) {
        // The new branch is made current before the placeholder is removed, so the removal never
        // takes away the current entry.
        const int at = _branchPicker->findData(branchId);
        if (at >= 0)
            _branchPicker->setCurrentIndex(at);
        // Once a branch is chosen there is no "Select a branch" to go back to.
        const int none = _branchPicker->findData(QString());
        if (none >= 0)
            _branchPicker->removeItem(none);
    }
    // The old error must go before the reload, since rebuild() shows the error view in place of
    // everything else while one is set.
    _error.reset();
    _brandId.clear();
    _products.clear();
    _index.clear();
    _cart.clear();
    _resolveBrandThenLoad();
}

Rows StoreNewRequisitionPage::shownProducts() const
{
    return reqCatalogueMatching(_products, _search);
}

// Reached from typing and from code. The field is written only when its text differs, which leaves
// the cursor alone while typing, and setText() does not emit textEdited, so there is no loop. Only
// the rows are redrawn, as a search changes no quantity.
void StoreNewRequisitionPage::setSearch(const QString& text)
{
    _search = text;
    if (_searchField && _searchField->text() != text)
        _searchField->setText(text);
    rebuildList();
}

// Stores the quantity after reqClampCartQty(), adding a line when the product has none. Both
// redraws are needed: rebuild() for the count on the review button, rebuildList() for the row's
// number and highlight.
void StoreNewRequisitionPage::setQuantity(const QString& productId, double quantity)
{
    int i = cartIndex(productId);
    if (i < 0) {
        _cart.append(ReqCartLine { productId, _department, 0 });
        i = int(_cart.size()) - 1;
    }
    _cart[i].quantity = reqClampCartQty(quantity);
    rebuild();
    rebuildList();
}

void StoreNewRequisitionPage::plus(const QString& productId)
{
    // From the quantity held now: quick taps each count.
    const double q = quantityOf(productId) + 1;
    int i = cartIndex(productId);
    if (i < 0) {
        _cart.append(ReqCartLine { productId, _department, 0 });
        i = int(_cart.size()) - 1;
    }
    _cart[i].quantity = std::max(0.0, q); // plus has no upper hold of its own
    rebuild();
    rebuildList();
}

// Does nothing at 0; from 3 it asks setQuantity() for 2, so the clamp there applies to steps down
// as well.
void StoreNewRequisitionPage::minus(const QString& productId)
{
    const double q = quantityOf(productId);
    if (q > 0)
        setQuantity(productId, q - 1);
}

// Runs in a fixed order: branch, brand, department, products. Each step needs the one before, and
// the first that fails sets _error, ends the loading state and redraws.
QCoro::Task<> StoreNewRequisitionPage::_resolveBrandThenLoad()
{
    QPointer<StoreNewRequisitionPage> self(this);
    _loading = true;
    rebuild();
    try {
        // The branch and the role are read before the first wait, so the rest of this run works
        // with the values it started from. A previewed role takes precedence over the user's own.
        const std::optional<QString> branch = _branchId;
        const PermissionService& perms = PermissionService::instance();
        const QString role
            = perms.previewRoleKey() ? *perms.previewRoleKey() : perms.roleKey().value_or(QString());
        if (!branch) {
            _error = QStringLiteral("no_branch");
            _loading = false;
            rebuild();
            co_return;
        }
        auto& db = platform::backend::BackendClient::instance();
        const Json b = co_await db.from(QStringLiteral("branches"))
                           .select(QStringLiteral("brand_id"))
                           .eq(QStringLiteral("id"), *branch)
                           .maybeSingle()
                           .execute();
        if (!self)
            co_return;
        // A branch row that was not found and one with an empty brand_id both end as "no_brand".
        const QString brand = b.is_object() ? rowText(b, "brand_id") : QString();
        if (brand.isEmpty()) {
            self->_error = QStringLiteral("no_brand");
            self->_loading = false;
            self->rebuild();
            co_return;
        }
        self->_brandId = brand;
        const QString user = reqSignedInUserId().value_or(QString());
        if (!user.isEmpty()) {
            const Json m = co_await db.from(QStringLiteral("tenant_users"))
                               .select(QStringLiteral("department"))
                               .eq(QStringLiteral("user_id"), user)
                               .maybeSingle()
                               .execute();
            if (!self)
                co_return;
            // The department stored for the user wins, and the role is asked only when that is
            // empty. If neither gives one, or nobody is signed in, _locked is not set here and the
            // department chips can be used.
            QString dept = m.is_object() ? rowText(m, "department") : QString();
            if (dept.isEmpty())
                dept = reqDeptForRole(role);
            if (!dept.isEmpty()) {
                self->_locked = dept;
                self->_department = dept;
            }
        }
        co_await self->_loadProducts();
    } catch (...) {
        // The message is built before the check on the page, and the page is touched only after
        // it. A failure of either lookup replaces the whole body with the error view.
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        self->_error = why;
        self->_loading = false;
        self->rebuild();
    }
}

// Loads the active products of the current department and brand. It needs _brandId set, so it runs
// after the brand lookup or from a department change on a page that has passed it.
QCoro::Task<> StoreNewRequisitionPage::_loadProducts()
{
    QPointer<StoreNewRequisitionPage> self(this);
    // Each load takes the next number and compares it after the wait. If load 1 is still running
    // when load 2 starts, the answer of load 1 is dropped, be it rows or an error, and
    // loadedProducts() is not emitted for it.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        using platform::backend::Condition;
        using platform::backend::IsValue;
        // Products without a brand are offered along with those of the branch's brand, so the
        // condition on brand_id accepts null too.
        auto q = platform::backend::BackendClient::instance()
                     .from(QStringLiteral("product_master"))
                     .select(QStringLiteral("id, code, name_ar, name_en, unit, par_level, image_url"))
                     .orWhere({ Condition::eq(QStringLiteral("brand_id"), _brandId),
                         Condition::is(QStringLiteral("brand_id"), IsValue::Null) })
                     .eq(QStringLiteral("department"), _department)
                     .eq(QStringLiteral("is_active"), true);
        // Reading in pages needs a stated order, or rows could be repeated or missed between one
        // page and the next.
        const QList<FinanceOrderTerm> pageOrder { { QStringLiteral("code"),
            platform::backend::SortOrder::Descending } };
        Rows products = co_await readAllPages(std::move(q), pageOrder, true, 2000);
        if (!self || generation != self->_generation)
            co_return;
        self->_products = std::move(products);
        // The index is added to and not cleared, unlike _products. The cart can hold items of
        // departments viewed earlier, and the review sheet and the item rows still look them up
        // here; setBranch() is what empties it.
        for (const Json& p : self->_products)
            self->_index.insert(rowText(p, "id"), p);
        self->_loading = false;
        self->rebuild();
        self->rebuildList();
        emit self->loadedProducts();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        self->_error = why;
        self->_loading = false;
        self->rebuild();
        emit self->loadedProducts();
    }
}

// Shows the chosen lines in a sheet and waits for the answer. Nothing is written before the
// confirmation, and with no chosen line or a send already running no sheet opens.
QCoro::Task<> StoreNewRequisitionPage::_reviewAndSend()
{
    QPointer<StoreNewRequisitionPage> self(this);
    const QList<ReqCartLine> chosen = reqChosenLines(_cart);
    if (chosen.isEmpty() || _saving)
        co_return;
    const bool ar = AppState::instance().isArabic();
    const colmera::Scheme& sc = colmera::scheme();
    // The sheet is a child of the page and can be destroyed with it during the wait, hence the
    // guarded pointer and the check after it.
    QPointer<platform::ui::BottomSheet> sheet(new platform::ui::BottomSheet(this, 0.75));
    sheet->setObjectName(QStringLiteral("reviewSheet"));
    sheet->setPanelColor(sc.surface);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(18, 12, 18, 16);
    col->setSpacing(8);
    col->addWidget(invLabel(
        ar ? QStringLiteral("أنت تطلب:") : QStringLiteral("You're asking for:"), sc.ink, 17, true, content));
    for (const ReqCartLine& l : chosen) {
        auto* row = new QHBoxLayout;
        QLabel* q = invLabel(reqQtyText(l.quantity), colmera::accent, 13, true, content);
        q->setAlignment(Qt::AlignCenter);
        q->setMinimumSize(40, 28);
        paintPill(q, colmera::accent.name(),
            colmera::withOpacity(colmera::accentTint, 0.1).name(QColor::HexArgb), 6, QStringLiteral("0"));
        row->addWidget(q);
        // A product missing from the index gives a null value, shown as a dash with no unit, so
        // the line and its quantity still appear.
        const Json product = _index.value(l.productId, Json());
        row->addWidget(invLabel(product.is_object() ? reqItemName(product, ar) : QStringLiteral("—"), sc.ink,
                           14, false, content),
            1);
        row->addWidget(invLabel(
            product.is_object() ? rowText(product, "unit") : QString(), sc.mutedText, 12, false, content));
        col->addLayout(row);
    }
    auto* send
        = new QPushButton(ar ? QStringLiteral("إرسال الطلب") : QStringLiteral("Send request"), content);
    send->setObjectName(QStringLiteral("sendRequestButton"));
    send->setMinimumHeight(44);
    paintSolidButton(send, colmera::success.name(), 12, QStringLiteral("font-weight:700;"));
    connect(send, &QPushButton::clicked, sheet, [s = sheet.data()] { s->finishWith(true); });
    col->addWidget(send);
    sheet->setContent(content);
    sheet->open();
    co_await qCoro(sheet.data(), &QDialog::finished);
    if (!sheet)
        co_return;
    // The value is read before the sheet is released. Only the send button finishes the sheet with
    // true; the page is checked separately, as it may be gone as well.
    const bool go = sheet->value().toBool();
    sheet->deleteLater();
    if (self && go)
        co_await self->_save();
}

namespace {

// What sending the cart needs, taken from the page before the first await.
struct ReqSendJob {
    QList<QPair<QString, QList<ReqCartLine>>> groups;
    QString branch;
    QString brandId;
    std::optional<QString> userId;
    // A copy of the page's index, so the item rows can be built after the page is closed.
    QMap<QString, Json> index;
    bool ar = false;
};

// A send can succeed in part, so the outcome lists what went through beside the one failure that
// stopped it.
struct ReqSent {
    QStringList depts; // the departments sent
    QStringList productIds; // the lines sent
    QString failure; // empty when every department was sent
    QString failedDept;
};

// Sends one requisition per department, header before lines; touches no page, so the
// send finishes when the page is closed.
QCoro::Task<ReqSent> reqSend(ReqSendJob job)
{
    ReqSent out;
    // Departments are sent one after another, and the first failure ends the loop. With three
    // groups where the second fails, depts holds the first, failedDept names the second, and the
    // third is not tried, so its lines stay in the cart for a retry.
    for (const auto& [dept, lines] : job.groups) {
        auto& db = platform::backend::BackendClient::instance();
        // A send of the same lines whose outcome is unknown left its header id: the
        // repeat takes it, so the header and its lines are recognised, not doubled.
        const UnsettledWrite pending(QStringLiteral("store requisition"),
            Json { reqHeaderRow(job.branch, job.brandId, dept, job.userId), reqItemRows({}, lines, job.index) });
        // The key above is built with no record id in it, neither in the header nor in the items,
        // so a repeat of the same lines matches the earlier attempt. The kept id is used only when
        // there is exactly one; otherwise a new one is made.
        const std::optional<QStringList> kept = pending.kept();
        const QString headerId = kept && kept->size() == 1 ? kept->front() : newRecordId();
        try {
            Json row = reqHeaderRow(job.branch, job.brandId, dept, job.userId);
            // The id is chosen here and not left to the database, so it is known even when the
            // insert's answer gets lost.
            row["id"] = headerId.toStdString();
            const Json header = co_await db.from(QStringLiteral("store_requisitions"))
                                    .insert(std::move(row))
                                    .select()
                                    .single()
                                    .execute();
            const QString newId = rowText(header, "id");
            // Refused items take the header out again, so a second send does not leave
            // an empty requisition behind; items whose outcome is unknown leave it for
            // the repeat.
            HeaderLines items;
            items.linesTable = QStringLiteral("store_requisition_items");
            items.lines = reqItemRows(newId, lines, job.index);
            items.headerTable = QStringLiteral("store_requisitions");
            items.headerId = newId;
            items.headerNotKnown = trL(
                QStringLiteral("Not known: whether the requisition saved without its items was taken out again."), job.ar);
            items.headerLeft = QStringLiteral(" — the requisition was saved without its items");
            co_await insertLinesOrTakeBackHeader(std::move(items));
            // Reached only when header and lines are both in; any exception before it goes to the
            // catch below instead.
            pending.settled();
        } catch (...) {
            // The exception is handed on with the header id, which is how a later repeat can find
            // that id through kept().
            const std::exception_ptr failed = std::current_exception();
            out.failure = friendlyError(failed);
            out.failedDept = dept;
            pending.failed(failed, { headerId });
        }
        // The failure text doubles as the flag for a failed department. The department and its
        // products are listed as sent only past this point.
        if (!out.failure.isEmpty())
            break;
        out.depts << dept;
        for (const ReqCartLine& l : lines)
            out.productIds << l.productId;
    }
    co_return out;
}

} // namespace

// Takes the cart as it is now, marks the page as saving and starts the send. _saving blocks a
// second send and a change of branch until one of the two callbacks clears it.
QCoro::Task<> StoreNewRequisitionPage::_save()
{
    const QList<ReqCartLine> chosen = reqChosenLines(_cart);
    if (chosen.isEmpty() || _saving)
        co_return;
    _saving = true;
    rebuild();
    ReqSendJob job;
    job.ar = AppState::instance().isArabic();
    job.branch = _branchId.value_or(QString());
    job.userId = reqSignedInUserId();
    job.groups = reqSplitByDepartment(chosen);
    job.brandId = _brandId;
    job.index = _index;
    // Copied out because the job is moved into reqSend() below, while the callback still needs the
    // language.
    const bool ar = job.ar;
    co_await reportWhileAlive(this, reqSend(std::move(job)), [ar](StoreNewRequisitionPage& page, ReqSent sent) {
        // Sent lines leave the cart, so a retry after a later failure sends only what is
        // still missing.
        for (const QString& id : sent.productIds) {
            // The line is looked up again by product id, since positions noted before the send may
            // no longer hold. Its quantity goes to 0 and the line itself stays.
            const int i = page.cartIndex(id);
            if (i >= 0)
                page._cart[i].quantity = 0;
        }
        page._saving = false;
        // On full success the signals go out before the page is popped, and no redraw is needed
        // for a page that is leaving.
        if (sent.failure.isEmpty()) {
            emit page.sent();
            emit page.saveDone({});
            platform::ui::Navigator::popFrom(&page);
            return;
        }
        QString message = QStringLiteral("Error: ") + sent.failure;
        // Some departments were saved before the failure, so the message names both sides and
        // sent() is emitted here too.
        if (!sent.depts.isEmpty()) {
            message += ar ? QStringLiteral(" — أُرسل: %1؛ لم يُرسل: %2")
                                .arg(storeNewDeptSentText(sent.depts, ar), reqDeptLabel(sent.failedDept, ar))
                          : QStringLiteral(" — sent: %1; not sent: %2")
                                .arg(storeNewDeptSentText(sent.depts, ar), reqDeptLabel(sent.failedDept, ar));
            emit page.sent();
        }
        page.rebuild();
        page.rebuildList();
        platform::ui::showSnackBar(&page, message, kStoreNewErrorRed);
        emit page.saveDone(message);
    }, [](StoreNewRequisitionPage& page, std::exception_ptr failure) {
        page._saving = false;
        page.rebuild();
        const QString message = failureLine(QStringLiteral("Error: "), failure);
        platform::ui::showSnackBar(&page, message, kStoreNewErrorRed);
        emit page.saveDone(message);
    });
}

// Draws everything below the branch picker anew from the current state: the error view alone, or
// departments, search, list or loading sign, and the review button. The rows are not filled here;
// that is the work of rebuildList().
void StoreNewRequisitionPage::rebuild()
{
    const bool ar = AppState::instance().isArabic();
    const colmera::Scheme& sc = colmera::scheme();
    if (!_body) {
        _body = new QWidget(this);
        _col->addWidget(_body, 1);
    }
    // The search field outlives redraws so typing keeps its focus.
    if (!_searchField) {
        _searchField = new QLineEdit;
        _searchField->setObjectName(QStringLiteral("catalogueSearch"));
        _searchField->setPlaceholderText(
            ar ? QStringLiteral("ابحث بالاسم أو الكود") : QStringLiteral("Search name or code"));
        _searchField->setClearButtonEnabled(true);
        _searchField->addAction(
            QIcon(shellIconPixmap(QStringLiteral("search"), sc.mutedText, 16)), QLineEdit::LeadingPosition);
        QPointer<StoreNewRequisitionPage> self(this);
        connect(_searchField, &QLineEdit::textEdited, this, [self](const QString& t) {
            if (self)
                self->setSearch(t);
        });
    }
    // The list host sits inside the old scroll area and would be deleted with it, so it is
    // detached before the old children go.
    if (_listHost) {
        _listHost->setParent(nullptr);
    }
    // Focus has to be read before the field is detached, as a widget loses it when its parent
    // changes; it is given back once the field is in the new layout.
    const bool searchHadFocus = _searchField->hasFocus();
    _searchField->setParent(nullptr);
    // A widget takes a new layout only when it has none, so the old one is deleted first. Deleting
    // it leaves the widgets alone, which is why they are removed separately.
    delete _body->layout();
    // Deletion is deferred because this can run from a click on one of these very widgets, such as
    // a department chip.
    for (QWidget* w : _body->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        w->deleteLater();
    auto* col = new QVBoxLayout(_body);
    col->setContentsMargins(14, 10, 14, 14);
    col->setSpacing(10);
    if (_error) {
        QLabel* e = invLabel(errorText(), sc.mutedText, 15, false, _body);
        e->setObjectName(QStringLiteral("errorView"));
        e->setAlignment(Qt::AlignCenter);
        e->setWordWrap(true);
        col->addWidget(e, 1);
        // The old button is already due for deletion, so the pointer must not keep referring to
        // it.
        _send = nullptr;
        return;
    }
    auto* depts = new QHBoxLayout;
    depts->setSpacing(8);
    if (_locked) {
        depts->addWidget(new QLabel(_body));
        static_cast<QLabel*>(depts->itemAt(0)->widget())
            ->setPixmap(shellIconPixmap(QStringLiteral("lock"), colmera::accent, 18));
        QLabel* l = invLabel(reqDeptLabel(*_locked, ar), sc.ink, 14, true, _body);
        l->setObjectName(QStringLiteral("lockedDept"));
        depts->addWidget(l);
    } else {
        QPointer<StoreNewRequisitionPage> self(this);
        for (const char* d : { "kitchen", "bar", "shisha", "general" }) {
            const QString dept = QString::fromLatin1(d);
            auto* chip = new platform::ui::ChoiceChip(reqDeptLabel(dept, ar), _body);
            chip->setObjectName(QStringLiteral("deptChip_") + dept);
            chip->setCheckable(true);
            chip->setChecked(_department == dept);
            // Matches setDepartment(), which ignores a change during a load.
            chip->setEnabled(!_loading);
            chip->setSelectedColor(colmera::accent);
            connect(chip, &QAbstractButton::clicked, this, [self, dept] {
                if (self)
                    self->setDepartment(dept);
            });
            depts->addWidget(chip);
        }
    }
    depts->addStretch();
    col->addLayout(depts);
    _searchField->setParent(_body);
    col->addWidget(_searchField);
    // Changing a widget's parent hides it, so the field has to be shown again.
    _searchField->show();
    if (searchHadFocus)
        _searchField->setFocus();
    QLabel* help = invLabel(ar ? QStringLiteral("اضغط + بجانب كل صنف تحتاجه، ثم \"مراجعة وإرسال\"")
                               : QStringLiteral("Tap ＋ next to each item you need, then \"Review & send\"."),
        sc.mutedText, 12, false, _body);
    // The text is set a second time because the check needs the font of the finished label.
    help->setText(storeNewPlus(help->text(), help->font()));
    help->setWordWrap(true);
    col->addWidget(help);
    if (_loading) {
        col->addWidget(new LoadingWidget({}, _body), 1);
    } else {
        QScrollArea* scroll = platform::ui::clearScrollArea(_body);
        scroll->setObjectName(QStringLiteral("productList"));
        // Made once, the first time the page is drawn without an error or a load in progress.
        // Until then _list is null and rebuildList() returns at once.
        if (!_listHost) {
            _listHost = new QWidget;
            _list = new QVBoxLayout(_listHost);
            _list->setContentsMargins(0, 0, 0, 0);
            _list->setSpacing(6);
        }
        scroll->setWidget(_listHost);
        col->addWidget(scroll, 1);
    }
    // Three states: "..." during a send, the count when something is chosen, as in "Review & send
    // (3)", and otherwise a hint. The button is enabled only in the second.
    const int n = _selectedCount();
    QString label;
    if (_saving)
        label = QStringLiteral("...");
    else if (n > 0)
        label = (ar ? QStringLiteral("مراجعة وإرسال") : QStringLiteral("Review & send"))
            + QStringLiteral(" (%1)").arg(n);
    else
        label = ar ? QStringLiteral("اضغط + بجانب ما تحتاجه") : QStringLiteral("Tap ＋ on what you need");
    _send = new QPushButton(label, _body);
    _send->setObjectName(QStringLiteral("reviewButton"));
    // A button reads "&" as the mark of its shortcut: doubled, it shows as written.
    _send->setText(storeNewPlus(label, _send->font()).replace(QLatin1Char('&'), QStringLiteral("&&")));
    _send->setMinimumHeight(46);
    _send->setEnabled(!_saving && n > 0);
    paintSolidButton(_send, colmera::accent.name(), 12, QStringLiteral("font-weight:700;"),
        colmera::withOpacity(colmera::accentTint, 0.4).name(QColor::HexArgb));
    QPointer<StoreNewRequisitionPage> self(this);
    connect(_send, &QPushButton::clicked, this, [self] {
        if (self)
            self->_reviewAndSend();
    });
    col->addWidget(_send);
}

// Replaces all rows with the products that match the search. Quantities are read back from the
// cart, so a row filtered out and shown again has kept its number.
void StoreNewRequisitionPage::rebuildList()
{
    if (!_list)
        return;
    while (QLayoutItem* item = _list->takeAt(0)) {
        // The stretch at the end has no widget, only a layout item. Row widgets are deleted later
        // and not at once, since the click that led here may come from a button inside one.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const bool ar = AppState::instance().isArabic();
    const colmera::Scheme& sc = colmera::scheme();
    const Rows shown = shownProducts();
    if (shown.empty()) {
        QLabel* none = invLabel(ar ? QStringLiteral("لا توجد أصناف") : QStringLiteral("No items"),
            sc.mutedText, 14, false, _listHost);
        none->setObjectName(QStringLiteral("noItems"));
        none->setAlignment(Qt::AlignCenter);
        _list->addWidget(none);
        _list->addStretch();
        return;
    }
    QPointer<StoreNewRequisitionPage> self(this);
    for (const Json& p : shown) {
        // Comes before the quantity is read, and gives the product its cart line and department.
        noteShown(p);
        const QString id = rowText(p, "id");
        const double q = quantityOf(id);
        auto* row = new QWidget(_listHost);
        row->setObjectName(QStringLiteral("productRow"));
        row->setProperty("productId", id);
        row->setAttribute(Qt::WA_StyledBackground);
        if (q > 0)
            paintBox(row, colmera::withOpacity(colmera::accentTint, 0.07), {}, 12,
                QStringLiteral("border:1.5px solid %1;").arg(colmera::accent.name()));
        else
            paintBox(row, sc.surface, sc.line, 12);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(10, 8, 10, 8);
        h->setSpacing(10);
        QLabel* thumb = invProductThumb(rowText(p, "image_url"), 40, row);
        h->addWidget(thumb);
        auto* names = new QVBoxLayout;
        names->setSpacing(0);
        names->addWidget(invLabel(reqItemName(p, ar), sc.ink, 14, true, row));
        const QString unit = rowText(p, "unit").trimmed();
        if (!unit.isEmpty())
            names->addWidget(invLabel(unit, sc.mutedText, 12, false, row));
        h->addLayout(names, 1);
        QPushButton* minus = invStepButton(QStringLiteral("−"), q > 0, row);
        minus->setObjectName(QStringLiteral("productMinus"));
        connect(minus, &QPushButton::clicked, this, [self, id] {
            if (self)
                self->minus(id);
        });
        h->addWidget(minus);
        auto* value = new QPushButton(reqQtyText(q), row);
        value->setObjectName(QStringLiteral("productQty"));
        value->setFlat(true);
        value->setMinimumWidth(36);
        paintTextButton(value, (q > 0 ? colmera::accent : sc.mutedText).name());
        connect(value, &QPushButton::clicked, this, [self, id] {
            // The number can be typed only for an item already in the request; from 0 the plus
            // button comes first.
            if (!self || self->quantityOf(id) <= 0)
                return;
            // The page and id are passed as parameters and not captured: a coroutine copies its
            // parameters into its frame, while captures would vanish with this temporary lambda at
            // the first wait. A dismissed question gives no answer and leaves the quantity as it
            // was.
            [](QPointer<StoreNewRequisitionPage> page, QString pid) -> QCoro::Task<> {
                const bool ar = AppState::instance().isArabic();
                const std::optional<double> answer = co_await invAskQuantity(page,
                    ar ? QStringLiteral("الكمية") : QStringLiteral("How many?"), page->quantityOf(pid),
                    QString(), ar);
                if (page && answer)
                    page->setQuantity(pid, *answer);
            }(self, id);
        });
        h->addWidget(value);
        QPushButton* plusB = invStepButton(QStringLiteral("+"), true, row);
        plusB->setObjectName(QStringLiteral("productPlus"));
        connect(plusB, &QPushButton::clicked, this, [self, id] {
            if (self)
                self->plus(id);
        });
        h->addWidget(plusB);
        _list->addWidget(row);
    }
    _list->addStretch();
}

} // namespace app
