/*
 * Gives receipt screens a shared page that switches between a filtered list and an entry form, and
 * runs their loading, photo, submission and AI work. The state lives in members, and rebuild()
 * throws the page away and makes it anew from them. A derived constructor creates its inputs with
 * keptLine() and then calls start(), which loads the branches and, after them, the rows. The work
 * runs in coroutines that can outlast the screen, so they hold a QPointer to it and check that
 * after a wait before touching members.
 */
#include "app/core/screens/void_signed_base.h"

#include "app/core/app_state.h"
#include "app/core/l10n/translations.h"
#include "app/core/utils/date_helpers.h"
#include "app/core/utils/receipt_photos.h"
#include "app/core/widgets/qc_kit.h"
#include "app/core/widgets/ql_components.h"
#include "app/core/widgets/topbar.h"
#include "app/utils/screen_usage.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "app/core/widgets/number_field.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace core {

namespace {

using app::Json;

// Deep green on paper; its readable form on a dark page.
QColor voidSignedInk()
{
    return app::colmera::scheme().dark ? app::colmera::scheme().green : ql::deepGreen;
}

QToolButton* voidSignedIconButton(platform::ui::Glyph glyph, const QString& tooltip,
    std::function<void()> onTap, const char* name, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(platform::ui::glyphIcon(glyph, voidSignedInk(), 22));
    b->setIconSize(QSize(22, 22));
    b->setToolTip(tooltip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    // The button is the context of the connection, so both end together. An empty onTap leaves a
    // button that does nothing.
    QObject::connect(b, &QToolButton::clicked, b, [onTap] {
        if (onTap)
            onTap();
    });
    return b;
}

// A column that asks for the kit's full content width, so a centred column fills it
// (and still narrows with the window).
class VoidSignedWide : public QWidget {
public:
    explicit VoidSignedWide(QWidget* child)
    {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(child);
    }
    QSize sizeHint() const override { return { 760, QWidget::sizeHint().height() }; }
};

// Starts a task from a tap; the task catches at its own top.
void voidSignedStart(QCoro::Task<> task)
{
    // The task is a parameter and not a capture: a parameter is moved into the coroutine's frame
    // and lives through the waits, whereas the lambda object is gone after this statement. An
    // exception that gets this far is dropped.
    [](QCoro::Task<> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
        }
    }(std::move(task));
}

// Rethrowing is the way to reach the text behind an exception_ptr. A null pointer, or a thrown
// type outside std::exception, leaves "unknown error".
QString voidSignedError(std::exception_ptr e)
{
    // The failure's own text, in the interface language.
    QString own = QStringLiteral("unknown error");
    try {
        if (e)
            std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        own = QString::fromUtf8(ex.what());
    } catch (...) {
    }
    return app::failureReason(own, e);
}

} // namespace

// Returns a reference to one shared function object, so assigning through it replaces the picker
// for every screen built on this base. resultDialog() and photoViewer() work the same way.
ReceiptSlipScreen::RangePicker& ReceiptSlipScreen::rangePicker()
{
    static RangePicker p = [](QWidget* parent, const ReceiptCustomRange& current) -> ReceiptCustomRange {
        // The choice runs from 1 January 2024 to today. Without an earlier custom range, both ends
        // start at today.
        const QDate today = platform::clock().nowLocal().date();
        const QDate start = current ? current->first : today;
        const QDate end = current ? current->second : today;
        return platform::ui::pickDateRange(parent, start, end, QDate(2024, 1, 1), today,
            core::tr(QStringLiteral("Custom")), core::tr(QStringLiteral("OK")),
            core::tr(QStringLiteral("Cancel")));
    };
    return p;
}

// open() returns at once, so the dialog outlives this call and WA_DeleteOnClose frees it. Labels
// are translated here; values are shown as given.
ReceiptSlipScreen::ResultDialog& ReceiptSlipScreen::resultDialog()
{
    static ResultDialog d
        = [](QWidget* parent, const QString& title, const QList<QPair<QString, QString>>& lines) {
              auto* dialog = new platform::ui::ModalDialog(parent->window(), title);
              dialog->setObjectName(QStringLiteral("receiptAiResult"));
              dialog->setAttribute(Qt::WA_DeleteOnClose);
              auto* content = new QWidget;
              auto* grid = new QGridLayout(content);
              grid->setContentsMargins(0, 0, 0, 0);
              grid->setHorizontalSpacing(12);
              grid->setVerticalSpacing(8);
              int r = 0;
              for (const auto& [label, value] : lines) {
                  auto* l = app::styledText(core::tr(label), QlText::small(), content);
                  l->setFixedWidth(130);
                  auto* v = app::styledText(value, QlText::body(), content);
                  v->setWrap(true);
                  grid->addWidget(l, r, 0, Qt::AlignTop);
                  grid->addWidget(v, r, 1);
                  ++r;
              }
              grid->setColumnStretch(1, 1);
              dialog->setContent(content);
              QPushButton* close = dialog->addAction(core::tr(QStringLiteral("Close")), true);
              QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
              dialog->open();
          };
    return d;
}

