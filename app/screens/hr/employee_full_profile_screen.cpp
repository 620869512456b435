/*
 * Shows one employee's profile with a header and four tabs for information, documents, bank
 * accounts and allowances, and lets the user change each part. _load gathers the employee row,
 * private fields, photo, documents, accounts and allowances, stores them in members together, and
 * rebuild draws the screen from those members. Photo, document, bank and allowance changes are
 * packed into a write function and go through _write, which shares the _writing flag and supplies
 * _load as the reread step. Edits to the employee's own fields take a separate path through
 * _submitEdit and EditApproval, where they are applied at once or sent for approval. Coroutines
 * check a QPointer after waiting, because the screen can be closed while a request is running.
 */
#include "app/screens/hr/employee_full_profile_screen.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/screen_scaffold.h"

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/employee_private.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/hr_kit.h"
#include "app/screens/hr/people_ui.h"
#include "app/services/edit_approval.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/media_type.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/storage_bucket.h"
#include "platform/clock/clock.h"
#include "platform/http/http_transport.h"
#include "platform/launcher/launcher.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <stdexcept>

namespace app {

namespace {

// _load signs photo links from this bucket and _uploadPhoto writes to it, so both must use the
// same name.
const QString& profilePhotoBucket()
{
    static const QString b = QStringLiteral("employee-photos");
    return b;
}
// Shared by _uploadDocument, which writes here, and _openDoc, which signs links to what was
// written.
const QString& profileDocBucket()
{
    static const QString b = QStringLiteral("employee-documents");
    return b;
}

// Any failure ends in a null pixmap: a network error, a status outside 200 to 299, or bytes that
// do not decode. The caller therefore needs no error handling, and _header falls back to the
// initial.
QCoro::Task<QPixmap> profileFetchPhoto(QString link)
{
    try {
        platform::http::HttpRequest request;
        request.url = QUrl(link);
        request.timeoutMs = 20000;
        const auto response
            = co_await platform::backend::BackendClient::instance().transport().send(std::move(request));
        QPixmap p;
        if (response.status >= 200 && response.status < 300)
            p.loadFromData(response.body);
        co_return p;
    } catch (...) {
        co_return QPixmap();
    }
}

// Returns a d by d pixmap with the picture clipped to a circle.
QPixmap profileCircle(const QPixmap& src, int d)
{
    QPixmap out(d, d);
    // A new pixmap has undefined contents, so the corners outside the circle must be cleared
    // explicitly.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addEllipse(0, 0, d, d);
    p.setClipPath(path);
    // The picture is scaled until it covers the square, and what sticks out is cut off at the
    // right or bottom. With d = 72, a 512 by 256 photo becomes 144 by 72 and its left half is
    // shown.
    p.drawPixmap(0, 0, src.scaled(d, d, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    return out;
}

QWidget* profileRow(
    const QString& label, const QString& value, QWidget* parent, const QColor& valueColor = {})
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 3, 0, 3);
    h->addWidget(peopleText(app::tr(label), 13, QFont::Normal, colmera::scheme().mutedText, w));
    h->addStretch();
    auto* v = peopleText(
        value, 13, QFont::DemiBold, valueColor.isValid() ? valueColor : colmera::scheme().ink, w);
    // The object name uses the untranslated label, so a value can be found by the same name in any
    // language.
    v->setObjectName(QStringLiteral("value:") + label);
    h->addWidget(v);
    return w;
}

// The rows are built under another parent and are moved into the card here, which then owns them.
QWidget* profileInfoCard(const QString& title, const QList<QWidget*>& rows, QWidget* parent)
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setSpacing(2);
    v->addWidget(peopleText(app::tr(title).toUpper(), 11, QFont::Bold, colmera::scheme().mutedText, w));
    for (QWidget* r : rows) {
        r->setParent(w);
        v->addWidget(r);
    }
    return peopleCard(w, parent);
}

QPushButton* profileButton(const QString& label, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setMinimumHeight(40);
    hrFilledButtonLook(
        b, colmera::accent, 10, QStringLiteral("font-weight:700;padding:0 14px;"), colmera::mutedText);
    return b;
}

// The button under a tab's cards that opens its add sheet.
QPushButton* profileAddButton(
    const QString& label, const QString& name, QWidget* tab, QWidget* screen, std::function<void()> open)
{
    auto* add = profileButton(label, tab);
    add->setObjectName(name);
    // The screen is the connection's context, so the handler is dropped if the screen is destroyed
    // first.
    QObject::connect(add, &QPushButton::clicked, screen, std::move(open));
    return add;
}

// Puts `bytes` at `path` in `bucket`, replacing what was there.
QCoro::Task<> profileStore(QString bucket, QString path, QByteArray bytes, QByteArray contentType)
{
    platform::backend::UploadOptions options;
    options.contentType = contentType;
    options.upsert = true;
    co_await platform::backend::BackendClient::instance().storage(bucket).upload(path, bytes, options);
}

// The picked bytes' image type; none (said on `screen`) when they are not an image.
std::optional<SniffedType> profileImageType(QWidget* screen, const QByteArray& bytes)
{
    // The type is judged from the bytes themselves, and callers use the result for the content
    // type and, for documents, the file extension.
    std::optional<SniffedType> type = sniffImageType(bytes);
    if (!type)
        platform::ui::showSnackBar(screen,
            app::tr(QStringLiteral("Could not save: ")) + app::tr(QStringLiteral("not an image")),
            colmera::danger);
    return type;
}

} // namespace

