/*
 * Runs the physical stock counts: a list of counts, a form that starts one, and a sheet where its
 * lines are counted, submitted and approved. The list opens a sheet for a tapped card and loads
 * again when that sheet is destroyed, so changes made there show up. Both screens draw from their
 * fields in rebuild(), so a handler changes the field first and rebuilds after. Server calls are
 * coroutines that can outlive their widget, so they hold a QPointer and test it after a wait.
 * Loads also take a generation number, and only the newest may write its answer.
 */
#include "app/screens/inventory/cyclecount_screen.h"

#include "app/core/widgets/number_field.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/finance_reads.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/inventory/stock_label_align.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/form_dialog.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/navigator.h"
#include "platform/ui/overlay.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spinner.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcorosignal.h>

namespace app {

namespace {

const QColor& kCycAccent = colmera::accent;
const QColor& kCycGreen = colmera::success;
const QColor& kCycRed = colmera::danger;

platform::backend::BackendClient& cycDb()
{
    return platform::backend::BackendClient::instance();
}

// Builds the rgba() text for a style sheet, with the alpha as a fraction: a colour of 10, 20, 30
// at 0.1 gives "rgba(10,20,30,0.1)".
QString cycTint(const QColor& c, qreal a)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(a);
}

QPushButton* cycFilledButton(const QString& label, const QColor& color, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    b->setFixedHeight(36);
    paintSolidButton(
        b, color.name(), 8, QStringLiteral("padding:7px 14px;font-weight:600;"), cycTint(color, 0.45));
    return b;
}

// A thin bar filled to a fraction.
class CycProgressBar : public QWidget {
public:
    // The fraction is clamped to 0..1, so the fill is never wider than the bar and never negative.
    // The callers divide counted lines by all lines and test for a total above 0 first; the bar
    // only sees the result of that division.
    CycProgressBar(double fraction, const QColor& color, int height, QWidget* parent)
        : QWidget(parent)
        , _fraction(std::clamp(fraction, 0.0, 1.0))
        , _color(color)
    {
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Half the height as corner radius makes both ends of the bar round.
        const qreal r = height() / 2.0;
        p.setBrush(colmera::cycleTile.current());
        p.drawRoundedRect(rect(), r, r);
        QRectF fill(0, 0, width() * _fraction, height());
        // The painter does not mirror by itself, so in a right-to-left layout the fill is moved to
        // the right edge: on a bar of 200 pixels with a fraction of 0.25 it is 50 wide and covers
        // 150 to 200.
        if (layoutDirection() == Qt::RightToLeft)
            fill.moveRight(width());
        p.setBrush(_color);
        p.drawRoundedRect(fill, r, r);
    }

private:
    double _fraction;
    QColor _color;
};

// The count type's mark: boxes for "full", shapes for "category", a pin for "spot".
class CycTypeIcon : public QWidget {
public:
    CycTypeIcon(QString type, QWidget* parent)
        : QWidget(parent)
        , _type(std::move(type))
    {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // A copy, because the alpha is changed for the background only; the outline below uses the
        // colour without it.
        QColor tint = kCycAccent;
        tint.setAlphaF(0.10);
        p.setBrush(tint);
        p.drawRoundedRect(rect(), 10, 10);
        p.setPen(QPen(invInk(kCycAccent), 2));
        p.setBrush(Qt::NoBrush);
        if (_type == QLatin1String("category")) {
            // Four shapes of 8 pixels with a gap of 2 between them. They reach from 11 to 29 on
            // both axes, which puts the group in the middle of the 40-pixel tile.
            p.drawEllipse(QRectF(11, 11, 8, 8));
            p.drawRect(QRectF(21, 11, 8, 8));
            p.drawRect(QRectF(11, 21, 8, 8));
            p.drawEllipse(QRectF(21, 21, 8, 8));
        } else if (_type == QLatin1String("spot")) {
            QPainterPath pin;
            // The outline starts at the tip (20, 31), climbs the left side to (12, 17), follows
            // the circle over the top to (28, 17) and returns to the tip. The sweep is -180
            // because Qt counts positive angles counter-clockwise; +180 would run through the
            // bottom of the circle instead.
            pin.moveTo(20, 31);
            pin.cubicTo(12, 22, 12, 18, 12, 17);
            pin.arcTo(QRectF(12, 9, 16, 16), 180, -180);
            pin.cubicTo(28, 18, 28, 22, 20, 31);
            p.drawPath(pin);
            p.drawEllipse(QPointF(20, 17), 3, 3);
        } else {
            p.drawRect(QRectF(11, 20, 9, 9));
            p.drawRect(QRectF(20, 20, 9, 9));
            // The third box stands centred on the two lower ones: they span 11 to 29 and this one
            // 15.5 to 24.5, both with their middle at 20.
            p.drawRect(QRectF(15.5, 11, 9, 9));
        }
    }

private:
    QString _type;
};

// An 8-pixel dot.
class CycDot : public QWidget {
public:
    CycDot(const QColor& c, QWidget* parent)
        : QWidget(parent)
        , _c(c)
    {
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_c);
        p.drawEllipse(rect());
    }

private:
    QColor _c;
};

QWidget* cycEmptyState(const QString& message, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    // This stretch and the one after the text share the free height, which keeps icon and text in
    // the vertical middle.
    col->addStretch();
    auto* icon = invIconLabel(deptIconPixmap(QStringLiteral("general"), colmera::cycleGrey.current(), 56), w);
    icon->setAlignment(Qt::AlignHCenter);
    col->addWidget(icon, 0, Qt::AlignHCenter);
    auto* t = invLabel(message, colmera::scheme().mutedText, 14, false, w);
    t->setObjectName(QStringLiteral("emptyText"));
    t->setAlignment(Qt::AlignHCenter);
    t->setWordWrap(true);
    col->addWidget(t);
    col->addStretch();
    return w;
}

QWidget* cycStatPill(const QString& value, const QString& label, const QColor& color, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("cycPill"));
    w->setAttribute(Qt::WA_StyledBackground);
    paintBox(w, colmera::withOpacity(color, 0.07), {}, 10);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(2);
    auto* v = invLabel(value, color, 16, true, w);
    v->setAlignment(Qt::AlignHCenter);
    auto* l = invLabel(label, color, 11, false, w);
    l->setAlignment(Qt::AlignHCenter);
    col->addWidget(v);
    col->addWidget(l);
    return w;
}