ReceiptSlipScreen::PhotoViewer& ReceiptSlipScreen::photoViewer()
{
    static PhotoViewer v = [](QWidget* parent, const QString& link) { showQcPhoto(parent, link); };
    return v;
}

// No page is built here, because rebuild() relies on overrides of the derived class, which cannot
// be reached while the base is being constructed. That is left to start().
ReceiptSlipScreen::ReceiptSlipScreen(Config config, QWidget* parent)
    : QWidget(parent)
    , _cfg(std::move(config))
{
    setAttribute(Qt::WA_StyledBackground, true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, app::colmera::scheme().page);
    setPalette(pal);
    _root = new QVBoxLayout(this);
    _root->setContentsMargins(0, 0, 0, 0);
    _root->setSpacing(0);
    // Hidden parent that holds the inputs while no page shows them. As a child of the screen it is
    // deleted with it, along with the inputs it holds.
    _keptHome = new QWidget(this);
    _keptHome->hide();
    connect(&AppState::instance(), &AppState::changed, this, [this] { rebuild(); });
}

// To be called at the end of the derived constructor, once its inputs exist. The page is drawn
// before the loads start, and the names load independently of the branches.
void ReceiptSlipScreen::start()
{
    app::ScreenUsage::logVisit(_cfg.visitKey);
    rebuild();
    voidSignedStart(_loadBranches());
    voidSignedStart(_loadNames());
}

void ReceiptSlipScreen::toast(const QString& text, std::optional<QColor> color)
{
    platform::ui::showSnackBar(
        this, text, color ? *color : platform::ui::snackColor(platform::ui::SnackTone::Neutral));
}

// Makes an input that belongs to the screen and not to one page. For a number the kept widget is
// the NumberField around the editor, so rebuild() moves the two together.
QLineEdit* ReceiptSlipScreen::keptLine(const char* objectName, bool numeric)
{
    auto* e = new QLineEdit(_keptHome);
    e->setObjectName(QString::fromLatin1(objectName));
    // An amount is a typed-number field (blank for none) that says why it refuses under
    // itself; the field is what outlives the pages.
    if (numeric)
        _kept << new app::NumberField(e, app::NumberRules::amount().optional(), _keptHome);
    else
        _kept << e;
    return e;
}

// The order matters: the inputs leave the old page first, or they would be deleted with it; then
// the old page goes, and the new one is filled from the members.
void ReceiptSlipScreen::rebuild()
{
    // The inputs outlive the page they sit on; the page is made again from the state.
    int scroll = -1;
    // Only the form's scroll area has this name, so the position is carried from one form page to
    // the next. -1 means there was no form before; the list starts at its top.
    if (_page)
        if (auto* area = _page->findChild<QScrollArea*>(QStringLiteral("receiptScroll")))
            scroll = area->verticalScrollBar()->value();
    for (QWidget* w : _kept) {
        w->setParent(_keptHome);
        w->hide();
        // The suggestion field of the old page put its arrow on the input; the new
        // page's field puts its own.
        for (QAction* a : w->actions()) {
            w->removeAction(a);
            a->deleteLater();
        }
    }
    // deleteLater() and not delete, because a rebuild can be set off by a click on a widget of
    // this page, whose handler is still running further up the call stack.
    if (_page) {
        _page->hide();
        _root->removeWidget(_page);
        _page->deleteLater();
    }
    _page = new QWidget(this);
    auto* col = new QVBoxLayout(_page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildTopBar());
    // The form takes precedence over the loading state, so a reload behind an open form does not
    // replace it.
    if (_formMode) {
        auto* area = new QScrollArea(_page);
        area->setObjectName(QStringLiteral("receiptScroll"));
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->viewport()->setAutoFillBackground(false);
        QWidget* form = buildForm();
        area->setWidget(new QcContent(new VoidSignedWide(form)));
        area->widget()->setAutoFillBackground(false);
        col->addWidget(area, 1);
        // While a submission is saving, the button gets an empty handler; runSubmit() tests
        // _saving as well.
        auto* submit = new QcPrimaryButton(core::tr(_cfg.submitLabel),
            _saving ? std::function<void()>()
                    : std::function<void()>([this] { voidSignedStart(runSubmit()); }),
            _saving);
        submit->setObjectName(QStringLiteral("submitButton"));
        col->addWidget(new QcActionBar(submit));
        // The scroll bar has no range until the new form is laid out, so the position is set on a
        // later turn of the event loop. With area as the context, the call is dropped if another
        // rebuild has deleted it by then.
        if (scroll >= 0)
            QTimer::singleShot(0, area, [area, scroll] { area->verticalScrollBar()->setValue(scroll); });
    } else if (_loading) {
        auto* loading = new LoadingWidget(core::tr(_cfg.loadingText), _page);
        loading->setObjectName(QStringLiteral("listLoading"));
        col->addWidget(loading, 1);
    } else {
        col->addWidget(buildList(), 1);
    }
    // The hide() above was explicit, and such a widget stays hidden even when its parent is shown.
    // Inputs taken into the new form have left _keptHome and are shown again; the rest wait there.
    for (QWidget* w : _kept)
        if (w->parent() != _keptHome)
            w->show();
    _root->addWidget(_page);
}