// Tells whether this user's edits take effect directly. It returns a reference to a stored
// function, so assigning to it replaces the rule for later calls; the default asks AppState each
// time it is called.
std::function<bool()>& EmployeeFullProfileScreen::applyAtOnce()
{
    static std::function<bool()> f = [] { return AppState::instance().canAccessSettings(); };
    return f;
}

// These strings are written to doc_name and compared exactly when the tiles are drawn. Changing
// one would leave rows stored under the old text without a tile.
const QStringList& EmployeeFullProfileScreen::documentTypes()
{
    static const QStringList t { QStringLiteral("National ID"), QStringLiteral("Health Certificate"),
        QStringLiteral("Education Certificate"), QStringLiteral("Military Service"), QStringLiteral("CV"),
        QStringLiteral("Police Clearance"), QStringLiteral("Birth Certificate"),
        QStringLiteral("Employment Contract"), QStringLiteral("Medical Insurance Card"),
        QStringLiteral("Other") };
    return t;
}
// The chosen text is saved unchanged as bank_name, so a change here affects new accounts only.
const QStringList& EmployeeFullProfileScreen::bankNames()
{
    static const QStringList t { QStringLiteral("CIB"), QStringLiteral("QNB"), QStringLiteral("NBE"),
        QStringLiteral("Banque Misr"), QStringLiteral("HSBC"), QStringLiteral("Alex Bank"),
        QStringLiteral("Cash") };
    return t;
}
// The chosen text becomes part of the key that _saveAllowance upserts on, so a renamed type would
// create a new row beside the old one.
const QStringList& EmployeeFullProfileScreen::allowanceTypes()
{
    static const QStringList t { QStringLiteral("Transportation"), QStringLiteral("Housing"),
        QStringLiteral("Meals"), QStringLiteral("Mobile"), QStringLiteral("Other") };
    return t;
}

EmployeeFullProfileScreen::EmployeeFullProfileScreen(QString employeeId, QString displayName, QWidget* parent)
    : QWidget(parent)
    , _id(std::move(employeeId))
    , _name(std::move(displayName))
{
    // The column must exist before rebuild, which fills it. The callback lets the column start a
    // fresh load.
    _col = hrScreenColumn(this, QStringLiteral("EmployeeFullProfileScreen"), [this] { _load(); });
    rebuild();
    _load();
}

// Changes the tab using the data already in memory; nothing is fetched.
void EmployeeFullProfileScreen::setTab(int i)
{
    _tab = i;
    rebuild();
}

// Fetches the profile step by step and publishes it only when the last step is done. If a required
// step fails, the members keep their earlier values and the error line is passed to settleLoad.
QCoro::Task<> EmployeeFullProfileScreen::_load()
{
    QPointer<EmployeeFullProfileScreen> self(this);
    // Each load takes the next number. If load 1 is still waiting when load 2 starts, load 1 later
    // finds 2 in the member, drops its result and leaves the loading flag for load 2 to settle.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        auto& db = platform::backend::BackendClient::instance();
        const Json found
            = co_await db.from(QStringLiteral("employees"))
                  .select(QStringLiteral("id, name, ihalvern_id, tenant_id, photo_url, phone, role, "
                                         "hire_date, branch_name, department, is_active"))
                  .eq(QStringLiteral("id"), _id)
                  .single()
                  .execute();
        // The screen may have been destroyed during the wait, so this test must come before any
        // further use of a member such as _id.
        if (!self)
            co_return;
        Rows one;
        one.push_back(found);
        // The select above does not ask for salary, national_id or insurance_no, so the values
        // that the header and the Info tab read under those names can only come from this merge.
        const Rows merged = co_await EmployeePrivate::merge(std::move(one));
        if (!self)
            co_return;
        const Json emp = merged.front();
        // A photo is recorded either as a complete link or as an object path in the bucket. Only
        // the second kind needs a signed link, which is requested for 3600 seconds, one hour.
        const PhotoRef ref = photoRef(rowText(emp, "photo_url"));
        QString link = ref.link;
        if (!ref.objectPath.isEmpty()) {
            try {
                link = co_await db.storage(profilePhotoBucket()).createSignedUrl(ref.objectPath, 3600);
            } catch (...) {
                // A photo that cannot be signed is no reason to lose the profile, so the inner
                // catch clears the link and the load goes on without a picture.
                link.clear();
            }
            if (!self)
                co_return;
        }
        Rows docs;
        const Json& code = rowField(emp, "ihalvern_id");
        // Documents are tied to the employee by this code and not by the row id. Without a code
        // the query is skipped and the document list stays empty.
        if (!code.is_null()) {
            const Json d = co_await db.from(QStringLiteral("employee_documents"))
                               .select(QStringLiteral("id, doc_name, doc_path, file_name, uploaded_on"))
                               .eq(QStringLiteral("ihalvern_id"), code)
                               .limit(50)
                               .execute();
            if (!self)
                co_return;
            docs = rowsOf(d);
        }
        const Json banks = co_await db.from(QStringLiteral("employee_bank_accounts"))
                               .select(QStringLiteral("id, bank_name, account_number, is_primary"))
                               .eq(QStringLiteral("employee_id"), _id)
                               .limit(20)
                               .execute();
        if (!self)
            co_return;
        const Json allowances = co_await db.from(QStringLiteral("employee_allowances"))
                                    .select(QStringLiteral("id, allowance_type, amount"))
                                    .eq(QStringLiteral("employee_id"), _id)
                                    .limit(50)
                                    .execute();
        if (!self)
            co_return;
        // The picture is downloaded here as part of the load, so rebuild can draw it from memory
        // when tabs are switched.
        QPixmap photo;
        if (!link.isEmpty()) {
            QPixmap fetched = co_await profileFetchPhoto(link);
            photo = fetched;
        }
        // The generation is compared right before publishing, with no wait between the test and
        // the assignments, so an older result cannot overwrite a newer one.
        if (!self || generation != self->_generation)
            co_return;
        // The members are set before settleLoad, because the rebuild handed to it draws from them.
        self->_emp = emp;
        self->_photoUrl = link;
        self->_photo = photo;
        self->_docs = docs;
        self->_banks = rowsOf(banks);
        self->_allowances = rowsOf(allowances);
        settleLoad(self.data(), self->_loading, &EmployeeFullProfileScreen::rebuild);
    } catch (...) {
        // The text is taken inside the catch block, the only place where the current exception is
        // available.
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &EmployeeFullProfileScreen::rebuild,
            failureLine(QStringLiteral("Could not load employee profile: "), why));
    }
}

