/*
 * Collects one verified checklist report and stores it. _load reads the signed-in employee, the
 * branches and the lists; the user then confirms a phone by SMS code, captures the position and
 * two photos, and ticks the steps of the chosen list. _ready gathers these conditions, and _submit
 * writes the report row first and its step rows after it. State lives in members, and rebuild
 * draws the form anew from them after a change. _busy lets one SMS, position, photo or submit
 * action run at a time, while _itemsGeneration sorts out overlapping reads of steps.
 */
#include "app/screens/tasks/task_report_screen.h"
#include "app/widgets/flat_looks.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/tasks/task_kit.h"
#include "app/widgets/status_chip.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/theme/text_style.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/storage_bucket.h"
#include "platform/clock/clock.h"
#include "platform/documents/export_files.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace app {

QUILLORA_REGISTER_SCREEN(TaskReportScreen)

namespace {

void taskReportSay(QWidget* w, const QString& text, const QColor& colour)
{
    platform::ui::showSnackBar(w, text, colour);
}

QPushButton* taskReportOutlined(platform::ui::Glyph glyph, const QString& label, QWidget* parent)
{
    auto* b = new QPushButton(platform::ui::glyphIcon(glyph, colmera::scheme().accent, 16), label, parent);
    b->setMinimumHeight(38);
    b->setCursor(Qt::PointingHandCursor);
    taskOutlinedLook(b, colmera::scheme().accent, 12, true);
    return b;
}

QLabel* taskReportCaption(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    // Plain text keeps the label from interpreting the caption as rich text.
    l->setTextFormat(Qt::PlainText);
    paintInk(l, colmera::withOpacity(colmera::scheme().secondaryText, 1), 12, 600);
    return l;
}

} // namespace

// Checks the length only, after trimming: " 1234567 " leaves 7 characters and is refused,
// "+1234567" has 8 and passes. Whether the number can be reached shows when the code is sent.
bool taskPhoneAccepted(const QString& phone)
{
    return phone.trimmed().size() >= 8;
}

// Four characters or more after trimming, so " 123 " is refused here without a call to the server.
// Whether the code is right is decided by the answer in _verifyOtp.
bool taskCodeAccepted(const QString& code)
{
    return code.trimmed().size() >= 4;
}

bool taskOtpVerified(const Json& answer)
{
    if (!answer.is_object())
        return false;
    const Json& ok = rowField(answer, "ok");
    // Only a boolean true counts. A missing "ok", the number 1 or the text "true" leaves the phone
    // unverified.
    return ok.is_boolean() && ok.get<bool>();
}

// Puts the photo in a folder named after the branch. With branch "b1", time 5000 and kind "selfie"
// the name is "b1/5000_selfie.jpg". The milliseconds give a retake a name of its own instead of
// that of the earlier photo.
QString taskProofObjectName(const QString& branchId, qint64 epochMs, const QString& kind)
{
    return platform::documents::safeFileName(branchId, 64) + QLatin1Char('/') + QString::number(epochMs)
        + QLatin1Char('_') + kind + QStringLiteral(".jpg");
}

// --- the screen

TaskReportScreen::TaskReportScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TaskReportScreen"));
    _col = screenColumn(this);
    _col->addWidget(new AppTopBar(
        QStringLiteral("Task Report"), QStringLiteral("Verified on-site checklist"), nullptr, this));
    // The phone and code fields are made once here and not in rebuild, so that typed text outlives
    // the rest of the form. They start hidden, because rebuild decides when and where they show.
    _phone = new QLineEdit(this);
    _phone->setObjectName(QStringLiteral("phoneField"));
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _phone->setMinimumHeight(40);
    _phone->hide();
    _code = new QLineEdit(this);
    _code->setObjectName(QStringLiteral("codeField"));
    _code->setInputMethodHints(Qt::ImhDigitsOnly);
    _code->setMinimumHeight(40);
    _code->hide();
    // The column and both fields must exist by now, since rebuild uses them without checking.
    // _load comes last and redraws the form when its reads are done.
    rebuild();
    _load();
}

