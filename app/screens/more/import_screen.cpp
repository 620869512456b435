/*
 * Walks one import from the choice of a target to a line saying how it ended. The fields
 * (selection, busy and reading flags, counters, result) hold the state and rebuild() draws the
 * page afresh from them, so code changes the fields first and redraws after. _pickAndImport()
 * picks a file, plans its records on a worker thread, sends them in batches and hands the outcome
 * to finish(). While _busy is set, selecting and starting are refused, so one screen has one run
 * at a time.
 */
#include "app/screens/more/import_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/more/intake_kit.h"
#include "app/services/permission_service.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/widgets/app_card.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/text_block.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <functional>
#include <memory>

#include <qcorofuture.h>

namespace app {

namespace {

// The short mark of each target's card (the screen's own Arabic marks).
QString importMarkOf(const QString& id)
{
    if (id == QLatin1String("employees"))
        return trFor(u"ImportScreen", QStringLiteral("HR"));
    if (id == QLatin1String("inventory"))
        return trFor(u"ImportScreen", QStringLiteral("INV"));
    if (id == QLatin1String("menu_items"))
        return trFor(u"ImportScreen", QStringLiteral("MN"));
    if (id == QLatin1String("sales"))
        return QStringLiteral("POS");
    // An id not matched above lands here, so a new target needs its own line or it wears this
    // mark. Length matters too: intakeMark draws marks of three or more characters in smaller
    // text.
    return trFor(u"ImportScreen", QStringLiteral("SUP"));
}

// Each target's colour: a theme word.
QColor importColorOf(const QString& id)
{
    if (id == QLatin1String("employees"))
        return intakeTone(IntakeTone::Info);
    if (id == QLatin1String("inventory"))
        return intakeTone(IntakeTone::Success);
    if (id == QLatin1String("menu_items"))
        return intakeTone(IntakeTone::Danger);
    if (id == QLatin1String("sales"))
        return intakeTone(IntakeTone::Accent);
    return intakeTone(IntakeTone::Warning);
}

} // namespace

ImportScreen::ImportScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ImportScreen"));
    _col = app::screenColumn(this);
    _col->addWidget(new AppTopBar(
        QStringLiteral("Import Data"), QStringLiteral("Upload a CSV straight into Supabase"), nullptr, this));
    rebuild();
    // The targets follow the user's rights (a View-As preview changes them).
    QPointer<ImportScreen> self(this);
    connect(&PermissionService::instance(), &PermissionService::changed, this, [self] {
        if (!self || self->_busy)
            return;
        // The import button hangs on _type(), not on the list of allowed targets, so a selection
        // whose right is gone has to be cleared or the button would stay without its card.
        if (const ImportTarget* t = self->_type(); t && !importAllowed(*t))
            self->_selected.clear();
        self->rebuild();
    });
}

void ImportScreen::select(const QString& id)
{
    const ImportTarget* target = importTargetById(id);
    // An unknown id gives a null target and is ignored, like a tap during a run or on a target the
    // user has no right to.
    if (_busy || !target || !importAllowed(*target))
        return;
    _selected = id;
    _result.clear();
    rebuild();
}

// Ends a run with its result line. _busy falls before rebuild() because the page reads it to
// enable the button and the cards, and importDone goes out last, so a listener finds the new state
// and widgets in place.
void ImportScreen::finish(const QString& text, bool error)
{
    _result = text;
    _resultIsError = error;
    _busy = false;
    rebuild();
    emit importDone();
}