// Selects the entry at `index` (the first, "any", where there is none) and gives back
// `value` when it was found, else nothing.
QString cycSelectEntry(QComboBox* box, int index, const QString& value)
{
    // Index 0 is the blank entry, and findData and findText give -1 for an unknown value; both end
    // on the blank entry with an empty result, so the form counts as not filled in. A change of
    // index also fires the box's own handler, which sets the same member. The value returned here
    // is assigned after that and covers the case where the index did not change and no signal
    // came.
    box->setCurrentIndex(std::max(0, index));
    return index > 0 ? value : QString();
}

} // namespace

std::optional<double> cycReadQty(const QString& text)
{
    // The whole text has to be digits with an optional fraction, or a fraction alone: "12", "12."
    // and ".5" pass, while an empty text, "-1", "1e3", "1,5" and text with spaces give nothing.
    // Signs and exponents therefore do not reach parseTypedNumber. The pattern is static, so it is
    // built once and reused.
    static const QRegularExpression shape(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    return parseTypedNumber(text);
}

// --- the new-count dialog

CycNewCountDialog::CycNewCountDialog(Rows branches, std::function<void(Json)> onCreated, QWidget* parent)
    : QWidget(parent)
    , _branches(std::move(branches))
    , _onCreated(std::move(onCreated))
{
    auto* col = new QVBoxLayout(this);
    col->setSpacing(8);
    col->addWidget(stockSheetLabel(
        app::tr(QStringLiteral("Branch *")), colmera::lightScheme().secondaryText, 12, true, this));
    _branchBox = new QComboBox(this);
    _branchBox->setObjectName(QStringLiteral("cycBranch"));
    // The blank first entry carries an empty id, so no branch counts as chosen until the user
    // picks one, and rowToInsert gives no row until then.
    _branchBox->addItem(QString(), QString());
    for (const Json& b : _branches)
        _branchBox->addItem(rowText(b, "name"), rowText(b, "id"));
    // Connected after the entries are in, because adding the first entry to an empty box selects
    // it and would already fire the signal.
    connect(_branchBox, &QComboBox::currentIndexChanged, this,
        [this](int) { _branchId = _branchBox->currentData().toString(); });
    col->addWidget(_branchBox);

    col->addWidget(stockSheetLabel(
        app::tr(QStringLiteral("Count Type")), colmera::lightScheme().mutedText, 12, false, this));
    for (const QString& type : cycCountTypes()) {
        auto* r = new QRadioButton(app::tr(cycCountTypeLabel(type)), this);
        // Checked before the handler is connected: setCountType calls refresh, which uses the
        // category row and the start button, and neither has been built at this point.
        r->setChecked(type == _countType);
        paintInk(r, colmera::lightScheme().ink);
        connect(r, &QRadioButton::toggled, this, [this, type](bool on) {
            if (on)
                setCountType(type);
        });
        // Kept in the order of cycCountTypes, because setCountType pairs the two lists by index.
        _types.push_back(r);
        col->addWidget(r);
    }
    _categoryRow = new QWidget(this);
    auto* catCol = new QVBoxLayout(_categoryRow);
    catCol->setContentsMargins(0, 0, 0, 0);
    catCol->addWidget(stockSheetLabel(
        app::tr(QStringLiteral("Category *")), colmera::lightScheme().secondaryText, 12, true, _categoryRow));
    _categoryBox = new QComboBox(_categoryRow);
    _categoryBox->addItem(QString());
    _categoryBox->addItems(cycCategories());
    connect(_categoryBox, &QComboBox::currentIndexChanged, this,
        [this](int) { _category = _categoryBox->currentText(); });
    catCol->addWidget(_categoryBox);
    col->addWidget(_categoryRow);

    col->addWidget(stockSheetLabel(
        app::tr(QStringLiteral("Notes (optional)")), colmera::lightScheme().secondaryText, 12, true, this));
    _notes = new QPlainTextEdit(this);
    _notes->setFixedHeight(56);
    stockSheetFieldLook(_notes);
    col->addWidget(_notes);

    _start = cycFilledButton(app::tr(QStringLiteral("Start Count")), kCycAccent, this);
    _start->setObjectName(QStringLiteral("cycStart"));
    QPointer<CycNewCountDialog> self(this);
    // The task that _save returns is dropped and the save runs on by itself; its own checks deal
    // with a form that is closed in the meantime.
    connect(_start, &QPushButton::clicked, this, [self] {
        if (self)
            self->_save();
    });
    col->addWidget(_start);
    platform::ui::useSurfacePalette(this);
    // Comes last, once the category row and the start button exist, and brings both in line with
    // the starting count type.
    refresh();
}

void CycNewCountDialog::setBranch(const QString& id)
{
    _branchId = cycSelectEntry(_branchBox, _branchBox->findData(id), id);
}

// Reached from a radio button as well as from code, so it sets all the buttons itself. Their
// signals are blocked while it does so; otherwise checking the button of the new type would call
// back into this function.
void CycNewCountDialog::setCountType(const QString& type)
{
    _countType = type;
    const QStringList types = cycCountTypes();
    for (int i = 0; i < _types.size(); ++i) {
        const QSignalBlocker block(_types.at(i));
        _types.at(i)->setChecked(types.at(i) == type);
    }
    refresh();
}

void CycNewCountDialog::setCategory(const QString& category)
{
    _category = cycSelectEntry(_categoryBox, _categoryBox->findText(category), category);
}

void CycNewCountDialog::setNotes(const QString& notes)
{
    _notes->setPlainText(notes);
}

// Carries _countType and _saving over to the widgets. While a save runs, the start button is
// disabled and shows an ellipsis, so a change to either field has to be followed by a call here.
void CycNewCountDialog::refresh()
{
    _categoryRow->setVisible(_countType == QLatin1String("category"));
    _start->setEnabled(!_saving);
    _start->setText(_saving ? QStringLiteral("…") : app::tr(QStringLiteral("Start Count")));
}

// Gives nothing while a required choice is missing: the branch, and for a "category" count the
// category too. A category picked before switching to another type is not sent, since only the
// "category" type fills category_filter. Notes are trimmed first, so notes made of spaces alone go
// out as null like empty ones.
std::optional<Json> CycNewCountDialog::rowToInsert() const
{
    const bool category = _countType == QLatin1String("category");
    if (_branchId.isEmpty() || (category && _category.isEmpty()))
        return std::nullopt;
    const QString notes = _notes->toPlainText().trimmed();
    Json row = Json::object();
    row["branch_id"] = _branchId.toStdString();
    row["count_type"] = _countType.toStdString();
    row["category_filter"] = category ? Json(_category.toStdString()) : Json(nullptr);
    row["notes"] = notes.isEmpty() ? Json(nullptr) : Json(notes.toStdString());
    row["status"] = "open";
    return row;
}

// Inserts the count and passes the stored row to the callback given at construction. It does
// nothing while rowToInsert has no row to give or an earlier save is still waiting for its answer,
// so a double click makes one count.
QCoro::Task<> CycNewCountDialog::_save()
{
    const std::optional<Json> row = rowToInsert();
    if (!row || _saving)
        co_return;
    QPointer<CycNewCountDialog> self(this);
    _saving = true;
    refresh();
    try {
        // The answer becomes the new count's record, so the selected columns have to include id
        // and branch_id: CycSession::fromMap throws without them.
        const Json inserted
            = co_await cycDb()
                  .from(QStringLiteral("cycle_count_sessions"))
                  .insert(*row)
                  .select(QStringLiteral("id, branch_id, count_type, status, category_filter, "
                                         "opened_at, created_at"))
                  .single()
                  .execute();
        if (!self)
            co_return;
        // Copied first, because closed() makes the dialog accept and the form may be deleted along
        // with it. After the signal this path uses only the local copy and the inserted row.
        auto onCreated = self->_onCreated;
        emit self->closed();
        if (onCreated)
            onCreated(inserted);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self)
            co_return;
        // The form stays open with its entries and the button works again, so the user can retry
        // without typing anything twice.
        self->_saving = false;
        self->refresh();
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Could not create count: "), why), colmera::danger);
    }
}

