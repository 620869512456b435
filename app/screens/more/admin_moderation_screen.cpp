/*
 * Shows product submissions waiting for a decision and writes the verdict on each. _load() fetches
 * the pending rows into _rows, and rebuild() redraws the top bar and body from _loading, _rows and
 * _inFlight, so a change to these shows only after a redraw. A tap on a card runs through
 * _approve() or _reject() into _decide(), which updates the row and then reloads the queue. The
 * coroutines hold a QPointer to the screen and test it after waiting, because the widget may be
 * destroyed in the meantime.
 */
#include "app/screens/more/admin_moderation_screen.h"
#include "app/core/screens/screen_parts.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/more/more_kit.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/command_center_parts.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {

QLabel* moderationChip(const QString& s, const QColor& tone, QWidget* parent)
{
    // The information blue reads on a dark card only lifted.
    const QColor c
        = colmera::scheme().page.lightness() < 128 && tone == colmera::info ? tone.lighter(170) : tone;
    auto* chip = new QLabel(s, parent);
    // Chips carry product data, which must appear literally even if it contains markup.
    chip->setTextFormat(Qt::PlainText);
    chip->setObjectName(QStringLiteral("moderationChip"));
    // The fill is the text colour at 12% opacity. HexArgb keeps that alpha in the colour name; the
    // default format would drop it and give an opaque fill.
    paintPill(chip, c.name(), colmera::withOpacity(c, 0.12).name(QColor::HexArgb), 8,
        QStringLiteral("3px 8px"), QStringLiteral("font-size:11px;font-weight:600;"));
    return chip;
}

// One colour sets the whole look: the icon takes it in full and the background at 10% opacity. The
// caller translates the label and connects the click.
QPushButton* moderationButton(const QString& label, const QColor& c, platform::ui::Glyph g, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setIcon(platform::ui::glyphIcon(g, c, 16));
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(38);
    paintLink(b, c,
        QStringLiteral("background:%1;border-radius:10px;font-weight:700;").arg(cssColor(colmera::withOpacity(c, 0.10))),
        colmera::withOpacity(c, 0.4));
    return b;
}

} // namespace

// Returned in English; _decide() translates it before showing it.
QString moderationNoRowText()
{
    return QStringLiteral("No row was changed — this submission was already decided.");
}

// Only the unit is translated. "500" and "g" give "500 g" where the unit has no other translation;
// the space stays even when one part is empty.
QString moderationWeightText(const Json& row)
{
    return rowText(row, "weight") + QLatin1Char(' ') + app::tr(rowText(row, "unit"));
}

AdminModerationScreen::AdminModerationScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AdminModerationScreen"));
    // Must be set before the first rebuild(), which inserts the bar and the body into this column.
    _col = app::screenColumn(this);
    QPointer<AdminModerationScreen> self(this);
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));
    rebuild();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    _load();
}

QCoro::Task<> AdminModerationScreen::_load()
{
    QPointer<AdminModerationScreen> self(this);
    // Each load takes a new number, and only the newest may deliver. If load 1 is still waiting
    // when a refresh starts load 2, _generation is 2, so the late answer of load 1 fails the
    // comparison and is dropped.
    const quint64 generation = ++_generation;
    _loading = true;
    // Replaces the cards with the loading notice while the request runs.
    rebuild();
    try {
        // Newest submissions come first and at most 200 are fetched, so the count in the top bar,
        // taken from _rows, cannot exceed 200 even when more are pending.
        const Json rows = co_await platform::backend::BackendClient::instance()
                              .from(QStringLiteral("global_products"))
                              .select(QStringLiteral(
                                  "id, name, brand, barcode, weight, unit, category, ai_check, ai_passed"))
                              .eq(QStringLiteral("status"), QStringLiteral("pending"))
                              .order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending)
                              .limit(200)
                              .execute();
        // A superseded load leaves _loading alone, since that flag now belongs to the newer load.
        if (!self || generation != self->_generation)
            co_return;
        // The rows are stored before settling, because the redraw handed to settleLoad() reads
        // them.
        self->_rows = rowsOf(rows);
        app::settleLoad(self.data(), self->_loading, &AdminModerationScreen::rebuild);
    } catch (...) {
        // A failed load does not touch _rows, which keeps what the last successful load stored.
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        app::settleLoad(self.data(), self->_loading, &AdminModerationScreen::rebuild,
            failureLine(QStringLiteral("Could not load pending reviews: "), why));
    }
}