// Looks up the chosen row in _branches and returns a copy. _submit needs it for the brand id; with
// no choice, or with an id no longer in the list, the result is empty.
std::optional<Json> TaskReportScreen::_branch() const
{
    // The test for an empty id keeps a row without an id from matching when nothing is chosen.
    for (const Json& b : _branches)
        if (rowText(b, "id") == _branchId && !_branchId.isEmpty())
            return b;
    return std::nullopt;
}

// Decides whether the report may be sent: branch, list, loaded steps, verified phone, position and
// both photos. The ticks are not part of it, so a report with open steps can be sent, but a list
// without steps cannot.
bool TaskReportScreen::_ready() const
{
    return !_branchId.isEmpty() && !_listId.isEmpty() && !_items.empty() && _verified && _gps.has_value()
        && !_selfieUrl.isEmpty() && !_outletUrl.isEmpty();
}

// The buttons read _busy when they are built, so the flag takes effect through the rebuild. Widget
// pointers taken from the form before this call are out of date after it.
void TaskReportScreen::setBusy(bool on)
{
    _busy = on;
    rebuild();
}

// Runs three reads one after another and checks after each that the screen still exists. The
// results go into the members together at the end, so a failure on the way leaves them as they
// were.
QCoro::Task<> TaskReportScreen::_load()
{
    QPointer<TaskReportScreen> self(this);
    try {
        auto& db = platform::backend::BackendClient::instance();
        std::optional<Json> employee;
        const auto session = db.auth().currentSession();
        const QString email = session.isValid() ? session.email() : QString();
        // Without a session email there is no one to look up. _employee then stays empty, and the
        // form still works with a null employee id.
        if (!email.isEmpty()) {
            const Json found = co_await db.from(QStringLiteral("employees"))
                                   .select(QStringLiteral("id, name, phone"))
                                   .eq(QStringLiteral("email"), email)
                                   .maybeSingle()
                                   .execute();
            // maybeSingle allows for no matching row; only an object is taken as the employee.
            if (found.is_object())
                employee = found;
        }
        if (!self)
            co_return;
        const QString tenant = AppState::tenantId();
        const Json branches = co_await db.from(QStringLiteral("branches"))
                                  .select(QStringLiteral("id, name, brand_id"))
                                  .eq(QStringLiteral("tenant_id"), tenant)
                                  .eq(QStringLiteral("is_active"), true)
                                  .order(QStringLiteral("name"), platform::backend::SortOrder::Ascending)
                                  .limit(60)
                                  .execute();
        if (!self)
            co_return;
        const Json lists = co_await db.from(QStringLiteral("task_lists"))
                               .select(QStringLiteral("id, name, name_ar, frequency"))
                               .eq(QStringLiteral("tenant_id"), tenant)
                               .eq(QStringLiteral("active"), true)
                               .order(QStringLiteral("name"), platform::backend::SortOrder::Ascending)
                               .limit(100)
                               .execute();
        if (!self)
            co_return;
        self->_employee = employee;
        // Offers the stored number as a start and clears the field when no employee was found. The
        // user can still change it until the phone is verified.
        self->_phone->setText(employee ? rowText(*employee, "phone") : QString());
        self->_branches = rowsOf(branches);
        self->_lists = rowsOf(lists);
        settleLoad(self.data(), self->_loading, &TaskReportScreen::rebuild);
    } catch (...) {
        const QString why = taskErrorText(std::current_exception());
        if (!self)
            co_return;
        settleLoad(self.data(), self->_loading, &TaskReportScreen::rebuild, failureLine(QStringLiteral("Could not load: "), why));
    }
}

void TaskReportScreen::chooseBranch(const QString& id)
{
    _branchId = id;
    rebuild();
}

// The id is stored before the read starts, because _loadItems compares its own argument with
// _listId when the answer lands.
void TaskReportScreen::chooseList(const QString& id)
{
    _listId = id;
    // The steps of the previous choice never pair with this one: they go at once, and a
    // read for an earlier choice is dropped when it lands.
    _items.clear();
    _ticks.clear();
    rebuild();
    _loadItems(id);
}

// The tick lives in the map and not in the checkbox, which the rebuild replaces. The rebuild also
// brings the count in the checklist heading up to date.
void TaskReportScreen::setTick(const QString& itemId, bool done)
{
    _ticks[itemId] = done;
    rebuild();
}