QWidget* ReceiptSlipScreen::buildTopBar()
{
    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (_formMode) {
        row->addWidget(voidSignedIconButton(
            platform::ui::Glyph::Close, core::tr(QStringLiteral("Cancel")), [this] { cancelForm(); },
            "cancelButton", actions));
        return new AppTopBar(_cfg.formTitle, _cfg.formSubtitle, actions, _page);
    }
    row->addWidget(voidSignedIconButton(
        platform::ui::Glyph::Refresh, core::tr(QStringLiteral("Refresh")),
        [this] { voidSignedStart(reload()); }, "refreshButton", actions));
    auto* add = new QcAddButton([this] { setFormMode(true); }, core::tr(_cfg.addTooltip), actions);
    add->setObjectName(QStringLiteral("addButton"));
    row->addWidget(add);
    return new AppTopBar(_cfg.listTitle, _cfg.listSubtitle, actions, _page);
}

QWidget* ReceiptSlipScreen::filters()
{
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(8);
    // An empty _branchFilter stands for all branches, which is when the first chip is lit. With
    // one branch or none there is nothing to filter, so the row is left out.
    if (_branches.size() > 1) {
        QList<QWidget*> chips;
        auto* all = new QcChip(core::tr(QStringLiteral("All branches")), _branchFilter.isEmpty(),
            [this] { clearBranchFilter(); });
        all->setObjectName(QStringLiteral("branchChip_all"));
        chips << all;
        for (const Json& b : _branches) {
            const QString id = app::rowText(b, "id");
            auto* chip = new QcChip(
                app::rowText(b, "name"), _branchFilter.contains(id), [this, id] { toggleBranch(id); });
            chip->setObjectName(QStringLiteral("branchChip_") + id);
            chips << chip;
        }
        auto* rowW = new QcChipRow(chips);
        rowW->setObjectName(QStringLiteral("branchChips"));
        col->addWidget(rowW);
    }
    QList<QWidget*> presets;
    const QList<QPair<QString, QString>> table { { QStringLiteral("today"), QStringLiteral("Today") },
        { QStringLiteral("yesterday"), QStringLiteral("Yesterday") },
        { QStringLiteral("week"), QStringLiteral("Week") },
        { QStringLiteral("month"), QStringLiteral("Month") },
        { QStringLiteral("all"), QStringLiteral("All") } };
    for (const auto& [key, label] : table) {
        // The chip can be tapped long after this table is gone, so its handler holds its own copy
        // of the key.
        auto* chip = new QcChip(core::tr(label), _datePreset == key, [this, k = key] { _setPreset(k); });
        chip->setObjectName(QStringLiteral("presetChip_") + key);
        presets << chip;
    }
    auto* custom = new QcChip(receiptCustomLabel(_datePreset, _customRange),
        _datePreset == QLatin1String("custom"), [this] { _pickCustom(); });
    custom->setObjectName(QStringLiteral("presetChip_custom"));
    presets << custom;
    col->addWidget(new QcChipRow(presets));
    for (QWidget* extra : extraFilterRows())
        col->addWidget(extra);
    return box;
}

// The figures cover the rows now loaded, at most 100, and not the whole table. Each flagged row
// adds 1, so rows flagged yes, no, yes give 2, and a count above 0 is shown in the danger colour.
QWidget* ReceiptSlipScreen::summary()
{
    double value = 0;
    int flagged = 0;
    for (const Json& r : _rows) {
        value += app::rowNumber(r, _cfg.valueColumn.toStdString());
        flagged += app::rowFlag(r, "is_flagged");
    }
    QList<QcStat> stats { { core::tr(_cfg.countLabel), QString::number(_rows.size()), std::nullopt },
        { core::tr(_cfg.valueLabel), qcEgp(value), std::nullopt },
        { core::tr(QStringLiteral("Need review")), QString::number(flagged),
            flagged > 0 ? std::optional<QColor>(ql::danger) : std::nullopt } };
    auto* s = new QcSummary(stats);
    s->setObjectName(QStringLiteral("summary"));
    return s;
}

// The rows a bulk reading would take: not yet analyzed by the derived class's own test, and with a
// photo to read.
app::Rows ReceiptSlipScreen::candidates() const
{
    app::Rows out;
    for (const Json& r : _rows)
        if (!analyzed(r) && !app::rowText(r, "receipt_image_url").isEmpty())
            out.push_back(r);
    return out;
}

// Both buttons lose their handler during a bulk run, so neither a second run nor a mass marking
// starts in the middle of one. Analyzing also needs at least one candidate, while marking needs
// just a loaded row.
QWidget* ReceiptSlipScreen::bulkBar()
{
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const int count = int(candidates().size());
    std::function<void()> analyze;
    if (!_bulkRunning && count > 0)
        analyze = [this] { voidSignedStart(_reanalyzeAll()); };
    auto* left = new QcSecondaryButton(receiptBulkLabel(_bulkRunning, _bulkDone, _bulkTotal, count), analyze,
        platform::ui::Glyph::Refresh, voidSignedInk(), true);
    left->setObjectName(QStringLiteral("analyzeAllButton"));
    std::function<void()> mark;
    if (!_bulkRunning && !_rows.empty())
        mark = [this] { voidSignedStart(_markAllAnalyzed()); };
    auto* right = new QcSecondaryButton(core::tr(QStringLiteral("Mark all analyzed")), mark,
        platform::ui::Glyph::Check, app::colmera::scheme().secondaryText, true);
    right->setObjectName(QStringLiteral("markAllButton"));
    row->addWidget(left, 1);
    row->addWidget(right, 1);
    return bar;
}