// --- the list

CycleCountScreen::CycleCountScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CycleCountScreen"));
    _col = screenColumn(this);
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("Cycle Counts")),
        app::tr(QStringLiteral("Physical inventory verification")), nullptr, this));
    _chips = new QWidget(this);
    _chips->setObjectName(QStringLiteral("cycChips"));
    _chips->setAttribute(Qt::WA_StyledBackground);
    paintBox(_chips, colmera::scheme().surface, {}, 0);
    auto* chipRow = new QHBoxLayout(_chips);
    chipRow->setContentsMargins(16, 8, 16, 8);
    for (const QString& key :
        { QStringLiteral("active"), QStringLiteral("approved"), QStringLiteral("all") }) {
        auto* chip = new platform::ui::ChoiceChip(statusText(key), _chips);
        chip->setObjectName(QStringLiteral("cycFilter_") + key);
        chip->setCheckable(true);
        chip->setSelectedColor(kCycAccent);
        // setChecked does not emit clicked, so setting the chips in rebuild does not start another
        // load.
        connect(chip, &QAbstractButton::clicked, this, [this, key] { setFilter(key); });
        chipRow->addWidget(chip);
    }
    chipRow->addStretch();
    _col->addWidget(_chips);

    auto* fab = cycFilledButton(app::tr(QStringLiteral("New Count")), kCycAccent, this);
    fab->setObjectName(QStringLiteral("cycNewCount"));
    QPointer<CycleCountScreen> self(this);
    connect(fab, &QPushButton::clicked, this, [self] {
        if (self)
            self->_newCount();
    });
    auto* fabRow = new QHBoxLayout;
    fabRow->setContentsMargins(16, 8, 16, 16);
    fabRow->addStretch();
    fabRow->addWidget(fab);
    _col->addStretch();
    _col->addLayout(fabRow);
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));
    rebuild();
    _load();
}

// The filter is part of the query and _sessions holds only the rows of the last answer, so a
// change needs a new load and not just a redraw. After several quick taps only the answer to the
// last one is taken.
void CycleCountScreen::setFilter(const QString& key)
{
    _filter = key;
    _load();
}

// Redraws the chips and the body from _filter, _loading and _sessions. The chips are set on every
// call because a click on a checkable chip flips it by itself: a second click on the active one
// would otherwise leave no chip marked.
void CycleCountScreen::rebuild()
{
    for (auto* chip : _chips->findChildren<platform::ui::ChoiceChip*>())
        chip->setChecked(chip->objectName() == QStringLiteral("cycFilter_") + _filter);
    QWidget* next = nullptr;
    if (_loading) {
        next = new LoadingWidget({}, this);
    } else if (_sessions.isEmpty()) {
        next = cycEmptyState(app::tr(cycEmptyText(_filter)), this);
    } else {
        auto* list = new QWidget;
        auto* col = new QVBoxLayout(list);
        col->setContentsMargins(16, 12, 16, 12);
        col->setSpacing(10);
        for (const CycSession& s : _sessions)
            col->addWidget(_sessionCard(s));
        col->addStretch();
        next = stockScroll(list, this);
    }
    // The position passed is the slot right after the chips, ahead of the stretch and the button
    // row that the constructor added.
    stockSwapBody(_col, _body, next, _col->indexOf(_chips) + 1);
}

