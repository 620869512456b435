/*
 * Keeps a record of the figure groups that failed to load and turns it into placeholder text and a
 * warning banner. A load reports a failure through fail(), directly or by way of guard(); text()
 * then gives a value or a dash, and dataStatusMessage() builds the banner's sentence. The banner
 * holds only a reference to the record, so the record must outlive it, and a new result shows once
 * refresh() is called.
 */
#include "app/widgets/data_status.h"

#include "app/core/widgets/session_view.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPushButton>

namespace app {

void DataStatus::fail(const QString& key, const QString& error, const QString& label)
{
    // A key is kept once: failing "sales" as "Sales" and then as "Net sales" leaves one entry, in
    // its first place, with the second label.
    auto it = std::find_if(_failed.begin(), _failed.end(), [&](const auto& p) { return p.first == key; });
    if (it != _failed.end())
        it->second = label;
    else
        _failed.emplace_back(key, label);
    qDebug().noquote() << QStringLiteral("DataStatus: \"%1\" unavailable: %2").arg(key, error);
}

// A later success does not take a key out, so this has to run before a reload or the old failures
// would still show as dashes.
void DataStatus::reset()
{
    _failed.clear();
}

bool DataStatus::ok(const QString& key) const
{
    return std::none_of(_failed.begin(), _failed.end(), [&](const auto& p) { return p.first == key; });
}

QString DataStatus::text(const QString& key, const QString& value) const
{
    return ok(key) ? value : QStringLiteral("—");
}

QStringList DataStatus::failedLabels() const
{
    QStringList out;
    for (const auto& p : _failed)
        out << p.second;
    return out;
}

QString dataStatusMessage(const DataStatus& status)
{
    if (!status.hasFailures())
        return {};
    const SessionView& kit = SessionView::appWords();
    // The figures' names are the program's own: in the interface language.
    QStringList distinct;
    // Duplicates are dropped after translation, since two labels can come out as the same words.
    // Sales, Sales, Stock are named as (Sales, Stock) where the translation leaves them unchanged.
    for (const QString& l : status.failedLabels())
        if (const QString shown = kit.tr(l); !distinct.contains(shown))
            distinct << shown;
    return kit.tr(QStringLiteral("Some figures could not be loaded ("))
        + distinct.join(kit.arabic() ? QStringLiteral("، ") : QStringLiteral(", "))
        + kit.tr(QStringLiteral("). They show as \"—\", not 0."));
}

DataStatusBanner::DataStatusBanner(
    const DataStatus& status, std::function<void()> onRetry, QMargins margin, QWidget* parent)
    : QWidget(parent)
    , _status(status)
{
    auto* outer = new QVBoxLayout(this);
    // The margin belongs to the banner's own layout, so hiding the banner removes it too.
    outer->setContentsMargins(margin);
    auto* box = new platform::ui::Surface(this);
    box->setFill(colmera::withOpacity(colmera::warning, 0.12));
    box->setBorder(colmera::withOpacity(colmera::warning, 0.5), 1);
    box->setRadius(10);
    outer->addWidget(box);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(0);
    row->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::Warning, colmera::warning, 18, box), 0,
        Qt::AlignVCenter);
    row->addSpacing(8);
    TextStyle ms;
    ms.size = 12;
    ms.weight = QFont::DemiBold;
    ms.color = colmera::scheme().ink;
    _message = styledText(QString(), ms, box);
    row->addWidget(_message, 1);
    _retry = new QPushButton(box);
    _retry->setFlat(true);
    // 14 px bold: an action word at 3:1 or more on the warning tint in both themes.
    _retry->setStyleSheet(QStringLiteral("QPushButton{color:%1;font-size:14px;font-weight:800;padding:0 8px;"
                                         "min-height:0;min-width:0;background:transparent;border:none;}")
                              .arg(colmera::scheme().accent.name(QColor::HexArgb)));
    connect(_retry, &QPushButton::clicked, this, [onRetry] {
        if (onRetry)
            onRetry();
    });
    row->addWidget(_retry);
    // refresh() writes to both _message and _retry, so they must exist before this connection and
    // the first call below.
    connect(&SessionView::appWords(), &SessionView::changed, this, &DataStatusBanner::refresh);
    refresh();
}

QString DataStatusBanner::message() const
{
    return _message->text();
}

void DataStatusBanner::refresh()
{
    _message->setText(dataStatusMessage(_status));
    _retry->setText(SessionView::appWords().tr(QStringLiteral("Retry")));
    // Never show a parentless banner as a window of its own.
    if (parentWidget() || !_status.hasFailures())
        setVisible(_status.hasFailures());
}

} // namespace app
