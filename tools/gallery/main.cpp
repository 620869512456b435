// The component gallery: every shared component built in light and dark, English and
// Arabic, saved as offscreen screenshots. `quillora_gallery <folder>` writes the shots;
// `quillora_gallery --logo <file>` draws the logo picture.

#include "app/app_state.h"
#include "app/core/widgets/help_sheet.h"
#include "app/core/widgets/name_field.h"
#include "app/core/widgets/qc_kit.h"
#include "app/core/widgets/ql_components.h"
#include "app/core/widgets/session_view.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/core/widgets/topbar.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/colmera_type.h"
#include "app/utils/format.h"
#include "app/widgets/app_card.h"
#include "app/widgets/branch_switcher.h"
#include "app/widgets/brand_marks.h"
#include "app/widgets/broadcast_listener.h"
#include "app/widgets/data_status.h"
#include "app/widgets/form_dialog.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/root_wrappers.h"
#include "app/widgets/section_title.h"
#include "app/widgets/stat_tile.h"
#include "app/widgets/status_chip.h"
#include "app/widgets/week_bar_chart.h"
#include "platform/clock/clock.h"
#include "platform/connectivity/connectivity.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using platform::ui::Glyph;

// The logo: a deep green tile with a burnt-orange quill stroke and the letter Q.
int drawLogo(const QString& path)
{
    const QSize size(686, 444); // 343 : 222
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(143, 0, 400, 444);
    QPainterPath badge;
    badge.addRoundedRect(tile.adjusted(20, 22, -20, -22), 96, 96);
    p.fillPath(badge, app::colmera::deepGreen);
    // The "Q": a ring with a tail.
    p.setPen(QPen(app::colmera::paper, 42, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(QPointF(343, 210), 102, 102);
    p.drawLine(QPointF(392, 262), QPointF(452, 330));
    // The quill across the ring.
    QPainterPath quill;
    quill.moveTo(250, 352);
    quill.cubicTo(300, 250, 380, 150, 470, 96);
    quill.cubicTo(430, 180, 360, 270, 250, 352);
    p.setPen(Qt::NoPen);
    p.fillPath(quill, app::colmera::accent);
    p.setPen(QPen(app::colmera::paper, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(262, 338), QPointF(440, 128));
    p.end();
    return img.save(path) ? 0 : 1;
}

// A vertical page on the window colour (which follows the theme).
struct Page {
    QWidget* root;
    QVBoxLayout* col;
};

Page makePage(int width)
{
    auto* root = new QWidget;
    root->setAutoFillBackground(true);
    root->resize(width, 100);
    auto* col = new QVBoxLayout(root);
    col->setContentsMargins(0, 0, 0, 16);
    col->setSpacing(0);
    return {root, col};
}

QWidget* padded(QWidget* w, int h = 16, int v = 6)
{
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(h, v, h, v);
    l->addWidget(w);
    return box;
}

void save(QWidget* w, const QString& dir, const QString& name)
{
    w->adjustSize();
    w->resize(w->width(), std::max(w->heightForWidth(w->width()), w->sizeHint().height()));
    w->show();
    QApplication::processEvents();
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

QWidget* appKitPage()
{
    Page pg = makePage(420);
    // A navigator with two pages, so the second shows the back layout.
    auto* nav = new platform::ui::Navigator;
    auto* first = new QWidget;
    nav->push(first);
    auto* second = new QWidget;
    auto* sl = new QVBoxLayout(second);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(0);
    sl->addWidget(new app::AppTopBar(QStringLiteral("Edit Branch"), QStringLiteral("Recent Activity")));
    nav->push(second);
    nav->setFixedHeight(app::TopBarFrame::kPreferredHeight);
    pg.col->addWidget(nav);
    pg.col->addWidget(new app::AppTopBar(QStringLiteral("Gallery"), QString()));

    auto* header = new QWidget;
    auto* hr = new QHBoxLayout(header);
    hr->setContentsMargins(16, 10, 16, 0);
    hr->addWidget(new app::BranchSwitcher);
    hr->addStretch(1);
    hr->addWidget(new app::StatusChip(QStringLiteral("Approved")));
    hr->addWidget(new app::StatusChip(QStringLiteral("Pending")));
    hr->addWidget(new app::StatusChip(QStringLiteral("Rejected")));
    hr->addWidget(new app::StatusChip(QStringLiteral("Submitted")));
    pg.col->addWidget(header);

    auto* link = app::styledText(app::SessionView::appWords().tr(QStringLiteral("View all")),
                                 app::Qora::head().withSize(12).withColor(app::colmera::accent));
    link->setWrap(false);
    pg.col->addWidget(padded(new app::SectionTitle(QStringLiteral("Components"), link), 16, 8));

    QList<QWidget*> tiles{
        new app::StatTile(app::fmtEgpCompact(1'234'567), QStringLiteral("Revenue"), Glyph::ArrowUp,
                          app::colmera::success),
        new app::StatTile(QStringLiteral("31.4%"), QStringLiteral("Food Cost"), Glyph::Warning, app::colmera::warning),
        new app::StatTile(QStringLiteral("12"), QStringLiteral("Open Orders"), Glyph::Shop, app::colmera::info,
                          app::StatTile::Options{{}, QStringLiteral("+3 today"), app::colmera::success}),
        new app::StatTile(QStringLiteral("8"), QStringLiteral("Staff on Shift"), Glyph::City, app::colmera::accent),
    };
    pg.col->addWidget(padded(new app::StatGrid(tiles, 4, 108, 10)));

    auto* cardBody = new QWidget;
    auto* cb = new QVBoxLayout(cardBody);
    cb->setContentsMargins(0, 0, 0, 0);
    static app::DataStatus status;
    status.reset();
    status.fail(QStringLiteral("sales"), QStringLiteral("timeout"), app::SessionView::appWords().tr(QStringLiteral("Net Sales")));
    status.fail(QStringLiteral("food"), QStringLiteral("timeout"), app::SessionView::appWords().tr(QStringLiteral("Food Cost")));
    cb->addWidget(new app::DataStatusBanner(status, [] {}, QMargins(0, 0, 0, 12)));
    cb->addWidget(new app::WeekBarChart({12000, 18500, 9000, 22000, 15400, 30500, 27000},
                                        {QStringLiteral("Sat"), QStringLiteral("Sun"), QStringLiteral("Mon"),
                                         QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"),
                                         QStringLiteral("Fri")},
                                        134400, 150000, [](double v) { return app::fmtEgp(v); }));
    pg.col->addWidget(padded(new app::AppCard(cardBody)));
    pg.col->addWidget(padded(new app::AppCard(new app::EmptyStateWidget(QStringLiteral("☕"),
                                                                        QStringLiteral("No records yet"),
                                                                        QStringLiteral("Records you add will appear here.")),
                                              app::AppCard::Options{{14, 0, 14, 0}, {}, [] {}})));
    auto* states = new QWidget;
    auto* sr = new QHBoxLayout(states);
    sr->setContentsMargins(0, 0, 0, 0);
    sr->addWidget(new app::LoadingWidget(QStringLiteral("Loading stock…")));
    sr->addWidget(new app::ErrorWidget2(QStringLiteral("Could not load stock: timeout"), [] {}));
    pg.col->addWidget(padded(states));
    pg.col->addWidget(padded(app::inlineVideo(QStringLiteral("https://example.com/v.mp4"))));
    return pg.root;
}

QWidget* toolkitPage()
{
    Page pg = makePage(420);
    auto* seg = new platform::ui::SegmentedControl({QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month")});
    seg->setCurrentIndex(1);
    pg.col->addWidget(padded(seg, 16, 12));
    auto* chips = new QWidget;
    auto* cr = new QHBoxLayout(chips);
    cr->setContentsMargins(0, 0, 0, 0);
    auto* c1 = new platform::ui::ChoiceChip(app::SessionView::appWords().tr(QStringLiteral("Open")));
    c1->setChecked(true);
    cr->addWidget(c1);
    cr->addWidget(new platform::ui::ChoiceChip(app::SessionView::appWords().tr(QStringLiteral("Pending"))));
    cr->addWidget(new platform::ui::ChoiceChip(app::SessionView::appWords().tr(QStringLiteral("Completed"))));
    cr->addStretch(1);
    pg.col->addWidget(padded(chips));
    auto* sw = new platform::ui::SwitchTile(QStringLiteral("Help mode"), QStringLiteral("Show the info button"));
    sw->setChecked(true);
    pg.col->addWidget(padded(sw));
    pg.col->addWidget(padded(new platform::ui::SwitchTile(QStringLiteral("Hide revenue"))));
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(QStringLiteral("Branch name"));
    pg.col->addWidget(padded(edit));
    auto* buttons = new QWidget;
    auto* br = new QHBoxLayout(buttons);
    br->setContentsMargins(0, 0, 0, 0);
    br->addWidget(new QPushButton(app::SessionView::appWords().tr(QStringLiteral("Save"))));
    auto* outlined = new QPushButton(app::SessionView::appWords().tr(QStringLiteral("Cancel")));
    outlined->setProperty("variant", "outlined");
    br->addWidget(outlined);
    auto* text = new QPushButton(app::SessionView::appWords().tr(QStringLiteral("Refresh")));
    text->setFlat(true);
    br->addWidget(text);
    pg.col->addWidget(padded(buttons));
    auto* label = new QLabel(QStringLiteral("Standard label follows the theme"));
    pg.col->addWidget(padded(label));
    auto* bar = new QProgressBar;
    bar->setRange(0, 100);
    bar->setValue(60);
    bar->setTextVisible(false);
    pg.col->addWidget(padded(bar));
    return pg.root;
}

QWidget* corePage()
{
    Page pg = makePage(420);
    pg.col->addWidget(new core::AppTopBar(QStringLiteral("Void Receipts"), QStringLiteral("Revenue Control"),
                                          new core::QcAddButton([] {}, QStringLiteral("New void"))));
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(16, 12, 16, 0);
    col->setSpacing(8);
    col->addWidget(new core::QcSummary({{QStringLiteral("Voids"), QStringLiteral("14"), {}},
                                        {QStringLiteral("Amount"), core::qcEgp(48250.5), core::ql::danger},
                                        {QStringLiteral("Signed"), QStringLiteral("92%"), core::ql::success}}));
    col->addWidget(new core::QcChipRow({new core::QcChip(QStringLiteral("All"), true, [] {}),
                                        new core::QcChip(QStringLiteral("Needs review"), false, [] {}),
                                        new core::QcChip(QStringLiteral("Signed"), false, [] {})}));
    core::QcRow::Options o1;
    o1.lines = {QStringLiteral("Table 12 · 2 items"), QStringLiteral("  ")};
    o1.flagReason = QStringLiteral("Unsigned slip");
    o1.value = core::qcEgp(1250);
    o1.badge = new core::QlBadge(QStringLiteral("HIGH"), core::QlSeverity::critical);
    o1.onTap = [] {};
    core::QcRow::Options o2;
    o2.lines = {QStringLiteral("Card settlement · Visa")};
    o2.value = core::qcEgp(-50);
    o2.badge = new core::QlBadge(QStringLiteral("OK"), core::QlSeverity::good);
    col->addWidget(new core::QcListPanel(QStringLiteral("Needs review"),
                                         {new core::QcRow(QStringLiteral("Void #1042"), core::QlSeverity::critical, o1),
                                          new core::QcRow(QStringLiteral("Settlement #88"), core::QlSeverity::good, o2)},
                                         2, core::ql::danger));
    auto* fields = new QWidget;
    auto* fl = new QVBoxLayout(fields);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->addWidget(new core::QcLabel(QStringLiteral("Amount"), true));
    fl->addWidget(new core::QcField(QStringLiteral("0"), QString(), true));
    fl->addWidget(new core::QcLabel(QStringLiteral("Signed by")));
    fl->addWidget(new core::NameAutocompleteField(new QLineEdit, {QStringLiteral("Omar Adel"), QStringLiteral("Mona Samir")},
                                                  QStringLiteral("Pick a name or type a new one")));
    fl->addWidget(new core::QcSegment({{1, QStringLiteral("Food")}, {2, QStringLiteral("Beverage")}, {3, QStringLiteral("Shisha")}},
                                      2, [](const QVariant&) {}));
    col->addWidget(new core::QcSection(QStringLiteral("New Void"), QStringLiteral("Document a cancelled item"), {fields}));
    col->addWidget(new core::QcPhotoSlot({}, [] {}, QStringLiteral("Tap to photograph the void slip"),
                                         QStringLiteral("Retake"), 120));
    auto* deltas = new QWidget;
    auto* dr = new QHBoxLayout(deltas);
    dr->setContentsMargins(0, 0, 0, 0);
    dr->addWidget(new core::QlDelta(-12.6));
    dr->addWidget(new core::QlDelta(0));
    dr->addWidget(new core::QlDelta(54, true));
    dr->addWidget(new core::QcSecondaryButton(QStringLiteral("Export"), [] {}, Glyph::ArrowDown));
    dr->addWidget(new core::QcSecondaryButton(QStringLiteral("Share"), {}, {}, core::ql::deepGreen, true));
    dr->addStretch(1);
    col->addWidget(deltas);
    auto today = std::make_shared<const QList<QPointF>>(QList<QPointF>{{0, 0}, {2, 3}, {4, 5}, {6, 9}, {8, 12}});
    auto yesterday = std::make_shared<const QList<QPointF>>(QList<QPointF>{{0, 0}, {3, 4}, {6, 8}, {9, 13}, {12, 16}});
    col->addWidget(new core::QlSalesCurve(today, yesterday, 44, core::ql::success, core::ql::mutedText));
    col->addWidget(new core::QcPrimaryButton(QStringLiteral("Submit void"), [] {}, false, Glyph::Check));
    col->addWidget(new core::QcPrimaryButton(QStringLiteral("Submit void"), [] {}, true));
    pg.col->addWidget(body);
    pg.col->addWidget(new core::QcActionBar(new core::QcPrimaryButton(QStringLiteral("Save"), {})));
    return pg.root;
}

QWidget* brandPage()
{
    auto* aurora = new app::AuroraBackground;
    aurora->resize(420, 560);
    auto* col = new QVBoxLayout(aurora);
    col->setAlignment(Qt::AlignCenter);
    col->addWidget(new app::BrandLockup(30), 0, Qt::AlignHCenter);
    col->addSpacing(16);
    col->addWidget(new app::BrandWordmark(32), 0, Qt::AlignHCenter);
    return aurora;
}

// The wrappers: offline notice and a broadcast card over a page.
QWidget* wrapperPage()
{
    auto fake = std::make_shared<platform::connectivity::FakeConnectivity>(
        platform::connectivity::ConnectionKinds{platform::connectivity::ConnectionKind::None});
    platform::connectivity::setConnectivity(fake);
    auto* inner = appKitPage();
    auto* listener = new app::BroadcastListener(inner, nullptr);
    app::Json row = {{"id", "b1"},
                     {"tenant_id", app::SessionView::appWords().tenantId().toStdString()},
                     {"title", "Inventory count tonight"},
                     {"body", "Please close the storeroom by 11 pm so the count can start on time. <b>not bold</b>"},
                     {"created_by_name", "Nadia (Operations)"},
                     {"created_at", platform::clock().nowUtc().addSecs(-3600).toString(Qt::ISODate).toStdString()}};
    listener->_onRows({row});
    auto* banner = new app::OfflineBanner(listener);
    auto* rtl = new app::RtlWrapper(banner);
    rtl->resize(420, std::max(1500, inner->heightForWidth(420)));
    platform::connectivity::setConnectivity(nullptr);
    return rtl;
}

void shootSheets(const QString& dir, const QString& tag)
{
    std::unique_ptr<QWidget> hostOwner(new QWidget);
    QWidget* host = hostOwner.get();
    host->resize(420, 720);
    host->show();
    auto* help = app::showHelpSheet(host, app::SessionView::appWords().tr(QStringLiteral("Gallery")),
                                    app::SessionView::appWords().pageInfo(QStringLiteral("Gallery"), app::SessionView::appWords().arabic()));
    QApplication::processEvents();
    // Sheets and dialogs are drawn inside the host: the host's picture shows them over it.
    host->grab().save(QDir(dir).filePath(QStringLiteral("help_sheet_%1.png").arg(tag)));
    help->close();
    app::BranchSwitcher switcher(host);
    auto* picker = switcher._showBranchPicker();
    QApplication::processEvents();
    if (picker) {
        host->grab().save(QDir(dir).filePath(QStringLiteral("branch_picker_%1.png").arg(tag)));
        picker->close();
    }
    auto* source = core::showQcSourceSheet(host, QStringLiteral("Camera"), QStringLiteral("Gallery"),
                                           QStringLiteral("Upload void slip"), {});
    QApplication::processEvents();
    host->grab().save(QDir(dir).filePath(QStringLiteral("source_sheet_%1.png").arg(tag)));
    source->close();

    for (int width : {700, 420}) {
        host->resize(width, 620);
        auto* form = new QWidget;
        auto* fl = new QVBoxLayout(form);
        fl->addWidget(new QLineEdit(QStringLiteral("Zamalek")));
        fl->addWidget(new QLineEdit(QStringLiteral("26th of July St.")));
        auto* cancel = new QPushButton(app::SessionView::appWords().tr(QStringLiteral("Cancel")));
        cancel->setFlat(true);
        auto* saveButton = new QPushButton(app::SessionView::appWords().tr(QStringLiteral("Save")));
        app::FormDialog dialog(host, QStringLiteral("Edit Branch"), form, {cancel, saveButton});
        dialog.show();
        QApplication::processEvents();
        host->grab().save(QDir(dir).filePath(QStringLiteral("form_dialog_%1_%2.png").arg(width).arg(tag)));
        dialog.close();
    }
    host->resize(420, 300);
    platform::ui::showSnack(host, platform::ui::SnackTone::Error, QStringLiteral("Could not save: timeout"),
                            app::SessionView::appWords().tr(QStringLiteral("Retry")), [] {});
    QApplication::processEvents();
    host->grab().save(QDir(dir).filePath(QStringLiteral("snack_bar_%1.png").arg(tag)));
    platform::ui::DateRangePickerDialog range(host, QDate(2026, 12, 3), QDate(2026, 12, 9), QDate(2026, 11, 1),
                                              QDate(2026, 12, 15), QStringLiteral("Date range"),
                                              app::SessionView::appWords().tr(QStringLiteral("OK")),
                                              app::SessionView::appWords().tr(QStringLiteral("Cancel")));
    range.show();
    QApplication::processEvents();
    host->grab().save(QDir(dir).filePath(QStringLiteral("date_range_%1.png").arg(tag)));
    range.close();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QUILLORA_REDUCED_MOTION", "1");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillora-gallery"));
    const QStringList args = QApplication::arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("--logo"))
        return drawLogo(args.at(2));
    const QString dir = args.size() >= 2 ? args.at(1) : QStringLiteral("gallery-shots");
    QDir().mkpath(dir);
    platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
    platform::setClock(std::make_shared<platform::FixedClock>(QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC)));

    auto& state = app::AppState::instance();
    state.applyBootstrap(app::Json{{"tenant_id", "00000000-0000-0000-0000-000000000001"},
                                   {"membership_role", "owner"},
                                   {"branches",
                                    {{{"id", 1}, {"name", "Zamalek"}, {"is_active", true}},
                                     {{"id", 2}, {"name", "New Cairo — Fifth Settlement Mall"}, {"is_active", true}},
                                     {{"id", 3}, {"name", ""}, {"is_active", true}}}}},
                         QStringLiteral("owner@example.com"));
    state.selectBranch(QStringLiteral("1"), QStringLiteral("Zamalek"));

    for (const bool dark : {false, true}) {
        for (const QString& lang : {QStringLiteral("en"), QStringLiteral("ar")}) {
            app::applyColmeraTheme(dark ? app::colmeraDarkTheme() : app::colmeraTheme());
            state.setLanguage(lang);
            const bool ar = lang == QLatin1String("ar");
            QApplication::setLayoutDirection(ar ? Qt::RightToLeft : Qt::LeftToRight);
            QFont f = QApplication::font();
            f.setFamilies(app::rtlFontFamilies(ar));
            QApplication::setFont(f);
            const QString tag = QStringLiteral("%1_%2").arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), lang);
            std::unique_ptr<QWidget> kit(appKitPage());
            save(kit.get(), dir, QStringLiteral("app_kit_") + tag);
            std::unique_ptr<QWidget> tools(toolkitPage());
            save(tools.get(), dir, QStringLiteral("toolkit_") + tag);
            std::unique_ptr<QWidget> corek(corePage());
            save(corek.get(), dir, QStringLiteral("core_kit_") + tag);
            std::unique_ptr<QWidget> brand(brandPage());
            brand->show();
            QApplication::processEvents();
            brand->grab().save(QDir(dir).filePath(QStringLiteral("brand_") + tag + QStringLiteral(".png")));
            std::unique_ptr<QWidget> wrappers(wrapperPage());
            wrappers->show();
            QApplication::processEvents();
            wrappers->grab().save(QDir(dir).filePath(QStringLiteral("wrappers_") + tag + QStringLiteral(".png")));
            shootSheets(dir, tag);
        }
    }
    return 0;
}