QWidget* CycleCountScreen::_sessionCard(const CycSession& s)
{
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(new CycTypeIcon(s.countType, inner));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* branch = invLabel(s.branchName, colmera::scheme().ink, 14, true, inner);
    branch->setObjectName(QStringLiteral("cycBranchName"));
    names->addWidget(branch);
    names->addWidget(invLabel(cycTypeLine(s), colmera::scheme().mutedText, 11, false, inner));
    top->addLayout(names, 1);
    const QColor sc = invInk(cycStatusColor(s.status));
    auto* badge = new QLabel(statusText(s.status).toUpper(), inner);
    badge->setObjectName(QStringLiteral("cycStatus"));
    badge->setTextFormat(Qt::PlainText);
    paintPill(badge, sc.name(), cycTint(cycStatusColor(s.status), 0.10), 8, QStringLiteral("3px 8px"),
        QStringLiteral("font-size:11px;font-weight:700;"));
    top->addWidget(badge, 0, Qt::AlignTop);
    col->addLayout(top);
    // A count without lines gets no progress row, which also keeps the division below away from 0.
    if (s.lineCount > 0) {
        auto* row = new QHBoxLayout;
        const bool done = s.countedCount == s.lineCount;
        // The cast makes this a real division: 3 of 4 lines give 0.75, where whole numbers would
        // give 0 until the count is complete.
        row->addWidget(
            new CycProgressBar(double(s.countedCount) / s.lineCount, done ? kCycGreen : kCycAccent, 6, inner),
            1);
        row->addWidget(
            invLabel(QString::number(s.countedCount) + QLatin1Char('/') + QString::number(s.lineCount),
                colmera::scheme().secondaryText, 11, true, inner));
        col->addLayout(row);
    }
    col->addWidget(invLabel(cycOpenedText(s.opened), colmera::scheme().mutedText, 11, false, inner));
    AppCard::Options o;
    o.borderColor = colmera::cycleLine.current();
    QPointer<CycleCountScreen> self(this);
    // The handler holds a copy of the session, because the next load replaces the list that s
    // refers into.
    o.onTap = [self, s] {
        if (self)
            self->openCount(s);
    };
    auto* card = new AppCard(inner, o);
    card->setObjectName(QStringLiteral("cycCard_") + s.id);
    return card;
}

// Builds the sheet from its own copy of the session and shows it through the navigator. The list
// learns that the sheet has ended from its destroyed signal and then loads again, which picks up a
// new status or new counted lines. It doesn't matter whether the sheet was left after a submit, an
// approval or by going back.
void CycleCountScreen::openCount(const CycSession& session)
{
    auto* detail = new CountDetailScreen(session);
    _detail = detail;
    QPointer<CycleCountScreen> self(this);
    connect(detail, &QObject::destroyed, this, [self] {
        if (self)
            self->_load();
    });
    if (auto* nav = platform::ui::Navigator::of(this)) {
        nav->push(detail);
        return;
    }
    // No navigator (a test): the sheet stands as a window of its own.
    detail->setAttribute(Qt::WA_DeleteOnClose);
}

QCoro::Task<> CycleCountScreen::_load()
{
    QPointer<CycleCountScreen> self(this);
    // Taking a new number makes the earlier loads stale. If "active" starts as load 1 and
    // "approved" as load 2, a late answer to load 1 finds 2 in the field and stops, leaving the
    // list and the loading state to load 2.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        auto q = cycDb()
                     .from(QStringLiteral("cycle_count_sessions"))
                     .select(QStringLiteral(
                         "id, branch_id, count_type, status, notes, category_filter, opened_at, "
                         "created_at, closed_at, branches(name), cycle_count_lines(id, counted_qty)"));
        // "active" stands for the three statuses of cycActiveStatuses and "approved" for itself;
        // "all" adds no condition to the query.
        if (_filter == QLatin1String("active"))
            q.in(QStringLiteral("status"), cycActiveStatuses());
        else if (_filter == QLatin1String("approved"))
            q.eq(QStringLiteral("status"), QStringLiteral("approved"));
        // Newest first together with the limit means the fifty latest counts of the filter are
        // shown; older ones are left out.
        const Json answer
            = co_await q.order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending)
                  .limit(50)
                  .execute();
        if (!self || generation != self->_generation)
            co_return;
        // Filled aside and stored only when complete: fromMap throws on a row without id or
        // branch, and _sessions then keeps its previous content.
        QList<CycSession> sessions;
        for (const Json& row : rowsOf(answer))
            sessions.push_back(CycSession::fromMap(row));
        self->_sessions = sessions;
        settleLoad(self.data(), self->_loading, &CycleCountScreen::rebuild);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &CycleCountScreen::rebuild,
            failureLine(QStringLiteral("Could not load cycle counts: "), why));
    }
}

// Reads the active branches before showing anything, because the form takes its choices in the
// constructor. No dialog opens when that read fails or the screen has gone meanwhile.
QCoro::Task<> CycleCountScreen::_newCount()
{
    QPointer<CycleCountScreen> self(this);
    Rows branches;
    try {
        const Json answer = co_await cycDb()
                                .from(QStringLiteral("branches"))
                                .select(QStringLiteral("id, name"))
                                .eq(QStringLiteral("is_active"), true)
                                .order(QStringLiteral("name"), platform::backend::SortOrder::Ascending)
                                .limit(50)
                                .execute();
        branches = rowsOf(answer);
    } catch (...) {
        co_return;
    }
    if (!self)
        co_return;
    // The callback goes to the screen and not to the form, since it runs after the form has asked
    // its dialog to close.
    auto* form = new CycNewCountDialog(branches, [self](Json inserted) {
        if (self)
            self->_onCreated(std::move(inserted));
    });
    auto* cancel = new QPushButton(app::tr(QStringLiteral("Cancel")));
    QPointer<FormDialog> dialog
        = new FormDialog(this, app::tr(QStringLiteral("New Cycle Count")), form, { cancel });
    // Both ways out end the dialog: Cancel rejects it and the form's closed() accepts it. This
    // attribute then has Qt delete it, so nobody else has to.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    connect(form, &CycNewCountDialog::closed, dialog.data(), &QDialog::accept);
    dialog->open();
    emit newCountShown(form);
}

// Loads the list first and prefers the count found there, because the list query brings the branch
// name and the lines, which the inserted row does not carry.
QCoro::Task<> CycleCountScreen::_onCreated(Json inserted)
{
    QPointer<CycleCountScreen> self(this);
    co_await _load();
    if (!self)
        co_return;
    const QString id = rowText(inserted, "id");
    for (const CycSession& s : self->_sessions)
        if (s.id == id) {
            // The sheet takes its session by value, so a later load may replace the list while the
            // sheet is open. The loop ends here and does not use s again.
            self->openCount(s);
            co_return;
        }
    // The filter hides the new count: open it from the inserted row itself.
    try {
        self->openCount(CycSession::fromMap(inserted));
    } catch (...) {
    }
}

// --- the count sheet