// Once _busy is set, an exit either clears it and emits importDone or leaves because the screen is
// gone; a new exit has to do the same, or the screen stays locked.
QCoro::Task<> ImportScreen::_pickAndImport()
{
    const ImportTarget* target = _type();
    if (!target || _busy || !importAllowed(*target))
        co_return;
    QPointer<ImportScreen> self(this);
    const ImportTarget chosen = *target;
    _busy = true;
    _result.clear();
    _resultIsError = false;
    _stored = 0;
    _total = 0;
    rebuild();
    std::optional<platform::pickers::PickedFile> file;
    try {
        // An exception from the picker is treated like a cancelled dialog: no file, no result
        // line, and the screen is free again.
        file = platform::pickers::pickers().pickFile(this, { QStringLiteral("CSV files (*.csv)") }, kImportMaxBytes);
    } catch (...) {
        file.reset();
    }
    if (!self)
        co_return;
    if (!file) {
        _busy = false;
        rebuild();
        emit importDone();
        co_return;
    }
    // The file is read on a worker thread (a large one takes a while); the bar counts
    // its rows as they are read.
    _reading = true;
    _rowsRead = 0;
    rebuild();
    // The worker stores the count and the timer on the interface thread loads it, hence the
    // atomic; shared ownership keeps it alive for whichever side finishes last.
    auto rowsRead = std::make_shared<std::atomic<int>>(0);
    QTimer poll;
    poll.setInterval(100);
    // Ten times a second this copies the count and updates the bar alone, without a full
    // rebuild(). The timer lives in the coroutine's frame and ends with it.
    connect(&poll, &QTimer::timeout, this, [self, rowsRead] {
        if (!self)
            return;
        self->_rowsRead = rowsRead->load();
        self->showProgress();
    });
    poll.start();
    // The reading and its future are named before the await: a closure built inside the
    // awaited expression is destroyed twice by this compiler.
    const auto read = [chosen, bytes = file->bytes, tenant = AppState::tenantId(), rowsRead] {
        // This runs on the worker thread, so it works on captured copies and the shared counter
        // and leaves widgets alone.
        return planImport(chosen, bytes, tenant, [rowsRead](int rows) { rowsRead->store(rows); });
    };
    QFuture<std::variant<ImportPlan, QString>> reading = QtConcurrent::run(read);
    // The interface stays responsive here, so the screen may be destroyed before the reading ends;
    // no member may be touched until self is checked.
    auto planned = co_await reading;
    if (!self)
        co_return;
    poll.stop();
    _reading = false;
    // A string in the variant is the reason the file was refused; this run has sent nothing yet,
    // so it ends with no rows stored.
    if (const QString* refusal = std::get_if<QString>(&planned)) {
        finish(failureLine(QStringLiteral("Import failed: "), app::tr(*refusal)), true);
        co_return;
    }
    ImportPlan plan = std::get<ImportPlan>(std::move(planned));
    // Counted now because the records are moved into the batch call below, while the closing
    // messages still need the number.
    const int taken = int(plan.records.size());
    _total = taken;
    rebuild();
    // Named before the await: a temporary built inside the awaited call is not safe here.
    const std::function<void(int, int)> onProgress = [self](int stored, int total) {
        if (!self)
            return;
        self->_stored = stored;
        self->_total = total;
        self->rebuild();
    };
    const ImportOutcome outcome
        = co_await runImportBatches(chosen.table, std::move(plan.records), onProgress);
    if (!self)
        co_return;
    self->_stored = outcome.inserted;
    // A failure can come after some batches went in, so its text gets both numbers: with 200 of
    // 450 rows stored, inserted is 200 and taken is 450. The success text also reads dataRows,
    // still valid because only the records were moved out of the plan.
    if (outcome.failure)
        self->finish(importFailureText(outcome.inserted, taken, *outcome.failure), true);
    else
        self->finish(importSuccessText(outcome.inserted, chosen.label, taken, plan.dataRows), false);
}

void ImportScreen::showProgress()
{
    if (!_progress)
        return;
    if (_reading) {
        // Reading: the rows met so far, against the most a file may hold.
        _progress->setRange(0, kImportMaxRows);
        // QProgressBar ignores a value outside its range, so a count above the limit is held at
        // the limit while the text still shows the true number.
        _progress->setValue(std::min(_rowsRead, kImportMaxRows));
        _progress->setFormat(app::tr(QStringLiteral("Reading the file… %1 rows")).arg(_rowsRead));
        return;
    }
    // Outside the reading phase rebuild() makes a bar only when _total is above 0; a range of 0 to
    // 0 would make Qt show an endless busy bar.
    _progress->setRange(0, _total);
    _progress->setValue(_stored);
    _progress->setFormat(QStringLiteral("%1 / %2").arg(_stored).arg(_total));
}