// The id is passed by value because the coroutine outlives the click: the cards are replaced while
// the update is still pending, and the string held by the clicked handler cannot be relied on.
QCoro::Task<> AdminModerationScreen::_approve(QString id)
{
    co_await _decide(std::move(id), QStringLiteral("verified"));
}

QCoro::Task<> AdminModerationScreen::_reject(QString id)
{
    co_await _decide(std::move(id), QStringLiteral("rejected"));
}

// Carries out either verdict. A changed row gives ok and a reload, an unchanged row a message and
// a reload, and an exception a message and a plain redraw.
QCoro::Task<> AdminModerationScreen::_decide(QString id, QString status)
{
    // Blocks a repeated tap as well as the opposite verdict on the same submission. Other
    // submissions can be decided in parallel, as the set holds one entry per id.
    if (_inFlight.contains(id))
        co_return;
    QPointer<AdminModerationScreen> self(this);
    // Inserted before the redraw, so that the card comes back with both buttons disabled.
    _inFlight.insert(id);
    rebuild();
    Json values = Json::object();
    values["status"] = status.toStdString();
    bool ok = false;
    bool reload = false;
    try {
        // Only a row still pending changes; the answer tells whether it did.
        const bool changed = co_await updateWhileStatus(
            QStringLiteral("global_products"), id, QStringLiteral("pending"), values);
        if (!changed) {
            if (self)
                self->_err(app::tr(moderationNoRowText()));
            reload = true; // the card is stale: show the queue as it stands
        } else {
            ok = true;
            reload = true;
        }
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (self)
            self->_err(failureLine(QStringLiteral("Action failed: "), why));
    }
    if (!self)
        co_return;
    // Removed before the reload or redraw below; otherwise a card that is still listed would be
    // drawn with its buttons disabled. This point is reached after success and failure alike.
    self->_inFlight.remove(id);
    // _load() redraws by itself. After an exception the rows are kept, and the redraw only enables
    // the buttons again.
    if (reload)
        co_await self->_load();
    else
        self->rebuild();
    // Emitted after the awaited reload, during which the screen may have gone, hence the second
    // test. False covers both an unchanged row and a failure.
    if (self)
        emit self->decided(ok);
}

void AdminModerationScreen::_err(const QString& message)
{
    platform::ui::showSnackBar(this, message, colmera::danger);
}

// Builds the top bar and the body anew from the current state. Widgets from an earlier call are
// replaced, so no pointer to a card or button may be kept across it.
void AdminModerationScreen::rebuild()
{
    QPointer<AdminModerationScreen> self(this);
    auto* refresh = ccRefreshButton(this, [self] { self->_load(); });
    auto* top = new AppTopBar(QStringLiteral("Product Moderation"),
        fmtCount(_rows.size(), QStringLiteral("pending review")), refresh, this);
    // From the second call on, the new bar takes the old one's place in the column, which keeps it
    // above the body.
    if (_top) {
        _col->replaceWidget(_top, top);
        _top->hide();
        _top->setParent(nullptr);
        // Deletion is deferred because the old bar's own refresh button may have led here: its
        // click runs _load(), which redraws before the click handler has returned.
        _top->deleteLater();
    } else {
        _col->addWidget(top);
    }
    _top = top;
    moreDetachBody(_col, _body);
    // Loading wins over the rows, so a reload hides the old cards and an empty queue is not
    // announced before the answer is in.
    if (_loading) {
        _body = new LoadingWidget(app::tr(QStringLiteral("Loading submissions...")), this);
    } else if (_rows.empty()) {
        auto* empty = new QWidget(this);
        empty->setObjectName(QStringLiteral("moderationEmpty"));
        auto* c = new QVBoxLayout(empty);
        c->addStretch();
        c->addWidget(
            new platform::ui::GlyphWidget(platform::ui::Glyph::CheckCircle, colmera::success, 64, empty), 0,
            Qt::AlignHCenter);
        auto* t = moreWrappedText(
            app::tr(QStringLiteral("All caught up!")), 18, QFont::Bold, colmera::scheme().ink, empty);
        t->setHAlign(Qt::AlignHCenter);
        c->addWidget(t);
        auto* s = moreWrappedText(app::tr(QStringLiteral("No pending submissions")), 13, QFont::Normal,
            colmera::scheme().mutedText, empty);
        s->setHAlign(Qt::AlignHCenter);
        c->addWidget(s);
        c->addStretch();
        _body = empty;
    } else {
        QVBoxLayout* col = nullptr;
        auto* area = ccClearScrollPage(this, QMargins(16, 8, 16, 24), 10, &col);
        for (const Json& r : _rows)
            col->addWidget(_card(r));
        // Takes up the spare height, so that a few cards stay at the top instead of spreading out.
        col->addStretch();
        _body = area;
    }
    _col->addWidget(_body, 1);
}