QCoro::Task<> TaskReportScreen::_loadItems(QString listId)
{
    QPointer<TaskReportScreen> self(this);
    // Marks this read as the newest. After choosing list A and then list B the counter stands one
    // higher than A's number, so A's steps are dropped even if they arrive last.
    const quint64 generation = ++_itemsGeneration;
    try {
        const Json rows = co_await platform::backend::BackendClient::instance()
                              .from(QStringLiteral("task_list_items"))
                              .select(QStringLiteral("id, title, title_ar"))
                              .eq(QStringLiteral("list_id"), listId)
                              .order(QStringLiteral("sort"), platform::backend::SortOrder::Ascending)
                              .limit(100)
                              .execute();
        // The last comparison also covers a list that was cleared without a new read: _submit
        // empties _listId, so steps still on their way no longer match.
        if (!self || generation != self->_itemsGeneration || listId != self->_listId)
            co_return;
        self->_items = rowsOf(rows);
        // The map starts over with one open entry for each step id, so no tick from an earlier
        // list is counted in items_done.
        self->_ticks.clear();
        for (const Json& r : self->_items)
            self->_ticks[rowText(r, "id")] = false;
        self->rebuild();
        emit self->itemsLoaded();
    } catch (...) {
        const QString why = taskErrorText(std::current_exception());
        // Only the newest read reports its failure. itemsLoaded follows a failure as well as a
        // success, but not a dropped read, so whoever waits for it is released either way.
        if (!self || generation != self->_itemsGeneration)
            co_return;
        taskReportSay(self, failureLine(QStringLiteral("Could not load items: "), why), colmera::danger);
        emit self->itemsLoaded();
    }
}

// Asks the server function to send a code to the typed number. The phone is checked before _busy,
// so a bad number is reported even while another action runs.
QCoro::Task<> TaskReportScreen::_sendOtp()
{
    QPointer<TaskReportScreen> self(this);
    const QString phone = _phone->text().trimmed();
    if (!taskPhoneAccepted(phone)) {
        taskReportSay(this, app::tr(QStringLiteral("Enter a valid phone number")), colmera::danger);
        co_return;
    }
    // The buttons are disabled while busy, but the method can also be called directly, so the flag
    // is tested here too.
    if (_busy)
        co_return;
    setBusy(true);
    try {
        // The employee id is null when _load found no employee. The key is sent all the same, so
        // the body keeps one shape.
        const Json body { { "action", "send" },
            { "employee_id", _employee ? rowField(*_employee, "id") : Json(nullptr) },
            { "phone", phone.toStdString() } };
        const Json answer
            = co_await platform::backend::BackendClient::instance().invoke(QStringLiteral("task-otp"), body);
        if (self) {
            // A call can come back without throwing and still carry a refusal in "error", whose
            // text is shown to the user. In that case _codeSent is left alone, so a first refusal
            // does not open the code field.
            if (answer.is_object() && !rowField(answer, "error").is_null()) {
                taskReportSay(self, toText(rowField(answer, "error")), colmera::danger);
            } else {
                self->_codeSent = true;
                taskReportSay(self, QStringLiteral("Code sent by SMS to ") + phone, colmera::success);
            }
        }
    } catch (...) {
        if (self)
            taskReportSay(self,
                failureLine(QStringLiteral("Could not send code: "), taskErrorText(std::current_exception())),
                colmera::danger);
    }
    // Reached after success, refusal and exception alike, so the form does not stay locked. The
    // rebuild inside also shows the code row when _codeSent has just been set.
    if (self)
        self->setBusy(false);
}

// Sends the typed code together with the phone and takes the answer as the new verified state. A
// wrong code leaves the code row in place for another try.
QCoro::Task<> TaskReportScreen::_verifyOtp()
{
    QPointer<TaskReportScreen> self(this);
    const QString code = _code->text().trimmed();
    if (!taskCodeAccepted(code)) {
        taskReportSay(this, QStringLiteral("Enter the code from the SMS"), colmera::danger);
        co_return;
    }
    if (_busy)
        co_return;
    setBusy(true);
    try {
        // The phone is read from the field again, not remembered from the send. If the number was
        // changed in between, the new one goes out with the code.
        const Json body { { "action", "verify" },
            { "employee_id", _employee ? rowField(*_employee, "id") : Json(nullptr) },
            { "code", code.toStdString() }, { "phone", _phone->text().trimmed().toStdString() } };
        const Json answer
            = co_await platform::backend::BackendClient::instance().invoke(QStringLiteral("task-otp"), body);
        if (self) {
            // The answer is stored whichever way it goes. Once true, rebuild locks the phone field
            // and drops the send and verify controls.
            self->_verified = taskOtpVerified(answer);
            if (self->_verified)
                taskReportSay(self, QStringLiteral("Phone verified"), colmera::success);
            else
                taskReportSay(self, QStringLiteral("Wrong or expired code"), colmera::danger);
        }
    } catch (...) {
        if (self)
            taskReportSay(self,
                failureLine(QStringLiteral("Could not verify: "), taskErrorText(std::current_exception())),
                colmera::danger);
    }
    if (self)
        self->setBusy(false);
}