CountDetailScreen::CountDetailScreen(CycSession session, QWidget* parent)
    : QWidget(parent)
    , _session(std::move(session))
{
    setObjectName(QStringLiteral("CountDetailScreen"));
    // The status is kept apart from _session because loading the items moves it to "counting" in
    // this sheet, while the rest of the session stays as it was passed in.
    _sessionStatus = _session.status;
    _col = screenColumn(this);
    // An empty host placed inside the top bar, so rebuildAction can exchange the button without
    // touching the bar itself.
    _actionHost = new QWidget(this);
    auto* actionRow = new QHBoxLayout(_actionHost);
    actionRow->setContentsMargins(0, 0, 0, 0);
    _col->addWidget(new AppTopBar(_session.branchName, cycTypeLine(_session), _actionHost, this));

    auto* search = new QLineEdit(this);
    search->setObjectName(QStringLiteral("cycSearch"));
    search->setPlaceholderText(app::tr(QStringLiteral("Search products...")));
    search->setClearButtonEnabled(true);
    connect(search, &QLineEdit::textChanged, this, [this](const QString& t) { setSearch(t); });
    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(16, 8, 16, 8);
    filterRow->addWidget(search, 1);
    const std::array<std::pair<QString, QString>, 3> keys {
        { { QStringLiteral("all"), QStringLiteral("All") },
            { QStringLiteral("pending"), QStringLiteral("Pending") },
            { QStringLiteral("variance"), QStringLiteral("Variance") } }
    };
    for (const auto& [key, label] : keys) {
        auto* chip = new platform::ui::ChoiceChip(app::tr(label), this);
        chip->setObjectName(QStringLiteral("cycLineFilter_") + key);
        chip->setCheckable(true);
        chip->setSelectedColor(kCycAccent);
        // A named copy for the handler below, since a lambda cannot capture a structured binding
        // before C++20.
        const QString k = key;
        connect(chip, &QAbstractButton::clicked, this, [this, k] { setFilterKey(k); });
        filterRow->addWidget(chip);
    }
    // Has to exist before the first rebuild, which fills it. In the column it stands above the
    // filter row.
    _summary = new QWidget(this);
    _col->addWidget(_summary);
    _col->addLayout(filterRow);
    rebuild();
    _load();
}

// Filter and search choose among lines already in memory, so a rebuild is enough and no query is
// sent.
void CountDetailScreen::setFilterKey(const QString& key)
{
    _filterKey = key;
    rebuild();
}

void CountDetailScreen::setSearch(const QString& text)
{
    _search = text;
    rebuild();
}

// The order is fixed, as rebuild reads the texts by index: counted of all lines, variances, money,
// and the label of the money pill. cycMoneyText drops the sign, so the label has to carry it: a
// sum of -120 reads "EGP 120" with "Shortage", while a sign that is not negative gives "Surplus".
QStringList CountDetailScreen::pillTexts() const
{
    const CycFigures f = cycFigures(_lines);
    return { QString::number(f.counted) + QLatin1Char('/') + QString::number(f.lines),
        QString::number(f.variances), cycMoneyText(f.moneySum, appIsArabic()),
        moneySign(f.moneySum) >= 0 ? QStringLiteral("Surplus") : QStringLiteral("Shortage") };
}

// Gives an empty text as soon as there are lines. Only an open count can have its items loaded, so
// only that status gets the hint about the button.
QString CountDetailScreen::emptyText() const
{
    if (!_lines.isEmpty())
        return {};
    return _sessionStatus == QLatin1String("open")
        ? QStringLiteral("Tap \"Load Items\" to snapshot inventory")
        : QStringLiteral("No items in this count");
}

void CountDetailScreen::rebuildAction()
{
    auto* row = static_cast<QHBoxLayout*>(_actionHost->layout());
    // takeAt hands over the layout item but not the widget in it, so both are released here. The
    // widget goes through deleteLater because this can run inside the click of that very button: a
    // tap on Load Items starts _initLines, which rebuilds before its first wait.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    QPointer<CountDetailScreen> self(this);
    // The one button of the current step; a tap runs that step while the screen lives.
    auto addStep = [&](const QString& label, const QColor& color, const QString& name,
                       std::function<void(CountDetailScreen*)> run) {
        auto* b = cycFilledButton(label, color, _actionHost);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, [self, run] {
            if (self)
                run(self);
        });
        row->addWidget(b);
    };
    // One action is drawn at a time, so two steps are never offered side by side; None leaves the
    // host empty.
    switch (action()) {
    case CycAction::Busy:
        row->addWidget(new platform::ui::Spinner(kCycAccent, 20, 2.5, _actionHost));
        break;
    case CycAction::LoadItems:
        addStep(app::tr(QStringLiteral("Load Items")), kCycAccent, QStringLiteral("cycLoadItems"),
            [](CountDetailScreen* s) { s->_initLines(); });
        break;
    case CycAction::Submit:
        addStep(app::tr(QStringLiteral("Submit")), kCycAccent, QStringLiteral("cycSubmit"),
            [](CountDetailScreen* s) { s->_submitForReview(); });
        break;
    case CycAction::Approve:
        addStep(app::tr(QStringLiteral("Approve")), kCycGreen, QStringLiteral("cycApprove"),
            [](CountDetailScreen* s) { s->_approve(); });
        break;
    case CycAction::None:
        break;
    }
}