QWidget* ReceiptSlipScreen::buildList()
{
    auto* area = new QScrollArea(_page);
    area->setObjectName(QStringLiteral("receiptList"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 100);
    col->setSpacing(12);
    col->addWidget(filters());
    if (_rows.empty()) {
        auto* empty
            = new QcEmpty(platform::ui::Glyph::Gallery, core::tr(_cfg.emptyTitle), core::tr(_cfg.emptyBody));
        empty->setObjectName(QStringLiteral("emptyState"));
        col->addWidget(empty);
    } else {
        auto* pad = new QWidget;
        auto* pc = new QVBoxLayout(pad);
        pc->setContentsMargins(16, 0, 16, 0);
        pc->setSpacing(12);
        pc->addWidget(summary());
        pc->addWidget(bulkBar());
        QList<QWidget*> flagged, other;
        // Each row goes to one of two panels and keeps its order from _rows within it, so flagged
        // receipts come first on the page whatever their age.
        for (const Json& r : _rows)
            (app::rowFlag(r, "is_flagged") ? flagged : other) << buildRow(r);
        if (!flagged.isEmpty()) {
            auto* p = new QcListPanel(
                core::tr(QStringLiteral("Needs review")), flagged, int(flagged.size()), ql::danger);
            p->setObjectName(QStringLiteral("panelNeedsReview"));
            pc->addWidget(p);
        }
        if (!other.isEmpty()) {
            auto* p = new QcListPanel(core::tr(QStringLiteral("Recorded")), other, int(other.size()));
            p->setObjectName(QStringLiteral("panelRecorded"));
            pc->addWidget(p);
        }
        col->addWidget(pad);
    }
    col->addStretch(1);
    area->setWidget(new QcContent(new VoidSignedWide(inner)));
    area->widget()->setAutoFillBackground(false);
    return area;
}

// reload() catches its own errors, so a list that fails to load afterwards is not reported by
// runSubmit() as a failed save.
QCoro::Task<> ReceiptSlipScreen::finishRecorded(QString message)
{
    toast(message, ql::success);
    cancelForm();
    co_await reload();
}

QWidget* ReceiptSlipScreen::aiFooterRow(QWidget* lines, const Json& row, bool hasReading)
{
    auto* footer = new QWidget;
    auto* h = new QHBoxLayout(footer);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    // lines may be null; the stretch then takes its room and keeps the button at the far end.
    if (lines)
        h->addWidget(lines, 1);
    else
        h->addStretch(1);
    h->addWidget(aiButton(row, hasReading, footer), 0, Qt::AlignBottom);
    return footer;
}

// A row has one of three states here. The one being read shows "Analyzing…" without a handler, one
// that belongs to a running bulk reading keeps its usual label but has no handler, and any other
// can be tapped.
QWidget* ReceiptSlipScreen::aiButton(const Json& row, bool hasReading, QWidget* parent)
{
    const QString id = app::rowText(row, "id");
    if (_analysingRowId && *_analysingRowId == id) {
        auto* b = new QcSecondaryButton(
            core::tr(QStringLiteral("Analyzing…")), {}, std::nullopt, voidSignedInk(), true, parent);
        b->setObjectName(QStringLiteral("aiButton_") + id);
        return b;
    }
    bool inBulk = false;
    // The bulk run reloads only at its end, so until then a row it has already read still counts
    // as a candidate and stays blocked.
    if (_bulkRunning)
        for (const Json& c : candidates())
            inBulk = inBulk || app::rowText(c, "id") == id;
    std::function<void()> onTap;
    // The handler keeps a copy of the row, because a reload can replace _rows before the button is
    // tapped.
    if (!inBulk)
        onTap = [this, row] { voidSignedStart(_analyzeExisting(row)); };
    auto* b = new QcSecondaryButton(
        core::tr(hasReading ? QStringLiteral("Re-analyze") : QStringLiteral("Analyze with AI")), onTap,
        platform::ui::Glyph::Refresh, voidSignedInk(), true, parent);
    b->setObjectName(QStringLiteral("aiButton_") + id);
    return b;
}

// Null with one branch or none, so the caller must check. _formBranch then keeps what
// _loadBranches() set.
QWidget* ReceiptSlipScreen::branchPickerOrNull(QWidget* parent)
{
    if (_branches.size() <= 1)
        return nullptr;
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addWidget(new QcLabel(core::tr(QStringLiteral("Branch"))));
    auto* combo = new QComboBox(box);
    combo->setObjectName(QStringLiteral("branchPicker"));
    qcInput().applyTo(combo);
    for (const Json& b : _branches)
        combo->addItem(app::rowText(b, "name"), app::rowText(b, "id"));
    if (_formBranch)
        combo->setCurrentIndex(combo->findData(*_formBranch));
    // activated is emitted for the user's choice only, so the setCurrentIndex() above does not
    // write back into _formBranch.
    connect(combo, &QComboBox::activated, this,
        [this, combo](int i) { _formBranch = combo->itemData(i).toString(); });
    col->addWidget(combo);
    return box;
}

QWidget* ReceiptSlipScreen::photoSlot(const QString& hint, QWidget* parent)
{
    auto* slot = new QcPhotoSlot(
        _photo.value_or(QByteArray()), [this] { _pickImage(); }, core::tr(hint),
        core::tr(QStringLiteral("Retake")), 180, parent);
    slot->setObjectName(QStringLiteral("photoSlot"));
    return slot;
}

void ReceiptSlipScreen::setFormMode(bool on)
{
    _formMode = on;
    rebuild();
}

// Sets the state without a rebuild; the picker takes it up when the page is next made.
void ReceiptSlipScreen::setFormBranch(const QString& id)
{
    _formBranch = id;
}

// Ends a successful submission too, by way of finishRecorded(). The three photo members belong
// together and are reset as one; _formBranch stays for the next form.
void ReceiptSlipScreen::cancelForm()
{
    _photo.reset();
    _photoContentType.reset();
    _photoFileName.reset();
    clearFields();
    _saving = false;
    _formMode = false;
    rebuild();
}

// A preset and a custom range exclude each other, so the range is dropped here, while
// _pickCustom() sets both.
void ReceiptSlipScreen::_setPreset(const QString& preset)
{
    _datePreset = preset;
    _customRange.reset();
    rebuild();
    voidSignedStart(reload());
}

// Removing the last chosen branch empties the filter, which means all branches again: with two
// chosen, the first tap leaves one and the second leaves no limit.
void ReceiptSlipScreen::toggleBranch(const QString& id)
{
    if (_branchFilter.contains(id))
        _branchFilter.remove(id);
    else
        _branchFilter.insert(id);
    rebuild();
    voidSignedStart(reload());
}

void ReceiptSlipScreen::clearBranchFilter()
{
    _branchFilter.clear();
    rebuild();
    voidSignedStart(reload());
}

void ReceiptSlipScreen::_pickCustom()
{
    const ReceiptCustomRange picked = rangePicker()(this, _customRange);
    // A cancelled picker leaves the former preset and range in place and starts no load.
    if (!picked)
        return;
    _datePreset = QStringLiteral("custom");
    _customRange = picked;
    rebuild();
    voidSignedStart(reload());
}

void ReceiptSlipScreen::_pickImage()
{
    QPointer<ReceiptSlipScreen> self(this);
    showQcSourceSheet(this, core::tr(QStringLiteral("Camera")), core::tr(QStringLiteral("Gallery")),
        core::tr(_cfg.pickTitle), [self](std::optional<platform::pickers::ImageSource> source) {
            // The sheet answers later, and the screen may close before that or while the picker is
            // open, so self is checked on both sides of the picker.
            if (!self || !source)
                return;
            const std::optional<platform::pickers::PickedFile> file
                = platform::pickers::pickers().pickImage(self, *source, 1200, 85);
            if (!self || !file)
                return;
            self->takePhoto(*file);
        });
}

// The type is judged from the bytes and not from the file's name. A refused file returns before
// any member is set, so an earlier photo stays.
void ReceiptSlipScreen::takePhoto(const platform::pickers::PickedFile& file)
{
    const std::optional<QByteArray> type = receiptPhotoContentType(file.bytes);
    if (!type) {
        toast(core::tr(QStringLiteral("The picked file is not a photo. Pick a JPEG or PNG image.")),
            ql::warning);
        return;
    }
    _photo = file.bytes;
    _photoContentType = type;
    _photoFileName = file.name;
    rebuild();
}

// Needs _photo to be set, which submit() checks first. True means the photo is stored, *path is
// filled and the screen still exists. _saving then stays true for the insert that follows and is
// cleared by cancelForm(), or by runSubmit() after an exception.
QCoro::Task<bool> ReceiptSlipScreen::uploadPickedPhoto(QString branch, QString* path)
{
    QPointer<ReceiptSlipScreen> self(this);
    _saving = true;
    rebuild();
    const std::optional<QString> named
        = receiptPhotoPath(branch, cairoBusinessToday(), platform::clock().nowUtc().toMSecsSinceEpoch(),
            _photoFileName.value_or(QString()), _cfg.photoFallbackName);
    if (!named) {
        // Without a branch the photo would be stored at the bucket's root.
        _saving = false;
        rebuild();
        toast(core::tr(QStringLiteral("Select a branch.")), ql::warning);
        co_return false;
    }
    const QString stored = *named;
    // Copied, because Cancel stays available during the upload and cancelForm() resets _photo.
    const QByteArray bytes = *_photo;
    const QByteArray type = _photoContentType.value_or(QByteArrayLiteral("image/jpeg"));
    try {
        co_await uploadReceiptPhoto(_cfg.bucket, stored, bytes, type);
    } catch (...) {
        if (!self)
            co_return false;
        self->_saving = false;
        self->rebuild();
        self->toast(
            core::tr(QStringLiteral("The photo could not be uploaded. Check the connection and try again.")),
            ql::danger);
        co_return false;
    }
    *path = stored;
    // If the screen closed during the upload the photo is stored, but false tells the caller to
    // stop before using its members.
    co_return bool(self);
}

// Guards the later *_formBranch in submit(). An empty id counts as no branch.
bool ReceiptSlipScreen::formBranchChosen()
{
    if (_formBranch && !_formBranch->isEmpty())
        return true;
    toast(core::tr(QStringLiteral("Select a branch.")), ql::warning);
    return false;
}

// True tells the caller to stop. The label is passed in English, since it is translated here.
bool ReceiptSlipScreen::amountRefused(const ReceiptTypedAmount& typed, const QString& label, QLineEdit* field)
{
    if (!typed.refused)
        return false;
    toast(core::tr(label) + QStringLiteral(": ")
            + core::tr(QStringLiteral("type a plain number without commas, e.g. 1250 or 1250.50")),
        ql::warning);
    field->setFocus();
    return true;
}

// Hands back the layout through col for the caller to fill. The form has no parent until rebuild()
// puts it into the scroll area.
QWidget* ReceiptSlipScreen::formPage(QVBoxLayout*& col)
{
    auto* form = new QWidget;
    col = new QVBoxLayout(form);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(16);
    return form;
}

// Runs the derived submit(). A run that gets past the _saving test ends with submitFinished() if
// the screen is still there: true for a recorded receipt, false for a refused check or an
// exception. _saving itself is set in uploadPickedPhoto(), so a refused check never leaves the
// button blocked.
QCoro::Task<> ReceiptSlipScreen::runSubmit()
{
    if (_saving)
        co_return; // a second tap while a submission runs does nothing
    QPointer<ReceiptSlipScreen> self(this);
    bool ok = false;
    try {
        ok = co_await submit();
    } catch (...) {
        const QString why = voidSignedError(std::current_exception());
        if (!self)
            co_return;
        self->_saving = false;
        self->rebuild();
        self->toast(app::failureLine(core::tr(QStringLiteral("Save failed")), why), ql::danger);
    }
    if (self)
        emit self->submitFinished(ok);
}

// On success the first row load follows from here. On failure no rows are requested, so _loading
// is cleared and rowsLoaded() is emitted here in place of reload().
QCoro::Task<> ReceiptSlipScreen::_loadBranches()
{
    QPointer<ReceiptSlipScreen> self(this);
    try {
        const Json answer = co_await platform::backend::BackendClient::instance()
                                .from(QStringLiteral("branches"))
                                .select(QStringLiteral("id, name"))
                                .eq(QStringLiteral("is_active"), true)
                                .limit(50)
                                .execute();
        if (!self)
            co_return;
        self->_branches = app::rowsOf(answer);
        // The form starts at the branch selected in the app, else at the first one loaded, else at
        // none, which formBranchChosen() refuses.
        if (const auto& sel = AppState::instance().selectedBranchId(); sel && !sel->isEmpty())
            self->_formBranch = *sel;
        else if (!self->_branches.empty())
            self->_formBranch = app::rowText(self->_branches.front(), "id");
        else
            self->_formBranch.reset();
        self->rebuild();
    } catch (...) {
        const QString why = voidSignedError(std::current_exception());
        if (!self)
            co_return;
        self->_loading = false;
        self->rebuild();
        self->toast(app::failureLine(core::tr(QStringLiteral("Could not load data")), why), ql::danger);
        emit self->rowsLoaded();
        co_return;
    }
    co_await self->reload();
}

void ReceiptSlipScreen::applyListFilters(platform::backend::QueryBuilder&) const { }

QList<QWidget*> ReceiptSlipScreen::extraFilterRows()
{
    return {};
}

// Loads the rows for the current filters; a failure keeps the rows from before. If load 1 is still
// waiting when a tap starts load 2, the counter stands at 2, so load 1 returns without touching
// the rows, _loading or rowsLoaded(), and load 2 settles all three.
QCoro::Task<> ReceiptSlipScreen::reload()
{
    QPointer<ReceiptSlipScreen> self(this);
    // Overlapping loads: only the newest one's answer is applied.
    const quint64 generation = ++_loadGeneration;
    _loading = true;
    rebuild();
    try {
        auto q = platform::backend::BackendClient::instance().from(_cfg.table);
        // The joined branch name arrives as a nested "branches" object in each row, where
        // buildRow() of the void screen looks for it.
        q.select(QStringLiteral("*, branches(name)"));
        if (!_branchFilter.isEmpty())
            q.in(QStringLiteral("branch_id"), QStringList(_branchFilter.begin(), _branchFilter.end()));
        applyListFilters(q);
        // Both end days are included. Without a range the query has no day limit.
        if (const auto range = receiptDayRange(_datePreset, _customRange)) {
            q.gte(QStringLiteral("date"), range->from);
            q.lte(QStringLiteral("date"), range->to);
        }
        // The order decides which rows the limit keeps: the 100 created last.
        q.order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending);
        q.limit(100);
        const Json answer = co_await q.execute();
        if (!self || generation != self->_loadGeneration)
            co_return;
        self->_rows = app::rowsOf(answer);
        self->_loading = false;
        self->rebuild();
        emit self->rowsLoaded();
    } catch (...) {
        const QString why = voidSignedError(std::current_exception());
        if (!self || generation != self->_loadGeneration)
            co_return;
        self->_loading = false;
        self->rebuild();
        self->toast(app::failureLine(core::tr(_cfg.loadFailed), why), ql::danger);
        emit self->rowsLoaded();
    }
}

