/*
 * Turns the finance registers' shared actions into backend calls and small styled widgets. A
 * decision runs through cashDecideOnScreen, which marks the row in the caller's set, has
 * cashDecide write it, then reloads the register, or passes the exception to cashErrorText for the
 * snack bar. The storage helpers let their failures reach the caller as exceptions, while the
 * widget builders return a widget holding the state they were given. Nothing is remembered here
 * between calls: the busy marks belong to the screen, and the role comes from AppState.
 */
#include "app/screens/finance/finance_hub_kit.h"
#include "app/app_state.h"
#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/theme/text_style.h"
#include "app/utils/format.h"
#include "app/utils/media_type.h"
#include "app/utils/values.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_errors.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/documents/export_files.h"
#include "platform/launcher/launcher.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QUrl>

#include <cmath>
#include <stdexcept>

namespace app {

QString cashWholeMoney(double value)
{
    return withCurrency(fmtNum(value), QLatin1Char(' '));
}

QString cashSafeObjectTail(const QString& pickedName, const QString& fallback)
{
    if (pickedName.trimmed().isEmpty())
        return fallback;
    QString safe = platform::documents::safeFileName(pickedName, 80);
    // Only the last dot can start an extension; earlier ones become underscores. With a cleaned
    // name of "scan.v2.final.pdf" the stem "scan.v2.final" turns into "scan_v2_final" and the
    // result is "scan_v2_final.pdf". "notes.backup" has a six-letter ending, so it fails the
    // pattern and only "notes" is left.
    const int dot = safe.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        static const QRegularExpression kExt(QStringLiteral("^[A-Za-z0-9]{1,5}$"));
        const QString ext = safe.mid(dot + 1);
        QString stem = safe.left(dot);
        stem.replace(QLatin1Char('.'), QLatin1Char('_'));
        safe = kExt.match(ext).hasMatch() ? stem + QLatin1Char('.') + ext : stem;
    }
    // A result of exactly "file" counts as no name at all, so the caller's fallback is used;
    // "file.pdf" is kept.
    if (safe.isEmpty() || safe == QLatin1String("file"))
        return fallback;
    return safe;
}

QCoro::Task<> cashUpload(QString bucket, QString path, QByteArray bytes)
{
    platform::backend::UploadOptions up;
    const std::optional<SniffedType> type = sniffImageType(bytes);
    up.contentType = type ? type->contentType : QByteArray("application/octet-stream");
    up.cacheControl = QStringLiteral("3600");
    // With upsert off, a path already in use makes the upload fail instead of replacing the
    // object, so the caller needs a fresh path for each upload.
    up.upsert = false;
    co_await platform::backend::BackendClient::instance().storage(bucket).upload(path, bytes, up);
}

QCoro::Task<bool> cashDecide(QString table, QString id, Json values, std::optional<QString> fromStatus)
{
    auto q = platform::backend::BackendClient::instance().from(table);
    q.update(std::move(values)).eq(QStringLiteral("id"), id);
    // The status condition travels with the update in one request, so no other decision can slip
    // in between a check and the write. A missing status needs its own test because in SQL nothing
    // equals NULL, and an equality filter would match no row.
    if (fromStatus)
        q.eq(QStringLiteral("status"), *fromStatus);
    else
        q.is(QStringLiteral("status"), platform::backend::IsValue::Null);
    // Asks for the ids of the rows written, since their number is the only sign of success: an
    // empty answer means that no row had both this id and the expected status.
    q.select(QStringLiteral("id"));
    const Json written = co_await q.execute();
    co_return !rowsOf(written).empty();
}

QCoro::Task<> cashOpenSignedLink(QString bucket, QString path)
{
    const QString link
        = co_await platform::backend::BackendClient::instance().storage(bucket).createSignedUrl(path, 60);
    // QUrl gives the scheme in lower case, so the comparison below also accepts a link that begins
    // with "HTTPS".
    const QUrl url(link, QUrl::StrictMode);
    if (link.isEmpty() || !url.isValid() || url.scheme() != QLatin1String("https"))
        throw std::runtime_error("the link is not a secure web link");
    if (!platform::launcher::launchExternal(url))
        throw std::runtime_error("no application opened the link");
}