// Redraws the header step, the chips, the summary and the body from the fields. It sends nothing
// to the server, so it can follow any change of a field, but _summary and _actionHost must have
// been created.
void CountDetailScreen::rebuild()
{
    rebuildAction();
    for (auto* chip : findChildren<platform::ui::ChoiceChip*>())
        chip->setChecked(chip->objectName() == QStringLiteral("cycLineFilter_") + _filterKey);

    // The summary strip.
    delete _summary->layout();
    // Deleting a layout leaves its widgets alive, so the old pills and the bar are released here.
    // Direct children are enough, because the labels inside a pill go with it.
    for (QWidget* w : _summary->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->deleteLater();
    _summary->setObjectName(QStringLiteral("cycSummary"));
    _summary->setAttribute(Qt::WA_StyledBackground);
    paintBox(_summary, colmera::scheme().surface, {}, 0);
    // Depends on the old layout being gone: Qt does not install a second layout on a widget that
    // still has one.
    auto* sum = new QVBoxLayout(_summary);
    sum->setContentsMargins(16, 10, 16, 10);
    sum->setSpacing(8);
    auto* pills = new QHBoxLayout;
    pills->setSpacing(8);
    // The figures are taken over all lines of the count, not the filtered ones, so pills and bar
    // do not change when the filter or the search hides rows.
    const CycFigures f = cycFigures(_lines);
    const QStringList t = pillTexts();
    pills->addWidget(cycStatPill(t.at(0), app::tr(QStringLiteral("Counted")), kCycAccent, _summary), 1);
    pills->addWidget(cycStatPill(t.at(1), app::tr(QStringLiteral("Variances")), kCycRed, _summary), 1);
    pills->addWidget(
        cycStatPill(t.at(2), app::tr(t.at(3)), moneySign(f.moneySum) >= 0 ? kCycGreen : kCycRed, _summary), 1);
    sum->addLayout(pills);
    // Left out for a count without lines, where there is nothing to divide by. The bar turns green
    // by allCounted(), the same test that cycHeaderAction uses before it gives Submit.
    if (f.lines > 0)
        sum->addWidget(new CycProgressBar(
            double(f.counted) / f.lines, f.allCounted() ? kCycGreen : kCycAccent, 5, _summary));

    // The body.
    QWidget* next = nullptr;
    const bool locked = cycLocked(_sessionStatus);
    if (_loading) {
        next = new LoadingWidget({}, this);
    } else if (_lines.isEmpty()) {
        next = cycEmptyState(app::tr(emptyText()), this);
    } else {
        auto* list = new QWidget;
        auto* col = new QVBoxLayout(list);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        QPointer<CountDetailScreen> self(this);
        for (const CycLine& l : _filtered()) {
            auto* row = new QWidget;
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(16, 10, 16, 10);
            h->setSpacing(10);
            // A pending line gets a dot colour of its own here, so varColor is asked only for
            // counted lines.
            h->addWidget(new CycDot(l.countedQty ? l.varColor() : colmera::cycleEmptyDot.current(), row));
            auto* mid = new QVBoxLayout;
            mid->setSpacing(2);
            auto* name = invLabel(l.productName, colmera::scheme().ink, 14, true, row);
            name->setObjectName(QStringLiteral("cycLineName"));
            // Ignored lets the layout make a long product name narrower than its natural width,
            // which would otherwise push the quantity and the mark outwards.
            name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            mid->addWidget(name);
            mid->addWidget(invLabel(QStringLiteral("System: ") + cycQtyText(l.systemQty)
                    + (l.unit ? QLatin1Char(' ') + *l.unit : QString()),
                colmera::scheme().mutedText, 11, false, row));
            h->addLayout(mid, 1);
            auto* end = new QVBoxLayout;
            end->setSpacing(2);
            if (!l.countedQty) {
                auto* dash = invLabel(QStringLiteral("—"), colmera::cycleDash.current(), 18, false, row);
                dash->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                end->addWidget(dash);
            } else {
                auto* c = invLabel(cycQtyText(*l.countedQty), colmera::scheme().ink, 15, true, row);
                c->setObjectName(QStringLiteral("cycCounted"));
                c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                end->addWidget(c);
                // The status is asked and not the raw difference, so 10.0004 counted against 10 is
                // a match and shows no difference line.
                if (l.varStatus() != QLatin1String("match")) {
                    auto* d = invLabel(cycDiffText(l.difference()), l.varColor(), 11, true, row);
                    d->setObjectName(QStringLiteral("cycDiff"));
                    d->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                    end->addWidget(d);
                }
            }
            h->addLayout(end);
            auto* mark = invLabel(l.countedQty ? QStringLiteral("✎") : QStringLiteral("⊕"),
                l.countedQty ? colmera::cycleDash.current() : kCycAccent, 18, true, row);
            h->addWidget(mark);
            AppCard::Options o;
            o.padding = {};
            o.borderColor = colmera::cycleRowLine.current();
            // The tap keeps only the id, because the lines can be replaced between drawing and
            // tapping; _enterQty looks the line up again.
            const QString id = l.id;
            // An approved or cancelled count gets no tap handler, so its quantities can be read
            // here but not changed.
            if (!locked)
                o.onTap = [self, id] {
                    if (self)
                        self->_enterQty(id);
                };
            auto* card = new AppCard(row, o);
            card->setObjectName(QStringLiteral("cycLine_") + l.id);
            col->addWidget(card);
        }
        col->addStretch();
        next = stockScroll(list, this);
    }
    stockAlignLabels(_summary);
    stockSwapBody(_col, _body, next);
}

QCoro::Task<> CountDetailScreen::_load()
{
    QPointer<CountDetailScreen> self(this);
    // Works as in the list: a later load takes a higher number, and an answer that finds a number
    // other than its own is dropped.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        const QList<FinanceOrderTerm> pageOrder { { QStringLiteral("product_name"),
            platform::backend::SortOrder::Descending } };
        const Rows answer = co_await readAllPages(
            cycDb()
                .from(QStringLiteral("cycle_count_lines"))
                .select(QStringLiteral("id, session_id, product_id, product_name, "
                                       "unit, system_qty, unit_cost, counted_qty, notes"))
                .eq(QStringLiteral("session_id"), _session.id),
            pageOrder, true, 2000);
        if (!self || generation != self->_generation)
            co_return;
        // One bad line fails the whole load: fromMap throws and _lines stays as it was, so the
        // figures do not rest on part of an answer.
        QList<CycLine> lines;
        for (const Json& row : answer)
            lines.push_back(CycLine::fromMap(row));
        self->_lines = lines;
        settleLoad(self.data(), self->_loading, &CountDetailScreen::rebuild);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &CountDetailScreen::rebuild,
            failureLine(QStringLiteral("Could not load count lines: "), why));
    }
}