// Reads one receipt, reloads so that the list shows what was stored, and then opens the result.
// analysisFinished() also follows a failure, but not a call turned away at the start for a missing
// photo or a running bulk reading.
QCoro::Task<> ReceiptSlipScreen::_analyzeExisting(Json row)
{
    if (app::rowText(row, "receipt_image_url").isEmpty()) {
        toast(core::tr(_cfg.noPhotoToAnalyze), ql::warning);
        co_return;
    }
    const QString id = app::rowText(row, "id");
    // A row inside a running bulk reading is not read a second time meanwhile.
    if (_bulkRunning)
        for (const Json& c : candidates())
            if (app::rowText(c, "id") == id)
                co_return;
    QPointer<ReceiptSlipScreen> self(this);
    _analysingRowId = id;
    rebuild();
    try {
        std::optional<Json> result = co_await analyzeOne(row);
        if (!self)
            co_return;
        // Another row's analysis may have started during the wait and taken over _analysingRowId,
        // so only this row's own mark is removed.
        if (self->_analysingRowId == id)
            self->_analysingRowId.reset();
        self->rebuild();
        co_await self->reload();
        if (!self)
            co_return;
        self->showAnalysis(row, result.value_or(Json::object()));
    } catch (...) {
        const QString why = voidSignedError(std::current_exception());
        if (!self)
            co_return;
        if (self->_analysingRowId == id)
            self->_analysingRowId.reset();
        self->rebuild();
        self->toast(app::failureLine(core::tr(QStringLiteral("AI analysis failed")), why), ql::danger);
    }
    if (self)
        emit self->analysisFinished();
}