// Draws the whole screen again from the members. While loading, it stops after the title bar and
// the loading widget, so the tab builders run only once loading has ended.
void EmployeeFullProfileScreen::rebuild()
{
    while (QLayoutItem* item = _col->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    QPointer<EmployeeFullProfileScreen> self(this);
    QWidget* actions = nullptr;
    // The Edit button is left out during a load, since its form is filled from _emp, which may be
    // about to change.
    if (!_loading) {
        actions
            = peopleToolButton(platform::ui::Glyph::Plus, app::tr(QStringLiteral("Edit")), nullptr, [self] {
                  if (self)
                      self->_editEmployee();
              });
        actions->setObjectName(QStringLiteral("editButton"));
    }
    _col->addWidget(new AppTopBar(_name, app::tr(rowText(_emp, "role")), actions, this));
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(10);
    col->addWidget(_header());
    // The order of these titles fixes the tab numbers used below: 1 is Documents, 2 is Bank and 3
    // is Allowances. Any other number shows Info.
    auto* tabs = peopleTabs({ QStringLiteral("Info"), QStringLiteral("Documents"), QStringLiteral("Bank"),
                                QStringLiteral("Allowances") },
        page);
    tabs->setObjectName(QStringLiteral("profileTabs"));
    // The current tab is passed in because the tab bar is new after each rebuild and has no memory
    // of the choice.
    hrTabsOnTap(tabs, this, _tab, [this](int i) { setTab(i); });
    col->addWidget(tabs);
    QWidget* body = _tab == 1 ? _documentsTab()
        : _tab == 2           ? _bankTab()
        : _tab == 3           ? _allowancesTab()
                              : _infoTab();
    col->addWidget(body);
    col->addStretch();
    _col->addWidget(peopleScroll(page, this), 1);
}

// Builds the card with the photo button, name, role and pay line. The photo is itself the button
// that starts an upload.
QWidget* EmployeeFullProfileScreen::_header()
{
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setSpacing(14);
    auto* photo = new QPushButton(w);
    photo->setObjectName(QStringLiteral("photo"));
    photo->setFixedSize(72, 72);
    photo->setFlat(true);
    photo->setToolTip(app::tr(QStringLiteral("Change photo")));
    // A null pixmap covers both an employee without a photo and one whose download failed; both
    // show the first letter of the name.
    if (!_photo.isNull()) {
        photo->setIcon(QIcon(profileCircle(_photo, 72)));
        photo->setIconSize(QSize(72, 72));
        paintBareButton(photo);
    } else {
        photo->setText(_name.isEmpty() ? QStringLiteral("?") : _name.left(1).toUpper());
        hrInitialLook(photo, colmera::accent, colmera::white, 36, 26);
    }
    QPointer<EmployeeFullProfileScreen> self(this);
    connect(photo, &QPushButton::clicked, this, [self] {
        if (self)
            self->_uploadPhoto();
    });
    h->addWidget(photo);
    auto* v = new QVBoxLayout;
    v->setSpacing(3);
    v->addWidget(peopleText(_name, 18, QFont::Bold, colmera::scheme().ink, w));
    v->addWidget(peopleText(app::tr(rowText(_emp, "role")), 13, QFont::Normal, colmera::scheme().mutedText, w));
    // Base and allowances are shown side by side and not added up here; their sum is the Gross row
    // of the Info tab.
    const double base = rowNumber(_emp, "salary");
    auto* pay = peopleText(app::tr(QStringLiteral("Base")) + QStringLiteral(": ") + withCurrency(fmtNum(base), QLatin1Char(' '))
            + QStringLiteral(" + ") + app::tr(QStringLiteral("Allowances")) + QStringLiteral(": ")
            + withCurrency(fmtNum(allowancesTotal(_allowances)), QLatin1Char(' ')),
        12, QFont::DemiBold, colmera::accentInk(), w);
    pay->setObjectName(QStringLiteral("payLine"));
    v->addWidget(pay);
    h->addLayout(v, 1);
    return peopleCard(w, nullptr);
}

QWidget* EmployeeFullProfileScreen::_infoTab()
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    // An empty or absent field is shown as a dash, so the rows keep their place and shape.
    const auto orDash = [this](std::string_view c) {
        const QString s = rowText(_emp, c);
        return s.isEmpty() ? QStringLiteral("-") : s;
    };
    const QString phone = rowText(_emp, "phone");
    QWidget* phoneRow = nullptr;
    // A phone made only of spaces counts as missing, and it gets a plain row without a call
    // button.
    if (phone.trimmed().isEmpty()) {
        phoneRow = profileRow(QStringLiteral("Phone"), QStringLiteral("-"), w);
    } else {
        phoneRow = new QWidget(w);
        auto* h = new QHBoxLayout(phoneRow);
        h->setContentsMargins(0, 3, 0, 3);
        h->addWidget(peopleText(
            app::tr(QStringLiteral("Phone")), 13, QFont::Normal, colmera::scheme().mutedText, phoneRow));
        h->addStretch();
        auto* call = new QPushButton(QStringLiteral("☎ ") + phone, phoneRow);
        call->setObjectName(QStringLiteral("callPhone"));
        call->setFlat(true);
        hrLinkLook(call, colmera::accentInk(), 600);
        QPointer<EmployeeFullProfileScreen> self(this);
        connect(call, &QPushButton::clicked, this, [self, phone] {
            QString digits = phone;
            // Spaces are removed for the tel link only, and the button keeps the number as it was
            // entered: "12 34 56" is dialled as 123456.
            digits.remove(QRegularExpression(QStringLiteral("\\s")));
            QUrl url;
            url.setScheme(QStringLiteral("tel"));
            url.setPath(digits);
            // The launch is tried first, and the message needs the screen, so `self` is tested
            // only when the launch has failed.
            if (!platform::launcher::launcher().openExternal(url) && self)
                platform::ui::showSnackBar(
                    self, app::tr(QStringLiteral("Could not start call")), colmera::danger);
        });
        h->addWidget(call);
    }
    // National ID and insurance number share this test. When it fails they show the same dash as
    // an empty field, so the row does not reveal whether a value exists.
    const bool priv = privateVisible(_emp);
    v->addWidget(profileInfoCard(QStringLiteral("Personal"),
        { profileRow(QStringLiteral("Employee Code"), orDash("ihalvern_id"), w), phoneRow,
            profileRow(QStringLiteral("National ID"), priv ? orDash("national_id") : QStringLiteral("-"), w),
            profileRow(QStringLiteral("Hire Date"), orDash("hire_date"), w),
            profileRow(
                QStringLiteral("Insurance No."), priv ? orDash("insurance_no") : QStringLiteral("-"), w),
            profileRow(QStringLiteral("Branch"), orDash("branch_name"), w),
            profileRow(QStringLiteral("Department"), app::tr(orDash("department")), w),
            profileRow(QStringLiteral("Status"),
                app::tr(rowField(_emp, "is_active") == Json(true) ? QStringLiteral("Active")
                                                               : QStringLiteral("Inactive")),
                w) },
        w));
    // Gross is worked out here from the loaded rows: a base of 10000 with allowances of 1500 and
    // 500 gives 12000.
    const double base = rowNumber(_emp, "salary"), allow = allowancesTotal(_allowances);
    v->addWidget(profileInfoCard(QStringLiteral("Payroll Summary"),
        { profileRow(QStringLiteral("Base Salary"), fmtEgp(base), w),
            profileRow(QStringLiteral("Total Allowances"), fmtEgp(allow), w),
            profileRow(QStringLiteral("Gross"), fmtEgp(base + allow), w) },
        w));
    return w;
}