// Builds one submission's card from its row. The button state is read from _inFlight once, here,
// so a later change to that set needs a rebuild() to show.
QWidget* AdminModerationScreen::_card(const Json& row)
{
    const QString id = rowText(row, "id");
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* first = new QHBoxLayout;
    auto* name = moreWrappedText(rowText(row, "name"), 15, QFont::Bold, colmera::scheme().ink, inner);
    name->setObjectName(QStringLiteral("productName"));
    first->addWidget(name, 1);
    const bool passed = rowFlag(row, "ai_passed");
    auto* badge = moderationChip(app::tr(passed ? QStringLiteral("AI Passed") : QStringLiteral("AI Flagged")),
        passed ? colmera::success : colmera::danger, inner);
    // Replaces the common chip name, so that the verdict badge can be found apart from the other
    // chips.
    badge->setObjectName(QStringLiteral("aiBadge"));
    // Keeps the badge level with the first line when a long name wraps.
    first->addWidget(badge, 0, Qt::AlignTop);
    col->addLayout(first);
    col->addWidget(
        moreWrappedText(rowText(row, "brand"), 12, QFont::Normal, colmera::scheme().mutedText, inner));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    chips->addWidget(
        moderationChip(app::tr(QStringLiteral("Barcode:")) + QLatin1Char(' ') + rowText(row, "barcode"), colmera::info, inner));
    chips->addWidget(moderationChip(moderationWeightText(row), colmera::mutedText, inner));
    chips->addWidget(moderationChip(app::tr(rowText(row, "category")), colmera::accentInk(), inner));
    chips->addStretch();
    col->addLayout(chips);
    // The box appears only when the check holds something; a null leaves no gap in the card.
    const Json& check = rowField(row, "ai_check");
    if (!check.is_null()) {
        auto* box = new QLabel(app::tr(QStringLiteral("AI:")) + QLatin1Char(' ') + toText(check), inner);
        box->setObjectName(QStringLiteral("aiCheck"));
        box->setTextFormat(Qt::PlainText);
        box->setWordWrap(true);
        paintPill(box, colmera::scheme().secondaryText.name(), colmera::scheme().raised.name(), 8,
            QStringLiteral("8px 10px"), QStringLiteral("font-size:12px;"));
        col->addWidget(box);
    }
    auto* bar = new QHBoxLayout;
    bar->setSpacing(10);
    const bool busy = _inFlight.contains(id);
    auto* reject = moderationButton(
        app::tr(QStringLiteral("Reject")), colmera::danger, platform::ui::Glyph::Close, inner);
    reject->setObjectName(QStringLiteral("rejectButton"));
    reject->setEnabled(!busy);
    auto* approve = moderationButton(
        app::tr(QStringLiteral("Approve")), colmera::success, platform::ui::Glyph::Check, inner);
    approve->setObjectName(QStringLiteral("approveButton"));
    approve->setEnabled(!busy);
    QPointer<AdminModerationScreen> self(this);
    // Captures the id rather than the row, because a reload replaces _rows and the reference would
    // dangle.
    connect(reject, &QPushButton::clicked, this, [self, id] {
        if (self)
            self->_reject(id);
    });
    connect(approve, &QPushButton::clicked, this, [self, id] {
        if (self)
            self->_approve(id);
    });
    bar->addWidget(reject, 1);
    bar->addWidget(approve, 1);
    col->addLayout(bar);
    auto* card = new AppCard(inner);
    // Makes each card addressable by its row: id "42" gives "submission_42".
    card->setObjectName(QStringLiteral("submission_") + id);
    return card;
}

QUILLORA_REGISTER_SCREEN(AdminModerationScreen)

} // namespace app