// Reads the receipts one after another from a list taken at the start, so a reload in the meantime
// does not change what the run covers.
QCoro::Task<> ReceiptSlipScreen::_reanalyzeAll()
{
    if (_bulkRunning)
        co_return;
    const app::Rows list = candidates();
    if (list.empty()) {
        toast(core::tr(QStringLiteral("Nothing left to analyze.")));
        co_return;
    }
    QPointer<ReceiptSlipScreen> self(this);
    _bulkRunning = true;
    _bulkDone = 0;
    _bulkTotal = int(list.size());
    rebuild();
    int failed = 0;
    for (const Json& row : list) {
        if (!self)
            co_return;
        // One failed receipt does not end the run and still counts as done. With five candidates
        // of which two throw, _bulkDone ends at 5 and failed at 2, and the closing message gets
        // the warning colour.
        try {
            co_await self->analyzeOne(row);
        } catch (...) {
            ++failed;
        }
        // A closed screen ends the run here; receipts read up to this point keep their stored
        // reading.
        if (!self)
            co_return;
        ++self->_bulkDone;
        self->rebuild();
    }
    self->_bulkRunning = false;
    self->rebuild();
    co_await self->reload();
    if (!self)
        co_return;
    self->toast(receiptBulkMessage(self->_bulkTotal, failed), failed == 0 ? ql::success : ql::warning);
    emit self->analysisFinished();
}