// Draws one tile for each entry of documentTypes, present or not, so the tab also serves as a list
// of what is missing.
QWidget* EmployeeFullProfileScreen::_documentsTab()
{
    auto* w = new QWidget;
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    QPointer<EmployeeFullProfileScreen> self(this);
    int i = 0;
    for (const QString& type : documentTypes()) {
        // Points into _docs and is valid only while this method builds the tile. Handlers get a
        // copy of the path instead, since the next load replaces _docs.
        const Json* first = nullptr;
        for (const Json& d : _docs)
            if (rowText(d, "doc_name") == type) {
                first = &d;
                break;
            }
        auto* tile = new QWidget;
        auto* v = new QVBoxLayout(tile);
        v->setSpacing(4);
        v->addWidget(peopleText((first ? QStringLiteral("✓ ") : QStringLiteral("⇪ ")) + app::tr(type), 13,
            QFont::DemiBold, first ? colmera::success : colmera::mutedText, tile));
        auto* row = new QHBoxLayout;
        // A row without a path still marks the type as present, but there is nothing to open, so
        // the View button is left out.
        if (first && !rowText(*first, "doc_path").isEmpty()) {
            auto* view = new QPushButton(app::tr(QStringLiteral("View")), tile);
            view->setObjectName(QStringLiteral("view:") + type);
            view->setFlat(true);
            const QString path = rowText(*first, "doc_path");
            connect(view, &QPushButton::clicked, this, [self, path] {
                if (self)
                    self->_openDoc(path);
            });
            row->addWidget(view);
        }
        auto* up = new QPushButton(app::tr(first ? QStringLiteral("Replace") : QStringLiteral("Upload")), tile);
        up->setObjectName(QStringLiteral("upload:") + type);
        connect(up, &QPushButton::clicked, this, [self, type] {
            if (self)
                self->_uploadDocument(type);
        });
        row->addWidget(up);
        row->addStretch();
        v->addLayout(row);
        QWidget* card = peopleCard(tile, w, {}, first ? colmera::success : QColor());
        card->setObjectName(first ? QStringLiteral("docPresent") : QStringLiteral("docMissing"));
        // Two tiles per row, filled from left to right: tile 5 goes to row 2, column 1, counting
        // from zero.
        grid->addWidget(card, i / 2, i % 2);
        ++i;
    }
    return w;
}