// Reads the position once and keeps it for the report. When no position comes back, one captured
// earlier stays in place.
QCoro::Task<> TaskReportScreen::_captureGps()
{
    QPointer<TaskReportScreen> self(this);
    if (_busy)
        co_return;
    setBusy(true);
    const std::optional<GeoFix> fix = co_await getGeoFix();
    if (!self)
        co_return;
    // The flag is cleared directly instead of through setBusy, so that a single rebuild at the end
    // shows both the free buttons and the new position.
    self->_busy = false;
    if (!fix)
        taskReportSay(self, app::tr(QStringLiteral("Could not read location — allow location access and retry")),
            colmera::danger);
    else
        self->_gps = fix;
    self->rebuild();
}

// Takes one photo, uploads it and keeps its link. The kind goes into the stored name and decides
// which link is set.
QCoro::Task<> TaskReportScreen::_capture(QString kind)
{
    QPointer<TaskReportScreen> self(this);
    // The branch id is the folder of the stored photo, so without a branch there is no place to
    // put it.
    if (_branchId.isEmpty()) {
        taskReportSay(this, app::tr(QStringLiteral("Pick a branch first")), colmera::danger);
        co_return;
    }
    if (_busy)
        co_return;
    // Copied before the camera opens, so the stored name keeps the branch this photo was started
    // for, even if another is chosen meanwhile.
    const QString branchId = _branchId;
    // Tells whether this call has set the busy state. If the picker throws before that, the code
    // at the end must not clear a state it did not set.
    bool started = false;
    try {
        const std::optional<platform::pickers::PickedFile> photo
            = platform::pickers::pickers().pickImage(this, platform::pickers::ImageSource::Camera, 1200, 72);
        // A cancelled picker ends the method without a message. The screen is checked as well,
        // since it may have been closed while the camera was open.
        if (!photo || !self)
            co_return;
        self->setBusy(true);
        started = true;
        // The stored type comes from the bytes, and the name is made here, never taken
        // from the picked file.
        const QByteArray type = taskImageType(photo->bytes);
        // An empty type means the bytes were not recognised as an image. The throw leads to the
        // handler below, so nothing is uploaded and the earlier link stays.
        if (type.isEmpty())
            throw std::runtime_error("the picture is not an image");
        const QString object
            = taskProofObjectName(branchId, platform::clock().nowUtc().toMSecsSinceEpoch(), kind);
        auto bucket = platform::backend::BackendClient::instance().storage(QStringLiteral("task-proofs"));
        co_await bucket.upload(object, photo->bytes, type);
        // Reached only if the upload did not throw, so a link in the members points to a photo
        // whose upload went through.
        const QString link = bucket.getPublicUrl(object);
        if (!self)
            co_return;
        // Any kind other than "selfie" sets the outlet link, so a third kind of photo would need a
        // branch of its own here.
        if (kind == QStringLiteral("selfie"))
            self->_selfieUrl = link;
        else
            self->_outletUrl = link;
    } catch (...) {
        if (self)
            taskReportSay(self,
                failureLine(QStringLiteral("Could not capture photo: "), taskErrorText(std::current_exception())),
                colmera::danger);
    }
    if (self && started)
        self->setBusy(false);
}