// Covers the rows now loaded, with or without a photo, and not further ones that the limit of 100
// left out.
QCoro::Task<> ReceiptSlipScreen::_markAllAnalyzed()
{
    QStringList ids;
    for (const Json& r : _rows)
        ids << app::rowText(r, "id");
    if (ids.isEmpty() || _bulkRunning)
        co_return;
    QPointer<ReceiptSlipScreen> self(this);
    try {
        auto q = platform::backend::BackendClient::instance().from(_cfg.table);
        // The id list is what confines the update to these rows; the return above keeps an empty
        // list from getting here.
        q.update(Json { { "ai_reviewed", true } }).in(QStringLiteral("id"), ids);
        co_await q.execute();
        if (!self)
            co_return;
        co_await self->reload();
        if (!self)
            co_return;
        self->toast(core::tr(QStringLiteral("Marked as analyzed")) + QStringLiteral(": ")
                + QString::number(ids.size()),
            ql::success);
    } catch (...) {
        const QString why = voidSignedError(std::current_exception());
        if (!self)
            co_return;
        self->toast(app::failureLine(core::tr(QStringLiteral("Could not mark")), why), ql::danger);
    }
}

// The record holds a storage path and not a link, so a link is requested on each tap. Without one
// the user gets a message and no viewer opens.
QCoro::Task<> ReceiptSlipScreen::_viewReceipt(QString path)
{
    if (path.isEmpty()) {
        toast(core::tr(QStringLiteral("No photo for this receipt")));
        co_return;
    }
    QPointer<ReceiptSlipScreen> self(this);
    const std::optional<QString> link = co_await receiptPhotoLink(_cfg.bucket, path, 3600);
    if (!self)
        co_return;
    if (!link) {
        self->toast(core::tr(QStringLiteral("Could not open photo")), ql::danger);
        co_return;
    }
    photoViewer()(self, *link);
}