// Lists the accounts with a tag on the primary one. The visibility test is made once for the
// employee and applies to each account shown.
QWidget* EmployeeFullProfileScreen::_bankTab()
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    const bool priv = privateVisible(_emp);
    for (const Json& b : _banks) {
        auto* c = new QWidget;
        auto* h = new QHBoxLayout(c);
        auto* mid = new QVBoxLayout;
        mid->addWidget(peopleText(
            QStringLiteral("🏦 ") + rowText(b, "bank_name"), 14, QFont::DemiBold, colmera::scheme().ink, c));
        const QString account = rowText(b, "account_number");
        // Account numbers are private: shown whole only where the private fields are.
        auto* acc = peopleText(
            priv ? account : maskTail(account), 12, QFont::Normal, colmera::scheme().mutedText, c);
        acc->setObjectName(QStringLiteral("accountNumber"));
        mid->addWidget(acc);
        h->addLayout(mid, 1);
        if (rowFlag(b, "is_primary"))
            h->addWidget(
                peopleText(app::tr(QStringLiteral("Primary")), 11, QFont::Bold, colmera::success, c));
        QWidget* card = peopleCard(c, w);
        card->setObjectName(QStringLiteral("bankCard"));
        v->addWidget(card);
    }
    v->addWidget(profileAddButton(app::tr(QStringLiteral("Add Bank Account")), QStringLiteral("addBank"), w, this, [this] { _addBankAccount(); }));
    return w;
}

QWidget* EmployeeFullProfileScreen::_allowancesTab()
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    // The total bar is left out when there are no allowances, so the tab then holds only the add
    // button.
    if (!_allowances.empty()) {
        auto* bar = new QWidget(w);
        hrRoundedFill(bar, colmera::ink);
        auto* h = new QHBoxLayout(bar);
        h->addWidget(peopleText(
            app::tr(QStringLiteral("Total Monthly Allowances")), 13, QFont::DemiBold, colmera::white, bar));
        h->addStretch();
        h->addWidget(peopleText(
            fmtEgp(allowancesTotal(_allowances)), 15, QFont::Bold, colmera::white, bar));
        v->addWidget(bar);
    }
    for (const Json& a : _allowances) {
        auto* c = new QWidget;
        auto* h = new QHBoxLayout(c);
        h->addWidget(peopleText(rowText(a, "allowance_type"), 13, QFont::DemiBold, colmera::scheme().ink, c));
        h->addStretch();
        h->addWidget(peopleText(fmtEgp(rowNumber(a, "amount")), 13, QFont::Bold, colmera::accent, c));
        QWidget* card = peopleCard(c, w);
        card->setObjectName(QStringLiteral("allowanceCard"));
        v->addWidget(card);
    }
    v->addWidget(profileAddButton(app::tr(QStringLiteral("Add Allowance")), QStringLiteral("addAllowance"), w, this, [this] { _addAllowance(); }));
    return w;
}

// Picks an image, checks it and hands the upload to _write, which shows failures and reloads the
// profile with a fresh link.
QCoro::Task<> EmployeeFullProfileScreen::_uploadPhoto()
{
    QPointer<EmployeeFullProfileScreen> self(this);
    const auto picked
        = platform::pickers::pickers().pickImage(this, platform::pickers::ImageSource::Gallery, 512, 80);
    // The flag is tested after the picker closes, because another write may have started while it
    // was open. The test of `self` comes first, since reading _writing needs a living screen.
    if (!picked || !self || _writing)
        co_return;
    const std::optional<SniffedType> type = profileImageType(this, picked->bytes);
    if (!type)
        co_return;
    // One object per employee, named by the id alone; a new upload replaces it.
    const QString path = QStringLiteral("employee_") + _id + QStringLiteral("_photo.jpg");
    const QString id = _id;
    const QByteArray bytes = picked->bytes;
    const QByteArray contentType = type->contentType;
    // The function captures copies and not the screen, so an upload under way does not depend on
    // the screen's members. A coroutine lambda reads its captures from the closure, which
    // therefore stays in a named variable until the wait below ends.
    const std::function<QCoro::Task<>()> write =
    [id, path, bytes, contentType]() -> QCoro::Task<> {
        // The file is stored before the row points to it. If the upload fails, the exception skips
        // the update and photo_url keeps its old value.
        co_await profileStore(profilePhotoBucket(), path, bytes, contentType);
        Json values = Json::object();
        values["photo_url"] = path.toStdString();
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("employees"))
            .update(std::move(values))
            .eq(QStringLiteral("id"), id)
            .execute();
    };
    co_await _write(write, nullptr, app::tr(QStringLiteral("Could not save: ")));
}