// Writes the report row, then one row for each step, and clears the form once both are stored. On
// a failure the form keeps its content, so the user can try again.
QCoro::Task<> TaskReportScreen::_submit()
{
    QPointer<TaskReportScreen> self(this);
    // _ready also ensures that _gps holds a value, which the code below dereferences without a
    // further check.
    if (!_ready() || _busy)
        co_return;
    setBusy(true);
    auto& db = platform::backend::BackendClient::instance();
    try {
        // Counts the ticked steps only. With 5 steps and 3 ticks the report stores 5 and 3, which
        // the task monitor shows as 3/5 in amber.
        int done = 0;
        for (auto it = _ticks.cbegin(); it != _ticks.cend(); ++it)
            done += it.value() ? 1 : 0;
        const std::optional<Json> branch = _branch();
        const std::string tenant = AppState::tenantId().toStdString();
        // gps_ok and otp_verified are written as plain true because _ready has already required
        // both. The brand comes from the branch row, which lets the task monitor filter by
        // brand_id.
        const Json report { { "tenant_id", tenant }, { "list_id", _listId.toStdString() },
            { "branch_id", _branchId.toStdString() },
            { "brand_id", branch ? rowField(*branch, "brand_id") : Json(nullptr) },
            { "employee_id", _employee ? rowField(*_employee, "id") : Json(nullptr) }, { "status", "submitted" },
            { "items_total", qint64(_items.size()) }, { "items_done", done }, { "gps_lat", _gps->latitude },
            { "gps_lng", _gps->longitude }, { "gps_ok", true }, { "otp_verified", true },
            { "selfie_url", _selfieUrl.toStdString() }, { "outlet_url", _outletUrl.toStdString() } };
        Json results = Json::array();
        // Steps and ticks are copied before the first co_await. The list can still be changed
        // while saving, and chooseList empties both members, which would otherwise leave the
        // stored report without its rows.
        const Rows items = _items;
        const QMap<QString, bool> ticks = _ticks;
        // The report row goes first, because the step rows need its id.
        const Json stored = co_await db.from(QStringLiteral("task_reports"))
                                .insert(report)
                                .select(QStringLiteral("id"))
                                .single()
                                .execute();
        const QString reportId = rowText(stored, "id");
        // Without an id the step rows could not be tied to the report, so the work stops here and
        // the handler tells the user.
        if (reportId.isEmpty())
            throw std::runtime_error("the report was stored without an id");
        // The title is copied into the row, so the detail sheet can show the step without reading
        // the list. A step missing from the tick map is stored as not done.
        for (const Json& it : items)
            results.push_back(Json { { "tenant_id", tenant }, { "report_id", reportId.toStdString() },
                { "item_id", rowField(it, "id") }, { "title", rowField(it, "title") },
                { "done", ticks.value(rowText(it, "id"), false) } });
        // Refused results take the report out again, so a second submit leaves one
        // report, not a half one beside it; results whose outcome is unknown take
        // nothing back.
        HeaderLines job;
        job.linesTable = QStringLiteral("task_report_items");
        job.lines = results;
        job.headerTable = QStringLiteral("task_reports");
        job.headerId = reportId;
        job.linesNotKnown = app::tr(QStringLiteral("Not known: whether the report's steps were saved."));
        job.headerWritten = app::tr(QStringLiteral("The report was saved; check it before submitting again."));
        job.headerNotKnown = app::tr(QStringLiteral("Not known: whether the report saved without its steps was taken out again."));
        job.headerLeft = QStringLiteral(" — the report was saved without its steps");
        // An exception from here skips the clearing below, so verification, position, photos and
        // ticks are still there afterwards.
        co_await insertLinesOrTakeBackHeader(std::move(job));
        if (!self)
            co_return;
        taskReportSay(self, QStringLiteral("Report submitted ✓"), colmera::success);
        // The branch and the phone number stay for the next report. Code, verification, position
        // and photos are dropped, so each report has to bring its own proofs.
        self->_listId.clear();
        self->_items.clear();
        self->_ticks.clear();
        self->_codeSent = false;
        self->_verified = false;
        self->_code->clear();
        self->_gps.reset();
        self->_selfieUrl.clear();
        self->_outletUrl.clear();
    } catch (...) {
        const QString why = taskErrorText(std::current_exception());
        if (self)
            taskReportSay(self, failureLine(QStringLiteral("Could not submit: "), why), colmera::danger);
    }
    // Needed after success as well: its rebuild is what makes the cleared form visible.
    if (self)
        self->setBusy(false);
}

// --- building