// Asks for the quantity of one line and saves it once the dialog has ended with a value. The
// coroutine is suspended while the dialog is open, and the buttons leave their result in `value`
// for it. A line that is no longer in _lines ends the call before a dialog is made.
QCoro::Task<> CountDetailScreen::_enterQty(QString lineId)
{
    QPointer<CountDetailScreen> self(this);
    try {
        const auto it
            = std::find_if(_lines.cbegin(), _lines.cend(), [&](const CycLine& l) { return l.id == lineId; });
        if (it == _lines.cend())
            co_return;
        // A copy, as a load may replace _lines while the dialog is open.
        const CycLine line = *it;
        QPointer<platform::ui::ModalDialog> dialog = new platform::ui::ModalDialog(this, line.productName);
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        const QString unit = line.unit.value_or(QString());
        col->addWidget(stockSheetLabel(QStringLiteral("System quantity: ") + cycQtyText(line.systemQty)
                + (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit),
            colmera::cycleQuietText.current(), 13, false, content));
        col->addWidget(
            stockSheetLabel(QStringLiteral("Counted Qty ") + (unit.isEmpty() ? QString() : "(" + unit + ")"),
                colmera::cycleQuietText.current(), 12, false, content));
        auto* field = new QLineEdit(content);
        field->setObjectName(QStringLiteral("cycQtyField"));
        field->setAlignment(Qt::AlignHCenter);
        stockSheetFieldLook(field, QStringLiteral("8px 12px"));
        QFont big = field->font();
        big.setPixelSize(24);
        field->setFont(big);
        auto* counted = new NumberField(field, NumberRules::amount(), content);
        // A line counted before starts with its stored value as cycQtyText writes it, so 2.5
        // appears as "2.500"; an uncounted line starts blank.
        if (line.countedQty)
            counted->setText(cycQtyText(*line.countedQty));
        col->addWidget(counted);
        stockAlignLabels(content);
        platform::ui::useSurfacePalette(content);
        dialog->setContent(content);
        // Shared by the button handlers and this coroutine. It stays empty unless OK or Match
        // System fills it, which is how a cancelled dialog is told apart from a count of 0.
        auto value = std::make_shared<std::optional<double>>();
        QPushButton* cancel
            = dialog->addAction(app::tr(QStringLiteral("Cancel")), platform::ui::DialogAction::Quiet);
        connect(cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
        if (line.countedQty) {
            QPushButton* match = dialog->addAction(app::tr(QStringLiteral("Match System")));
            // Takes the system quantity itself and not a text of it, which cycQtyText would round
            // to three decimals: 2.3456 is saved as 2.3456 and so leaves no difference.
            connect(match, &QPushButton::clicked, dialog.data(), [dialog, value, line] {
                *value = line.systemQty;
                dialog->accept();
            });
        }
        QPushButton* ok = dialog->addAction(app::tr(QStringLiteral("OK")), true);
        // One handler for the OK button and the Enter key, so both pass the same check before the
        // dialog closes.
        auto accept = [dialog, value, counted] {
            // Refused: the field keeps what was typed and says why under itself.
            if (!counted->check())
                return;
            *value = counted->value();
            dialog->accept();
        };
        connect(ok, &QPushButton::clicked, dialog.data(), accept);
        connect(field, &QLineEdit::returnPressed, dialog.data(), accept);
        dialog->open();
        field->setFocus();
        // QDialog emits finished for accept and reject alike, so one wait covers both. The dialog
        // and the sheet may each be gone by then, which is why both are tested separately below.
        co_await qCoro(dialog.data(), &QDialog::finished);
        if (dialog)
            dialog->deleteLater();
        if (!self || !*value)
            co_return;
        co_await self->_saveLineQty(lineId, **value);
    } catch (...) {
    }
}

// Writes one quantity with the time of the count. The line in memory changes only after the server
// has returned it, so the sheet does not show a quantity that was not stored.
QCoro::Task<> CountDetailScreen::_saveLineQty(QString lineId, double value)
{
    QPointer<CountDetailScreen> self(this);
    // The set holds line ids, so different lines can be saved side by side, while a second save of
    // the same line is dropped until the first has its answer.
    if (_saving.contains(lineId))
        co_return;
    _saving.insert(lineId);
    try {
        Json values = Json::object();
        values["counted_qty"] = value;
        values["counted_at"]
            = platform::clock().nowLocal().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
        const Json answer = co_await cycDb()
                                .from(QStringLiteral("cycle_count_lines"))
                                .update(values)
                                .eq(QStringLiteral("id"), lineId)
                                .select(QStringLiteral("id"))
                                .execute();
        if (!self)
            co_return;
        // Taken out on success, on an empty answer and on failure; an id left in the set would
        // block that line for as long as the sheet is open.
        self->_saving.remove(lineId);
        // An update that matches no row need not raise an error, so the returned ids are what
        // shows that the line was reached. Without one the old value stays in _lines.
        if (rowsOf(answer).empty()) {
            platform::ui::showSnackBar(
                self, QStringLiteral("Failed to save count: the line was not saved"), colmera::danger);
            co_return;
        }
        // Looked up by id after the wait, since a load may have replaced the list in the meantime.
        for (CycLine& l : self->_lines)
            if (l.id == lineId)
                l.countedQty = value;
        // The figures change with the quantity: when the last pending line gets its count, 3 of 3
        // for example, allCounted() turns true and the bar has to be redrawn in green.
        self->rebuild();
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self)
            co_return;
        self->_saving.remove(lineId);
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Failed to save count: "), why), colmera::danger);
    }
}