// Stores a picked image as the employee's document of the given type, replacing the earlier rows
// of that type.
QCoro::Task<> EmployeeFullProfileScreen::_uploadDocument(QString type)
{
    QPointer<EmployeeFullProfileScreen> self(this);
    const Json code = rowField(_emp, "ihalvern_id");
    // This is checked before the picker opens, because the document row is keyed by the code and a
    // picked file could not be linked without it.
    if (code.is_null()) {
        platform::ui::showSnackBar(
            this, app::tr(QStringLiteral("This employee has no iHalvern ID linked.")), colmera::danger);
        co_return;
    }
    const auto picked
        = platform::pickers::pickers().pickImage(this, platform::pickers::ImageSource::Gallery, 0, 85);
    if (!picked || !self || _writing)
        co_return;
    const std::optional<SniffedType> sniffed = profileImageType(this, picked->bytes);
    if (!sniffed)
        co_return;
    // The tenant is copied from the employee, so the document row carries the same tenant as its
    // owner.
    const Json tenant = rowField(_emp, "tenant_id");
    const QByteArray bytes = picked->bytes;
    const SniffedType kind = *sniffed;
    const std::function<QCoro::Task<>()> write =
    [code, tenant, type, bytes, kind]() -> QCoro::Task<> {
        auto& db = platform::backend::BackendClient::instance();
        const QDateTime now = platform::clock().nowLocal();
        // The time is read when the write runs and becomes part of the name request, along with
        // the code, the type and the extension found in the bytes.
        const QString path = documentObjectName(toText(code), type, now.toMSecsSinceEpoch(), kind.extension);
        co_await profileStore(profileDocBucket(), path, bytes, kind.contentType);
        // The new row goes in first and the older ones of the type go after it, so a
        // failure between the two never leaves the type without its document.
        Json row = Json::object();
        row["ihalvern_id"] = code;
        row["tenant_id"] = tenant;
        row["doc_name"] = type.toStdString();
        row["doc_path"] = path.toStdString();
        row["file_name"] = path.toStdString();
        row["uploaded_on"] = now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
        const Json inserted = co_await db.from(QStringLiteral("employee_documents"))
                                  .insert(std::move(row))
                                  .select(QStringLiteral("id"))
                                  .single()
                                  .execute();
        const Json newId = rowField(inserted, "id");
        auto q = db.from(QStringLiteral("employee_documents")).remove();
        // Both filters are needed: without the code the delete would reach other employees, and
        // without the type it would remove this employee's other documents.
        q.eq(QStringLiteral("ihalvern_id"), code).eq(QStringLiteral("doc_name"), type);
        if (!newId.is_null())
            q.neq(QStringLiteral("id"), newId);
        co_await q.execute();
    };
    co_await _write(write, nullptr, app::tr(QStringLiteral("Could not save: ")));
}

// Turns a stored path into a link and opens it outside the app. Refusals are thrown, so they reach
// the user through the same message as network errors.
QCoro::Task<> EmployeeFullProfileScreen::_openDoc(QString path)
{
    QPointer<EmployeeFullProfileScreen> self(this);
    try {
        QString link;
        // A web path is already a link, a legacy one is appended to a configured base address, and
        // an object path needs a signed link, which is requested for 120 seconds because it is
        // used at once.
        switch (docPathKind(path)) {
        case DocPathKind::Web:
            link = path;
            break;
        case DocPathKind::Legacy: {
            const QString base = AppConfig::setting(QStringLiteral("links/legacy_documents"));
            if (base.isEmpty())
                throw std::runtime_error("the legacy documents site is not set up (links/legacy_documents)");
            link = base + path;
            break;
        }
        case DocPathKind::Object:
            link = co_await platform::backend::BackendClient::instance()
                       .storage(profileDocBucket())
                       .createSignedUrl(path, 120);
            break;
        }
        // If the screen was closed while the link was being signed, nothing is opened.
        if (!self)
            co_return;
        const QString safe = docSafeLink(link);
        // An empty result means the link was refused. The one exception is a stored object in demo
        // mode, and only then does the launch below use the unfiltered link.
        if (safe.isEmpty() && !(AppConfig::isDemo() && docPathKind(path) == DocPathKind::Object))
            throw std::runtime_error("only https links are opened");
        if (!platform::launcher::launcher().openExternal(
                QUrl::fromEncoded((safe.isEmpty() ? link : safe).toUtf8())))
            throw std::runtime_error("no application opened the link");
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (self)
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Could not open document: "), why), colmera::danger);
    }
}