// Replaces the whole body. The old one is deleted later rather than at once, which matters because
// a tap on one of its own cards or its button leads here.
void ImportScreen::rebuild()
{
    intakeSetBody(_col, _body, nullptr);
    QPointer<ImportScreen> self(this);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("importPage"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(10);

    auto* info = intakeText(
        app::tr(QStringLiteral("Pick a data type, then choose a .csv file. The first row must be the column headers shown below.")),
        13, QFont::Normal, colmera::scheme().dark ? colmera::scheme().secondaryText : colmera::info, nullptr);
    info->setWrap(true);
    col->addWidget(intakeTintBox(
        info, colmera::withOpacity(colmera::info, 0.08), colmera::withOpacity(colmera::info, 0.2), page));

    col->addWidget(intakeText(
        app::tr(QStringLiteral("Select Data Type")), 15, QFont::Bold, colmera::scheme().ink, page));
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QList<ImportTarget> targets = allowedImportTargets();
    if (targets.isEmpty()) {
        auto* none = intakeText(app::tr(QStringLiteral("Your role cannot add these records. Ask an owner for the rights to import data.")),
            13, QFont::Normal, colmera::scheme().secondaryText, page);
        none->setObjectName(QStringLiteral("noImportRights"));
        none->setWrap(true);
        col->addWidget(none);
    }
    for (const ImportTarget& t : targets) {
        const bool selected = t.id == _selected;
        const QColor color = importColorOf(t.id);
        auto* inner = new QWidget;
        auto* v = new QVBoxLayout(inner);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(8);
        auto* h = new QHBoxLayout;
        h->setSpacing(12);
        h->addWidget(intakeMark(importMarkOf(t.id), color, 40, inner));
        h->addWidget(intakeText(app::tr(t.label), 15, QFont::Bold, colmera::scheme().ink, inner), 1, Qt::AlignVCenter);
        if (selected) {
            auto* check = new platform::ui::GlyphWidget(platform::ui::Glyph::CheckCircle, color, 22, inner);
            h->addWidget(check);
        }
        v->addLayout(h);
        if (selected) {
            auto* panel = new QWidget;
            auto* pc = new QVBoxLayout(panel);
            pc->setContentsMargins(0, 0, 0, 0);
            pc->setSpacing(4);
            auto* caption
                = intakeText(app::tr(QStringLiteral("CSV columns (required in bold are shown in the info):")),
                    11, QFont::DemiBold, colmera::scheme().secondaryText, panel);
            caption->setWrap(true);
            pc->addWidget(caption);
            auto* fields = new platform::ui::TextBlock(t.fields, panel);
            QFont f = mono;
            f.setPointSizeF(10);
            fields->setTextFont(f);
            fields->setColor(colmera::scheme().ink);
            fields->setLayoutDirection(Qt::LeftToRight);
            fields->setObjectName(QStringLiteral("targetFields"));
            pc->addWidget(fields);
            auto* req = intakeText(app::tr(QStringLiteral("Required:")) + QLatin1Char(' ')
                    + t.required.join(QStringLiteral(", ")),
                11, QFont::Bold, colmera::scheme().ink, panel);
            pc->addWidget(req);
            v->addWidget(intakeTintBox(
                panel, colmera::withOpacity(color, 0.06), colmera::withOpacity(color, 0.2), inner));
        }
        AppCard::Options o;
        o.borderColor = selected ? color : colmera::scheme().line;
        // t refers into a list that ends with this function, so the tap handler keeps its own copy
        // of the id.
        const QString id = t.id;
        if (!_busy)
            o.onTap = [self, id] {
                if (self)
                    self->select(id);
            };
        auto* card = new AppCard(inner, o, page);
        card->setObjectName(QStringLiteral("target_") + t.id);
        col->addWidget(card);
    }

    _importButton = nullptr;
    if (_type()) {
        if (!_result.isEmpty()) {
            const QColor ink = _resultIsError ? colmera::danger : colmera::success;
            auto* r = intakeText(_result, 13, QFont::DemiBold, ink, nullptr);
            r->setObjectName(QStringLiteral("resultText"));
            r->setWrap(true);
            col->addWidget(
                intakeTintBox(r, colmera::withOpacity(ink, 0.08), colmera::withOpacity(ink, 0.25), page));
        }
        // The old bar may still exist until its deferred deletion, when the QPointer would not yet
        // be null, so it is dropped by hand.
        _progress = nullptr;
        // There is no bar while the file dialog is open, since nothing is being read and _total is
        // 0.
        if (_busy && (_reading || _total > 0)) {
            _progress = new QProgressBar(page);
            _progress->setObjectName(QStringLiteral("importProgress"));
            _progress->setTextVisible(true);
            col->addWidget(_progress);
            showProgress();
        }
        _importButton = intakeButton(
            _busy ? app::tr(QStringLiteral("Importing…")) : app::tr(QStringLiteral("Choose CSV & Import")),
            colmera::deepGreen, page);
        _importButton->setObjectName(QStringLiteral("importButton"));
        _importButton->setEnabled(!_busy);
        connect(_importButton, &QPushButton::clicked, this, [self] {
            // The returned task is dropped: a QCoro task starts at once and runs on without its
            // handle.
            if (self)
                self->_pickAndImport();
        });
        col->addWidget(_importButton);
    }
    col->addStretch();
    intakeSetBody(_col, _body, intakeScroll(page, this));
}

QUILLORA_REGISTER_SCREEN(ImportScreen)

} // namespace app