// Sends the session, its branch, type and category to open_cycle_count and reads the lines
// afterwards. _busy stays set over both steps, so a second call in between returns at once.
QCoro::Task<> CountDetailScreen::_initLines()
{
    QPointer<CountDetailScreen> self(this);
    if (_busy)
        co_return;
    _busy = true;
    rebuild();
    try {
        Json params = Json::object();
        params["p_session_id"] = _session.id.toStdString();
        params["p_branch_id"] = _session.branchId.toStdString();
        params["p_count_type"] = _session.countType.toStdString();
        params["p_category"]
            = _session.categoryFilter ? Json(_session.categoryFilter->toStdString()) : Json(nullptr);
        // A lost answer is read back: the count standing as "counting" has its lines.
        const WriteStepWork open = [params]() -> QCoro::Task<Json> {
            co_return co_await cycDb().rpc(QStringLiteral("open_cycle_count"), params);
        };
        const WriteStepCheck opened
            = rowHolds(QStringLiteral("cycle_count_sessions"), _session.id, Json { { "status", "counting" } });
        const WriteStep step = co_await runWriteStep(open, opened);
        // Unknown is kept apart from refused: the lines may have been made although no answer
        // came, so the message asks for a reload instead of reporting a refusal.
        if (step.unknown())
            throw WriteStepsUnknown(step.failure,
                app::tr(QStringLiteral("Not known: whether the count's lines were made. Reload it and check.")));
        if (step.refused())
            throwWriteStepFailure(step);
        if (!self)
            co_return;
        // Brings the sheet's own status up to date, so the empty text no longer points to Load
        // Items. It is set before the load because that load rebuilds at once and already reads
        // it.
        self->_sessionStatus = QStringLiteral("counting");
        co_await self->_load();
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (self)
            platform::ui::showSnack(self, platform::ui::SnackTone::Neutral, failureLine(QStringLiteral("Error: "), why));
    }
    // Success and failure both arrive here, so the flag set at the start is cleared either way. A
    // sheet that has been destroyed has nothing left to clear.
    if (!self)
        co_return;
    self->_busy = false;
    self->rebuild();
}

void CountDetailScreen::leave()
{
    // Where the navigator does not take the sheet away, it is closed as a window. The attribute
    // set in openCount then has Qt delete it, and the list loads again as after a normal pop.
    if (!platform::ui::Navigator::popFrom(this))
        close();
}

// Moves the count from "counting" to "review" and leaves the sheet on success. If nothing was
// updated or the call failed, the sheet stays open with a message.
QCoro::Task<> CountDetailScreen::_submitForReview()
{
    QPointer<CountDetailScreen> self(this);
    if (_busy)
        co_return;
    _busy = true;
    rebuild();
    try {
        Json values = Json::object();
        values["status"] = "review";
        // Only a count still being counted moves to review.
        const Json answer = co_await cycDb()
                                .from(QStringLiteral("cycle_count_sessions"))
                                .update(values)
                                .eq(QStringLiteral("id"), _session.id)
                                .eq(QStringLiteral("status"), QStringLiteral("counting"))
                                .select(QStringLiteral("id"))
                                .execute();
        if (!self)
            co_return;
        // Cleared before the answer is examined, because the empty-answer branch stays on the
        // sheet and its rebuild has to see the step as finished.
        self->_busy = false;
        // No row matched the id together with the status "counting", so the status on the server
        // differs from what this sheet assumed, for instance after a submit on another device.
        if (rowsOf(answer).empty()) {
            self->rebuild();
            platform::ui::showSnackBar(self,
                QStringLiteral("Could not submit: this count is no longer being counted"), colmera::danger);
            co_return;
        }
        const QString message = app::tr(QStringLiteral("Submitted for review"));
        // Shown on the window, because the sheet is about to leave and would take the message with
        // it. leave() comes last, as the sheet may be deleted through it.
        platform::ui::showSnackBar(self->window(), message, colmera::cyclePurple.current());
        emit self->finished(message);
        self->leave();
        co_return;
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self)
            co_return;
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Could not submit: "), why), colmera::danger);
    }
    // Only a failed call gets this far, since the other paths have returned; clearing the flag
    // lets the user submit again.
    if (!self)
        co_return;
    self->_busy = false;
    self->rebuild();
}

// Approves the count through approve_cycle_count and leaves the sheet. The user is asked first,
// unless the caller passes true for `confirmed`; declining ends the call before anything has
// changed.
QCoro::Task<> CountDetailScreen::_approve(bool confirmed)
{
    QPointer<CountDetailScreen> self(this);
    if (_busy)
        co_return;
    if (!confirmed
        && !platform::ui::confirm(this, app::tr(QStringLiteral("Approve Count?")),
            app::tr(QStringLiteral(
                "This will post inventory adjustments for all variances. This cannot be undone.")),
            app::tr(QStringLiteral("Approve")), app::tr(QStringLiteral("Cancel"))))
        co_return;
    // The sheet can go away while the question is open, so it is tested again before its members
    // are used.
    if (!self)
        co_return;
    // Set only after the question has been answered with yes, so a declined one has no flag to
    // take back.
    _busy = true;
    rebuild();
    try {
        Json params = Json::object();
        params["p_session_id"] = _session.id.toStdString();
        // A lost answer is read back: the count standing as "approved" was posted, its
        // number of adjustments not known.
        const WriteStepWork approve = [params]() -> QCoro::Task<Json> {
            co_return co_await cycDb().rpc(QStringLiteral("approve_cycle_count"), params);
        };
        const WriteStepCheck approved
            = rowHolds(QStringLiteral("cycle_count_sessions"), _session.id, Json { { "status", "approved" } });
        const WriteStep step = co_await runWriteStep(approve, approved);
        // With the outcome unknown the adjustments may already be posted, so the user is told to
        // reload and look instead of being told that approval failed.
        if (step.unknown())
            throw WriteStepsUnknown(step.failure,
                app::tr(QStringLiteral("Not known: whether the count was approved. Reload it and check.")));
        if (step.refused())
            throwWriteStepFailure(step);
        if (!self)
            co_return;
        const Json& answer = step.answer;
        // An answer that is not a number, or not a whole one, is shown as 0 posted adjustments;
        // the approval itself has succeeded by this point.
        const qint64 posted = answer.is_number() ? wholeNumber(toNum(answer)).value_or(0) : 0;
        self->_busy = false;
        const QString message = step.readBack
            ? app::tr(QStringLiteral("Approved"))
            : QStringLiteral("Approved — ") + fmtCount(posted, QStringLiteral("adjustments posted"));
        platform::ui::showSnackBar(self->window(), message, kCycGreen);
        emit self->finished(message);
        self->leave();
        co_return;
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self)
            co_return;
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not approve cycle count: "), why), colmera::danger);
    }
    // Success has already returned, so this is the failure path: the sheet stays open, and
    // clearing the flag allows another try.
    if (!self)
        co_return;
    self->_busy = false;
    self->rebuild();
}

// Only the list is registered. The count sheet needs a CycSession in its constructor, so openCount
// creates it for the chosen count.
QUILLORA_REGISTER_SCREEN(CycleCountScreen)

} // namespace app