// Builds the edit form from the fields that profileEditFields gives for this employee. The note
// and the button text tell the user whether saving applies the change or asks for approval.
platform::ui::BottomSheet* EmployeeFullProfileScreen::_editEmployee()
{
    const bool direct = applyAtOnce()();
    const QList<EditField> fields = profileEditFields(_emp, _name);
    QVBoxLayout* col = nullptr;
    auto* sheet = peopleSheet(
        this, QStringLiteral("editEmployeeSheet"), app::tr(QStringLiteral("Edit Employee")), &col);
    QWidget* body = sheet->content();
    col->addWidget(peopleText(direct ? app::tr(QStringLiteral("Changes apply immediately"))
                                     : app::tr(QStringLiteral("Changes need owner/GM approval")),
        12, QFont::Normal, direct ? colmera::success : colmera::accent, body));
    // Maps each field's key to its input. The pointers are owned by the sheet, so the save handler
    // reads them only after checking the guard.
    QMap<QString, QLineEdit*> edits;
    for (const EditField& f : fields) {
        QLineEdit* e = peopleField(app::tr(f.label), f.initial, body, col);
        e->setObjectName(QStringLiteral("edit:") + f.key);
        if (f.numeric)
            e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        edits.insert(f.key, e);
    }
    auto* save = profileButton(
        direct ? app::tr(QStringLiteral("Save")) : app::tr(QStringLiteral("Submit for approval")), body);
    save->setObjectName(QStringLiteral("saveEdit"));
    col->addWidget(save);
    QPointer<EmployeeFullProfileScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    connect(save, &QPushButton::clicked, sheet, [self, guard, edits] {
        if (!self || !guard)
            return;
        QMap<QString, QString> typed;
        for (auto it = edits.cbegin(); it != edits.cend(); ++it)
            typed.insert(it.key(), it.value()->text());
        self->_submitEdit(typed, guard);
    });
    sheet->open();
    return sheet;
}

// Checks the typed values and submits them. A refused value leaves the sheet open with the text in
// place, and so does a failed request, so the user can correct it and try again.
QCoro::Task<> EmployeeFullProfileScreen::_submitEdit(
    QMap<QString, QString> typed, QPointer<platform::ui::BottomSheet> sheet)
{
    if (_writing)
        co_return;
    QPointer<EmployeeFullProfileScreen> self(this);
    // The fields are worked out again from the current _emp, so the typed text is compared with
    // the data as it is at saving time.
    const EditValues values = profileEditValues(_emp, profileEditFields(_emp, _name), typed);
    if (!values.error.isEmpty()) {
        platform::ui::showSnackBar(
            sheet ? static_cast<QWidget*>(sheet) : this, app::tr(values.error), colmera::danger);
        co_return;
    }
    // The right to apply directly is asked again here and not carried over from the opening of the
    // sheet, so a change in between counts.
    const bool direct = applyAtOnce()();
    // Set before the first wait, so a second tap returns at the top. This path clears the flag
    // itself, on success and in the catch block, because it does not go through _write.
    _writing = true;
    try {
        const std::optional<bool> result = co_await EditApproval::submit(
            _emp, direct, _name, values.values, QStringLiteral("employees"), Json(_id.toStdString()));
        if (!self)
            co_return;
        self->_writing = false;
        if (sheet)
            sheet->close();
        QString message = app::tr(EditApproval::outcomeText(result, QString()));
        // A result of false is the sent-for-approval case: it takes its own colour and adds any
        // warning left by EditApproval. True means the change was applied.
        if (result && !*result && !EditApproval::lastWarning().isEmpty())
            message += QStringLiteral(" — ") + EditApproval::lastWarning();
        platform::ui::showSnackBar(
            self, message, result && !*result ? EditApproval::sentForApprovalColor() : colmera::success);
        // The signal goes out for a request sent for approval as well as for an applied change, so
        // a listener must not assume that the row has changed.
        emit self->saved();
        // Only an applied change alters the stored row, so only then is the profile read again.
        if (result && *result)
            co_await self->_load();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (self) {
            self->_writing = false;
            platform::ui::showSnackBar(sheet ? static_cast<QWidget*>(sheet) : static_cast<QWidget*>(self),
                failureLine(QStringLiteral("Could not save: "), why), colmera::danger);
        }
    }
}

// Opens the sheet for a new account. Its save handler passes plain text to _saveBank, so the
// coroutine holds no pointers to the input fields.
platform::ui::BottomSheet* EmployeeFullProfileScreen::_addBankAccount()
{
    QVBoxLayout* col = nullptr;
    auto* sheet = peopleSheet(
        this, QStringLiteral("addBankSheet"), app::tr(QStringLiteral("Add Bank Account")), &col);
    QWidget* body = sheet->content();
    col->addWidget(peopleText(QStringLiteral("Bank"), 12, QFont::DemiBold, colmera::mutedText, body));
    auto* bank = new QComboBox(body);
    bank->setObjectName(QStringLiteral("bank"));
    bank->addItems(bankNames());
    col->addWidget(bank);
    QLineEdit* account = peopleField(QStringLiteral("Account Number / Notes"), {}, body, col);
    account->setObjectName(QStringLiteral("account"));
    auto* save = profileButton(app::tr(QStringLiteral("Save")), body);
    save->setObjectName(QStringLiteral("saveBank"));
    col->addWidget(save);
    QPointer<EmployeeFullProfileScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    connect(save, &QPushButton::clicked, sheet, [self, guard, bank, account] {
        if (self && guard)
            self->_saveBank(bank->currentText(), account->text(), guard);
    });
    sheet->open();
    return sheet;
}