QWidget* TaskReportScreen::_card(QWidget* content)
{
    auto* card = new platform::ui::Surface;
    card->setObjectName(QStringLiteral("taskCard"));
    card->setFill(colmera::scheme().surface);
    card->setRadius(14);
    card->setBorder(colmera::scheme().line, 1);
    auto* l = new QVBoxLayout(card);
    l->setContentsMargins(14, 14, 14, 14);
    l->addWidget(content);
    return card;
}

// Frames one numbered check. A finished one shows a check mark instead of its number and a thicker
// green border; the "done" property carries the same state for code that reads the widget.
QWidget* TaskReportScreen::_stepCard(int number, const QString& title, bool done, QWidget* content)
{
    auto* card = new platform::ui::Surface;
    card->setObjectName(QStringLiteral("stepCard%1").arg(number));
    card->setProperty("done", done);
    card->setFill(colmera::scheme().surface);
    card->setRadius(14);
    card->setBorder(done ? colmera::success : colmera::scheme().line, done ? 1.5 : 1);
    auto* l = new QVBoxLayout(card);
    l->setContentsMargins(14, 12, 14, 14);
    l->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    auto* badge = new QLabel(done ? QStringLiteral("✓") : QString::number(number), card);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(26, 26);
    paintPill(badge, colmera::white.name(), colmera::fillUnderWhite(done ? colmera::success : colmera::mutedText).name(),
        13, QStringLiteral("0"), QStringLiteral("font-weight:700;"));
    head->addWidget(badge);
    head->addWidget(styledText(title, TextStyle::of(14, QFont::Bold, colmera::scheme().ink), card), 1);
    l->addLayout(head);
    // The content may be null; the card then consists of its heading alone.
    if (content)
        l->addWidget(content);
    return card;
}

QWidget* TaskReportScreen::_photoRow(const QString& link, const QString& kind, const QString& label)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(new TaskPhotoThumb(link, 54, row));
    auto* b = taskReportOutlined(
        platform::ui::Glyph::Camera, link.isEmpty() ? label : app::tr(QStringLiteral("Retake")), row);
    // The kind serves twice: "selfie" names the button "selfieButton" and is what _capture
    // receives on a click.
    b->setObjectName(kind + QStringLiteral("Button"));
    b->setEnabled(!_busy);
    QPointer<TaskReportScreen> self(this);
    connect(b, &QPushButton::clicked, this, [self, kind] {
        if (self)
            self->_capture(kind);
    });
    h->addWidget(b);
    h->addStretch(1);
    return row;
}