// Looks at the direct parent, since a numeric editor sits in its NumberField. A plain input has
// some other parent, and the cast gives null.
app::NumberField* ReceiptSlipScreen::numberOf(QWidget* field)
{
    return field ? qobject_cast<app::NumberField*>(field->parentWidget()) : nullptr;
}

// Expects a label that is already translated; an empty one leaves the field alone. Adding the
// input to this layout makes it a child of the form page until the next rebuild() takes it back.
QWidget* ReceiptSlipScreen::fieldBlock(const QString& label, bool required, QWidget* field)
{
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    if (!label.isEmpty())
        col->addWidget(new QcLabel(label, required));
    // A number's editor sits inside its field, which carries the reason under it.
    if (app::NumberField* number = numberOf(field))
        col->addWidget(number);
    else
        col->addWidget(field);
    return box;
}

// is_flagged alone decides the colour, the badge's tone and whether flag_reason is shown. A null
// amount leaves the value off, where 0 would be shown, and a null title becomes a dash.
QWidget* ReceiptSlipScreen::slipRow(const Json& row, const char* titleColumn, const QStringList& lines,
    const QString& badge, const char* valueColumn, QWidget* footer)
{
    const bool flagged = app::rowFlag(row, "is_flagged");
    QcRow::Options o;
    o.lines = lines;
    if (flagged)
        o.flagReason = app::rowText(row, "flag_reason");
    const Json& value = app::rowField(row, valueColumn);
    if (!value.is_null())
        o.value = qcEgp(app::toNum(value));
    o.badge = new QlBadge(badge, flagged ? QlSeverity::critical : QlSeverity::good);
    o.footer = footer;
    const QString path = app::rowText(row, "receipt_image_url");
    QPointer<ReceiptSlipScreen> self(this);
    o.onTap = [self, path] {
        if (self)
            voidSignedStart(self->_viewReceipt(path));
    };
    const Json& title = app::rowField(row, titleColumn);
    auto* r = new QcRow(title.is_null() ? QStringLiteral("—") : app::toText(title),
        flagged ? QlSeverity::critical : QlSeverity::good, o);
    r->setObjectName(QStringLiteral("row_") + app::rowText(row, "id"));
    return r;
}

// An empty optional means there is no photo and nothing was asked. An answer that is not an object
// becomes an empty one, so callers can look up fields in it directly.
QCoro::Task<std::optional<Json>> ReceiptSlipScreen::askReader(Json row, Json body)
{
    const QString path = app::rowText(row, "receipt_image_url");
    if (path.isEmpty())
        co_return std::nullopt;
    body["image_storage_path"] = platform::toUtf8(path);
    const Json answer = co_await platform::backend::BackendClient::instance().invoke(
        QStringLiteral("analyze-receipt"), std::move(body));
    co_return answer.is_object() ? answer : Json::object();
}

// Adds the signed-in user, or null without a valid session, and returns the id of the new record
// for use in an alert. _cfg is read before the wait, so what follows it does not depend on the
// screen.
QCoro::Task<QString> ReceiptSlipScreen::insertRecord(Json row)
{
    auto& db = platform::backend::BackendClient::instance();
    const auto& session = db.auth().currentSession();
    const QString user = session.isValid() ? session.userId() : QString();
    row["submitted_by"] = user.isEmpty() ? Json(nullptr) : Json(platform::toUtf8(user));
    Json rows = Json::array();
    rows.push_back(std::move(row));
    auto q = db.from(_cfg.table);
    q.insert(std::move(rows)).select(QStringLiteral("id")).maybeSingle();
    const Json inserted = co_await q.execute();
    co_return app::rowText(inserted, "id");
}

// The write can succeed, fail or stay unknown. The last two throw, so an alert is raised only for
// a reading known to be stored. The table comes as a parameter and no member is read, which lets
// the work finish after the screen is gone.
QCoro::Task<> ReceiptSlipScreen::storeReading(
    QString table, Json row, Json update, bool flagged, QString alertType, QString message)
{
    const QString id = app::rowText(row, "id");
    const app::WriteStepWork writeReading = app::rowUpdate(table, id, update);
    const app::WriteStepCheck readingHolds = app::rowHolds(table, id, update);
    const app::WriteStep reading = co_await app::runWriteStep(writeReading, readingHolds);
    if (reading.unknown())
        throw app::WriteStepsUnknown(reading.failure,
            core::tr(QStringLiteral("Not known: whether the AI reading was saved. No alert was raised.")));
    if (!reading.ok())
        app::throwWriteStepFailure(reading);
    if (flagged)
        co_await insertReceiptAlert(alertType, app::rowField(row, "branch_id"), message, table, id);
}

// Goes through resultDialog(), so a replacement set there is used here too. The title is
// translated here, the line labels in the default dialog.
void ReceiptSlipScreen::showResultLines(const QString& title, const QList<QPair<QString, QString>>& lines)
{
    resultDialog()(this, core::tr(title), lines);
}

} // namespace core