QCoro::Task<> EmployeeFullProfileScreen::_saveBank(
    QString bank, QString account, QPointer<platform::ui::BottomSheet> sheet)
{
    // This test keeps a second tap from inserting the same account twice while the first request
    // is still running.
    if (_writing)
        co_return;
    Json row = Json::object();
    row["employee_id"] = _id.toStdString();
    row["bank_name"] = bank.toStdString();
    row["account_number"] = account.trimmed().toStdString();
    // The first account becomes the primary one; with one or more accounts already loaded, a new
    // one is added as not primary.
    row["is_primary"] = _banks.empty();
    const std::function<QCoro::Task<>()> write =
    [row]() -> QCoro::Task<> {
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("employee_bank_accounts"))
            .insert(row)
            .execute();
    };
    co_await _write(write, sheet, app::tr(QStringLiteral("Could not save bank account: ")));
}

platform::ui::BottomSheet* EmployeeFullProfileScreen::_addAllowance()
{
    QVBoxLayout* col = nullptr;
    auto* sheet = peopleSheet(
        this, QStringLiteral("addAllowanceSheet"), app::tr(QStringLiteral("Add Allowance")), &col);
    QWidget* body = sheet->content();
    col->addWidget(
        peopleText(QStringLiteral("Allowance Type"), 12, QFont::DemiBold, colmera::mutedText, body));
    auto* type = new QComboBox(body);
    type->setObjectName(QStringLiteral("allowanceType"));
    type->addItems(allowanceTypes());
    col->addWidget(type);
    // The amount is typed (empty is 0); a refused one says why under the field.
    NumberField* amount
        = peopleNumberField(QStringLiteral("Amount (EGP)"), {}, NumberRules::amount().optional(), body, col);
    amount->edit()->setObjectName(QStringLiteral("amount"));
    auto* save = profileButton(app::tr(QStringLiteral("Save")), body);
    save->setObjectName(QStringLiteral("saveAllowance"));
    col->addWidget(save);
    QPointer<EmployeeFullProfileScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    connect(save, &QPushButton::clicked, sheet, [self, guard, type, amount] {
        // The check runs last and stops the save when the amount is refused, so the sheet stays
        // open with the reason shown.
        if (self && guard && amount->check())
            self->_saveAllowance(type->currentText(), amount->text(), guard);
    });
    sheet->open();
    return sheet;
}

// Saves one allowance per type and employee, so adding a type that already exists changes its
// amount.
QCoro::Task<> EmployeeFullProfileScreen::_saveAllowance(
    QString type, QString amount, QPointer<platform::ui::BottomSheet> sheet)
{
    if (_writing)
        co_return;
    double value = 0;
    // Empty text skips the parsing and keeps 0. Other text has to satisfy the same amount rules
    // that the field itself used.
    if (!amount.trimmed().isEmpty()) {
        const std::optional<double> v = numberValue(amount, NumberRules::amount());
        if (!v) {
            // A typed amount that does not read in full is refused, never saved as 0.
            platform::ui::showSnackBar(sheet ? static_cast<QWidget*>(sheet) : this,
                app::tr(QStringLiteral("Enter the amount as a plain number, e.g. 1250")), colmera::danger);
            co_return;
        }
        value = *v;
    }
    Json row = Json::object();
    row["employee_id"] = _id.toStdString();
    row["allowance_type"] = type.toStdString();
    row["amount"] = value;
    const std::function<QCoro::Task<>()> write =
    [row]() -> QCoro::Task<> {
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("employee_allowances"))
            .upsert(row, QStringLiteral("employee_id,allowance_type"))
            .execute();
    };
    co_await _write(write, sheet, app::tr(QStringLiteral("Could not save allowance: ")));
}

// The common path for photo, document, bank and allowance writes. The sheet is null for the first
// two, which have no form to close.
QCoro::Task<> EmployeeFullProfileScreen::_write(
    std::function<QCoro::Task<>()> write, QPointer<platform::ui::BottomSheet> sheet, QString failure)
{
    QPointer<EmployeeFullProfileScreen> self(this);
    // The reread is a full _load, so after a change the tabs and totals are drawn from the
    // server's data and not from what was typed.
    const std::function<QCoro::Task<>()> reread = [self]() -> QCoro::Task<> { co_await self->_load(); };
    // Both functions are held in this coroutine's frame, so their captures stay valid until the
    // wait ends. The address of _writing lets the helper use the same flag that callers test
    // before they start.
    co_await hrSheetWrite(this, &_writing, sheet, write, reread, failure, true);
}

// The name arrives with the arguments, so the title can be drawn before the employee row has been
// loaded.
QUILLORA_REGISTER_SCREEN_WITH_ARGS(EmployeeFullProfileScreen, [](const Json& args) -> QWidget* {
    return new EmployeeFullProfileScreen(rowText(args, "employeeId"), rowText(args, "name"));
})

} // namespace app