// Replaces the form with a new one drawn from the members. The phone and code fields are first
// moved out to the screen itself, because deleting the old body would delete them along with its
// other children.
void TaskReportScreen::rebuild()
{
    // The two fields are kept across rebuilds with what is typed in them.
    _phone->setParent(this);
    _phone->hide();
    _code->setParent(this);
    _code->hide();
    // Has to be read before the old scroll area is let go below; with no scroll area yet the
    // position is 0.
    const int scrolled = _scroll ? _scroll->verticalScrollBar()->value() : 0;
    if (_body) {
        _col->removeWidget(_body);
        // The deletion is put off because this method often runs inside a signal from a button or
        // checkbox of this very body, which must live until its signal has returned.
        _body->deleteLater();
        // All three pointers refer to the outgoing body, so they are cleared together, before the
        // early return for the loading state.
        _body = nullptr;
        _scroll = nullptr;
        _submitButton = nullptr;
    }
    if (_loading) {
        _body = new LoadingWidget({}, this);
        _col->addWidget(_body, 1);
        return;
    }
    QPointer<TaskReportScreen> self(this);
    QVBoxLayout* col = nullptr;
    _scroll = taskScrollColumn(this, 24, 12, &col);
    _scroll->setObjectName(QStringLiteral("reportScroll"));
    QWidget* page = _scroll->widget();

    // The choices.
    auto* choices = new QWidget;
    auto* cc = new QVBoxLayout(choices);
    cc->setContentsMargins(0, 0, 0, 0);
    cc->setSpacing(6);
    cc->addWidget(taskReportCaption(app::tr(QStringLiteral("Branch")), choices));
    auto* branch = new QComboBox(choices);
    branch->setObjectName(QStringLiteral("branchChoice"));
    for (const Json& b : _branches)
        branch->addItem(rowText(b, "name"), rowText(b, "id"));
    // findData gives -1 while nothing is chosen, and that index empties the box. Without this call
    // Qt would show the first branch as chosen although _branchId is empty.
    branch->setCurrentIndex(branch->findData(_branchId));
    connect(branch, &QComboBox::activated, this, [self, branch](int i) {
        if (self)
            self->chooseBranch(branch->itemData(i).toString());
    });
    cc->addWidget(branch);
    cc->addWidget(taskReportCaption(app::tr(QStringLiteral("Checklist")), choices));
    auto* list = new QComboBox(choices);
    list->setObjectName(QStringLiteral("listChoice"));
    for (const Json& l : _lists)
        list->addItem(taskShownText(l, "name") + QStringLiteral("  ·  ")
                + (appIsArabic() ? statusText(rowText(l, "frequency")) : rowText(l, "frequency")),
            rowText(l, "id"));
    list->setCurrentIndex(list->findData(_listId));
    connect(list, &QComboBox::activated, this, [self, list](int i) {
        if (self)
            self->chooseList(list->itemData(i).toString());
    });
    cc->addWidget(list);
    col->addWidget(_card(choices));

    // 1: the phone.
    auto* phoneBox = new QWidget;
    auto* pc = new QVBoxLayout(phoneBox);
    pc->setContentsMargins(0, 0, 0, 0);
    pc->setSpacing(8);
    pc->addWidget(taskReportCaption(app::tr(QStringLiteral("Phone")), phoneBox));
    _phone->setParent(phoneBox);
    // The verification belongs to the number that was confirmed, so the field is locked once it
    // has succeeded.
    _phone->setEnabled(!_verified);
    _phone->show();
    pc->addWidget(_phone);
    if (!_verified) {
        auto* send = taskReportOutlined(platform::ui::Glyph::Megaphone,
            app::tr(_codeSent ? QStringLiteral("Resend code") : QStringLiteral("Send code")), phoneBox);
        send->setObjectName(QStringLiteral("sendCode"));
        send->setEnabled(!_busy);
        connect(send, &QPushButton::clicked, this, [self] {
            if (self)
                self->_sendOtp();
        });
        pc->addWidget(send, 0, Qt::AlignLeading);
        // Until a code has been sent the code field stays a hidden child of the screen and takes
        // no part in the layout.
        if (_codeSent) {
            auto* codeRow = new QHBoxLayout;
            codeRow->setSpacing(8);
            auto* codeCol = new QVBoxLayout;
            codeCol->addWidget(taskReportCaption(app::tr(QStringLiteral("SMS code")), phoneBox));
            _code->setParent(phoneBox);
            _code->show();
            codeCol->addWidget(_code);
            codeRow->addLayout(codeCol, 1);
            auto* verify = new QPushButton(app::tr(QStringLiteral("Verify")), phoneBox);
            verify->setObjectName(QStringLiteral("verifyCode"));
            verify->setMinimumHeight(40);
            verify->setEnabled(!_busy);
            paintSolidButton(verify, colmera::accent.name(), 10, QStringLiteral("padding:0 16px;font-weight:600;"),
                colmera::mutedText.name());
            connect(verify, &QPushButton::clicked, this, [self] {
                if (self)
                    self->_verifyOtp();
            });
            codeRow->addWidget(verify, 0, Qt::AlignBottom);
            pc->addLayout(codeRow);
        }
    }
    col->addWidget(_stepCard(1, app::tr(QStringLiteral("Verify your phone")), _verified, phoneBox));

    // 2: the position.
    auto* gpsBox = new QWidget;
    auto* gh = new QHBoxLayout(gpsBox);
    gh->setContentsMargins(0, 0, 0, 0);
    auto* where = styledText(_gps ? QString::number(_gps->latitude, 'f', 5) + QStringLiteral(", ")
                + QString::number(_gps->longitude, 'f', 5)
                                  : app::tr(QStringLiteral("Location not captured yet")),
        TextStyle::of(13, QFont::Normal, _gps ? colmera::scheme().ink : colmera::scheme().mutedText), gpsBox);
    where->setObjectName(QStringLiteral("positionText"));
    gh->addWidget(where, 1);
    // The button stays after a successful capture, so the position can be taken again; a new one
    // replaces the old.
    auto* capture = taskReportOutlined(platform::ui::Glyph::Pin, app::tr(QStringLiteral("Capture")), gpsBox);
    capture->setObjectName(QStringLiteral("captureGps"));
    capture->setEnabled(!_busy);
    connect(capture, &QPushButton::clicked, this, [self] {
        if (self)
            self->_captureGps();
    });
    gh->addWidget(capture);
    col->addWidget(_stepCard(2, app::tr(QStringLiteral("Capture location")), _gps.has_value(), gpsBox));

    // 3 and 4: the photos.
    col->addWidget(_stepCard(3, app::tr(QStringLiteral("Live selfie")), !_selfieUrl.isEmpty(),
        _photoRow(_selfieUrl, QStringLiteral("selfie"), app::tr(QStringLiteral("Take selfie")))));
    col->addWidget(_stepCard(4, app::tr(QStringLiteral("Photo of the outlet front")), !_outletUrl.isEmpty(),
        _photoRow(_outletUrl, QStringLiteral("outlet"), app::tr(QStringLiteral("Photo outlet")))));

    // The steps.
    if (!_items.empty()) {
        int done = 0;
        for (auto it = _ticks.cbegin(); it != _ticks.cend(); ++it)
            done += it.value() ? 1 : 0;
        auto* steps = new QWidget;
        auto* sc = new QVBoxLayout(steps);
        sc->setContentsMargins(0, 0, 0, 0);
        sc->setSpacing(4);
        auto* head = styledText(app::tr(QStringLiteral("Checklist")) + QStringLiteral("  ·  ")
                + QString::number(done) + QLatin1Char('/') + QString::number(_items.size()),
            TextStyle::of(14, QFont::Bold, colmera::scheme().ink), steps);
        head->setObjectName(QStringLiteral("checklistCount"));
        sc->addWidget(head);
        for (const Json& it : _items) {
            const QString id = rowText(it, "id");
            auto* tick = new QCheckBox(rowText(it, "title"), steps);
            tick->setObjectName(QStringLiteral("tick_") + id);
            tick->setChecked(_ticks.value(id, false));
            paintCheckBox(tick, QColor(), colmera::success, QStringLiteral("padding:6px 0;font-size:13px;"));
            // Connected after setChecked on purpose. toggled also fires when code changes the box,
            // so an earlier connection would send a restored tick into setTick, which rebuilds and
            // restores it again without end.
            connect(tick, &QCheckBox::toggled, this, [self, id](bool on) {
                if (self)
                    self->setTick(id, on);
            });
            sc->addWidget(tick);
        }
        col->addWidget(_card(steps));
    }

    // Submit.
    const bool ready = _ready();
    _submitButton
        = new QPushButton(platform::ui::glyphIcon(platform::ui::Glyph::CheckCircle, colmera::white, 18),
            ready ? app::tr(QStringLiteral("Submit report"))
                  : app::tr(QStringLiteral("Complete all 4 checks to submit")),
            page);
    _submitButton->setObjectName(QStringLiteral("submitReport"));
    _submitButton->setMinimumHeight(50);
    // Both conditions matter: ready checks that the report is complete, and _busy keeps a second
    // click from sending it again while the first is being stored.
    _submitButton->setEnabled(ready && !_busy);
    paintSolidButton(_submitButton, colmera::fillUnderWhite(ready ? colmera::accent : colmera::mutedText).name(), 12,
        QStringLiteral("font-weight:700;font-size:14px;"));
    connect(_submitButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->_submit();
    });
    col->addWidget(_submitButton);
    col->addStretch(1);
    _body = _scroll;
    _col->addWidget(_body, 1);
    // A tick or a check rebuilds the form where the user is, not at its top.
    if (scrolled > 0) {
        // Another rebuild may replace this scroll area before the timer fires, so it is held by a
        // guarded pointer.
        QPointer<QScrollArea> scroll(_scroll);
        // The new scroll area has no layout yet, so its range does not reach the old position and
        // a value set now would be cut down. The zero timer waits until control is back in the
        // event loop.
        QTimer::singleShot(0, this, [scroll, scrolled] {
            if (scroll)
                scroll->verticalScrollBar()->setValue(scrolled);
        });
    }
}

} // namespace app