QString cashErrorText(std::exception_ptr failure)
{
    // A write whose answer was lost says only that its outcome is not known.
    if (failureFacts(failure).outcomeUnknown)
        return failureOwnText(failure);
    // The failure's own text, in the interface language.
    QString own = QStringLiteral("unknown error");
    // An exception_ptr can be read only by throwing it again. A null pointer, or a thrown object
    // that is not a std::exception, keeps "unknown error".
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception& ex) {
        own = QString::fromUtf8(ex.what());
    } catch (...) {
    }
    return app::failureReason(own, failure);
}

QString cashLocalStamp()
{
    // Precise to whole seconds, so two stamps taken within the same second are equal and cannot
    // tell records apart.
    return platform::clock().nowLocal().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QWidget* cashChoiceRow(const QList<QPair<QString, QString>>& keysAndLabels, const QString& current,
    std::function<void(const QString&)> onPick, QWidget* parent, int sideMargin)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("filterChips"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFixedHeight(48);
    scroll->viewport()->setAutoFillBackground(false);
    // Built without a parent; the scroll area takes ownership in setWidget at the end.
    auto* row = new QWidget;
    row->setAutoFillBackground(false);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(sideMargin, 6, sideMargin, 6);
    h->setSpacing(8);
    for (const auto& [key, label] : keysAndLabels) {
        auto* chip = new platform::ui::ChoiceChip(label, row);
        chip->setObjectName(QStringLiteral("chip_") + key);
        chip->setSelectedColor(colmera::fillUnderWhite(colmera::accent));
        chip->setChecked(key == current);
        QPointer<QWidget> guard(row);
        const QString k = key;
        // `onPick` is called unchecked, so it must not be empty. The row is the context of the
        // queued call: if the row is deleted before the event loop gets there, Qt drops the call.
        QObject::connect(chip, &QAbstractButton::clicked, row, [onPick, k, chip, guard] {
            // A click toggles a checkable button, so a tap on the chip already chosen would switch
            // it off; this keeps it on. `onPick` still runs for that key.
            chip->setChecked(true);
            // Later, so that the callback may replace the row that holds this chip.
            QMetaObject::invokeMethod(
                guard, [onPick, k] { onPick(k); }, Qt::QueuedConnection);
        });
        h->addWidget(chip);
    }
    h->addStretch();
    scroll->setWidget(row);
    return scroll;
}

QWidget* cashChipRow(const QStringList& labels, const QString& current,
    std::function<void(const QString&)> onPick, QWidget* parent, int sideMargin)
{
    // Only the shown text is translated. The callback and the comparison with `current` use the
    // untranslated label, so a filter such as "All" works the same in every language.
    QList<QPair<QString, QString>> pairs;
    for (const QString& l : labels)
        pairs.append({ l, app::tr(l) });
    return cashChoiceRow(pairs, current, std::move(onPick), parent, sideMargin);
}

QWidget* cashPill(const QString& text, const QColor& color, QWidget* parent)
{
    auto* pill = new QWidget(parent);
    pill->setObjectName(QStringLiteral("cashPill"));
    pill->setAttribute(Qt::WA_StyledBackground, true);
    QColor tint = color;
    tint.setAlphaF(0.12);
    paintBox(pill, tint, QColor(), 9);
    auto* h = new QHBoxLayout(pill);
    h->setContentsMargins(8, 3, 8, 3);
    auto* t = styledText(text, TextStyle::of(10.5, QFont::Bold, colmera::textWord(color)), pill);
    t->setObjectName(QStringLiteral("pillText"));
    h->addWidget(t);
    // Maximum width keeps a layout from stretching the pill beyond its text.
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return pill;
}

bool cashRoleDecides()
{
    // The match is exact and case-sensitive; any other role, an empty one included, gives false.
    const QString& role = AppState::instance().role();
    return role == QLatin1String("owner") || role == QLatin1String("manager");
}

QCoro::Task<> cashDecideOnScreen(CashDecisionFlow flow, QString table, QString id, Json values,
    std::optional<QString> fromStatus)
{
    // `flow.deciding` points into the screen, so after each co_await this guard must be tested
    // before the set or a callback is used. `reload` and `finished` are called unchecked and must
    // be set; only `rebuild` may be empty.
    QPointer<QWidget> self(flow.screen);
    // Marked before the rebuild, because the buttons take their busy state when they are built.
    flow.deciding->insert(id);
    if (flow.rebuild)
        flow.rebuild();
    try {
        const bool changed = co_await cashDecide(table, id, std::move(values), std::move(fromStatus));
        if (!self)
            co_return;
        if (!changed)
            platform::ui::showSnack(
                self, platform::ui::SnackTone::Warning, app::tr(QStringLiteral("Already decided")));
        // Unmarked before the reload, so that rows drawn from the fresh data are not shown busy. A
        // row decided elsewhere takes this path too, as the list on screen is then out of date.
        flow.deciding->remove(id);
        co_await flow.reload();
        if (self)
            flow.finished();
    } catch (...) {
        const QString why = cashErrorText(std::current_exception());
        if (!self)
            co_return;
        // The mark must go before the rebuild, or the row would be drawn again with its buttons
        // still disabled.
        flow.deciding->remove(id);
        if (flow.rebuild)
            flow.rebuild();
        platform::ui::showSnackBar(self, failureLine(flow.failureWords, why), colmera::danger);
        flow.finished();
    }
}

QPushButton* cashDecisionButton(const QString& label, const QString& objectName, const QColor& color,
    CashDecisionLook look, bool busy, std::function<void()> onTap, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setObjectName(objectName);
    const QString size = QStringLiteral("padding:0;min-height:34px;max-height:34px;font-weight:600;");
    switch (look) {
    case CashDecisionLook::Filled:
        paintSolidButton(b, cssColor(colmera::fillUnderWhite(color)), 8, size, cssColor(colmera::scheme().raised),
            cssColor(colmera::scheme().mutedText));
        break;
    case CashDecisionLook::Outlined:
        paintOutline(b, color, 8, size);
        break;
    case CashDecisionLook::Tinted:
        paintChip(b, colmera::withOpacity(color, 0.12), color, QColor(), 8, size);
        break;
    }
    b->setFixedHeight(36);
    // A disabled button emits no click, so `onTap` cannot run while busy. Nothing here enables it
    // again; the caller builds a new button once the decision ends.
    b->setEnabled(!busy);
    QObject::connect(b, &QPushButton::clicked, b, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    return b;
}

QWidget* cashPanel(const QString& objectName, const QColor& fill, int radius, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(objectName);
    panel->setAttribute(Qt::WA_StyledBackground, true);
    paintBox(panel, fill, QColor(), radius);
    return panel;
}

QPushButton* cashPickerChip(platform::ui::Glyph glyph, const QString& label, QWidget* parent)
{
    // The colours are read once, at building time, so a chip made before a change of scheme keeps
    // its old look until it is painted again.
    const auto& s = colmera::scheme();
    auto* b = new QPushButton(label, parent);
    b->setIcon(platform::ui::glyphIcon(glyph, s.accent, 16));
    b->setMinimumHeight(38);
    paintChip(b, s.raised, s.ink, s.line, 10, QStringLiteral("padding:0 12px;font-weight:600;text-align:left;"));
    return b;
}

void cashLinkLook(QPushButton* button)
{
    button->setFlat(true);
    paintLink(button, invInk(colmera::accent), QStringLiteral("font-weight:600;"));
}

QProgressBar* cashProgressTrack(
    int permille, int height, const QColor& track, const QColor& fill, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 1000);
    // QProgressBar ignores a value outside its range: 250 fills a quarter, but 1200 would leave
    // the track empty rather than full, so the caller must keep `permille` within 0 to 1000.
    bar->setValue(permille);
    bar->setTextVisible(false);
    bar->setFixedHeight(height);
    // Half the height makes the ends round; the division drops the remainder, so a height of 7
    // gives a radius of 3.
    paintProgressBar(bar, track, fill, height / 2);
    return bar;
}

} // namespace app
