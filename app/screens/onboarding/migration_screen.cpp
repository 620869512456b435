/*
 * Presents the data-migration service and takes a business's request for it. One tab is
 * descriptive; the other holds the form and, after a successful send, a confirmation in its place.
 * The constructor builds all views at once, so the input widgets exist before `form()` or
 * `_submit()` reads them. Branch count and sources live in `_branches` and `_sources`, from which
 * `refreshChoices()` redraws the chips; the other answers are read from their fields on demand.
 * `_submit()` turns the form into a record through `migrationRecordOf()`, inserts it into
 * `migration_requests` and switches the view.
 */
#include "app/screens/onboarding/migration_screen.h"

#include "app/core/widgets/submit_guard.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/more/intake_kit.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/widgets/app_card.h"
#include "app/widgets/underline_tabs.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace app {

namespace {

// One tile of the grid. The pointers refer to string literals, which live as long as the program,
// so entries can sit in constant tables.
struct MigrationTile {
    // Serves as English wording and as translation key, so a line break inside it is part of the
    // key.
    const char* label;
    // Used as the mark when the language is not Arabic.
    const char* initials;
    // A tone, not a colour, because `intakeTone()` looks the colour up when the tile is built.
    IntakeTone tone;
};

// Eight entries fill two rows of four. The caller of `migrationGrid()` states the count by hand,
// so adding or removing an entry here or in the next table means changing that number too.
constexpr MigrationTile kMigrationEnterprise[]
    = { { "Odoo", "O", IntakeTone::Danger }, { "Oracle\nMICROS", "OR", IntakeTone::Danger },
          { "SAP\nBusiness One", "SAP", IntakeTone::Info }, { "QuickBooks", "QB", IntakeTone::Success },
          { "Foodics", "F", IntakeTone::Accent }, { "Microsoft\nDynamics", "D", IntakeTone::Info },
          { "Zoho\nBooks", "Z", IntakeTone::Info }, { "Sage", "S", IntakeTone::Success } };
constexpr MigrationTile kMigrationEveryday[]
    = { { "Excel\nSpreadsheets", "XL", IntakeTone::Success }, { "Google\nSheets", "GS", IntakeTone::Info },
          { "Paper\nRecords", "P", IntakeTone::Warning }, { "WhatsApp\nGroups", "W", IntakeTone::Success },
          { "Email\nChains", "E", IntakeTone::Info }, { "Accountant's\nFiles", "AC", IntakeTone::Secondary },
          { "Old POS\nSystem", "POS", IntakeTone::Muted }, { "Notepads &\nReceipts", "N", IntakeTone::Danger } };

// Small muted heading between sections; expects text that is already translated.
QWidget* migrationPill(const QString& text, QWidget* parent)
{
    auto* t = intakeText(text, 11, QFont::Black, colmera::scheme().mutedText, parent);
    t->setObjectName(QStringLiteral("pill"));
    return t;
}

// Lays the tiles out four to a row in table order. `count` must not exceed the table's length,
// since the pointer carries no size.
QWidget* migrationGrid(const MigrationTile* tiles, int count, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    for (int i = 0; i < count; ++i) {
        const MigrationTile& t = tiles[i];
        auto* tile = new QWidget;
        auto* col = new QVBoxLayout(tile);
        col->setContentsMargins(4, 8, 4, 8);
        col->setSpacing(6);
        // In Arabic the mark is the first letter of the tile's own wording.
        const QString name = app::tr(QString::fromUtf8(t.label));
        const QString mark = app::isArabic() ? name.left(1) : QString::fromUtf8(t.initials);
        col->addWidget(intakeMark(mark, intakeTone(t.tone), 42, tile), 0, Qt::AlignHCenter);
        auto* label = intakeText(name, 11, QFont::DemiBold, colmera::scheme().ink, tile);
        label->setHAlign(Qt::AlignHCenter);
        // The least height gives one-line names such as `Odoo` extra room, which evens them out
        // against two-line names.
        label->setMinimumHeight(32);
        col->addWidget(label);
        // Index 5 gives row 5 / 4 = 1 and column 5 % 4 = 1, the second tile of the second row.
        grid->addWidget(
            intakeTintBox(tile, colmera::scheme().surface, colmera::scheme().line, w), i / 4, i % 4);
    }
    return w;
}

// The title takes `color` at full strength, the fill at 0.08 and the border at 0.3, while the body
// keeps the normal ink. Both texts must arrive translated.
QWidget* migrationNote(const QString& title, const QString& body, const QColor& color, QWidget* parent)
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(intakeText(title, 13, QFont::Bold, color, w));
    auto* b = intakeText(body, 12, QFont::Normal, colmera::scheme().ink, w);
    b->setWrap(true);
    col->addWidget(b);
    return intakeTintBox(w, colmera::withOpacity(color, 0.08), colmera::withOpacity(color, 0.3), parent);
}

QWidget* migrationCard(QWidget* inner, const QColor& fill, QWidget* parent)
{
    AppCard::Options o;
    // The border takes the fill's colour, so no outline shows around a coloured card.
    o.color = fill;
    o.borderColor = fill;
    o.padding = QMargins(16, 16, 16, 16);
    return new AppCard(inner, o, parent);
}

// Returns a single text block, or a plain container of blocks when the text has line breaks. A
// caller that needs text settings must test the type, as `_successView()` does. The test is made
// on the text as passed, so a translation may take the other path than its English source.
QWidget* migrationWrapped(const QString& s, qreal size, int weight, const QColor& c, QWidget* parent)
{
    if (!s.contains(QLatin1Char('\n'))) {
        auto* t = intakeText(s, size, weight, c, parent);
        t->setWrap(true);
        return t;
    }
    // One block per line, so a written line break always shows.
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    for (const QString& line : s.split(QLatin1Char('\n'))) {
        auto* t = intakeText(line, size, weight, c, w);
        t->setWrap(true);
        col->addWidget(t);
    }
    return w;
}

// A chip of the form: filled deep green when chosen.
QWidget* migrationChip(const QString& label, bool chosen, std::function<void()> onTap, QWidget* parent)
{
    // Colours and state are fixed when the chip is made; a changed choice shows because
    // `refreshChoices()` builds new chips.
    auto* t = intakeText(
        app::tr(label), 12, QFont::DemiBold, chosen ? colmera::white : colmera::scheme().ink, nullptr);
    auto* box = intakeTintBox(t, chosen ? colmera::deepGreen : colmera::scheme().raised,
        chosen ? colmera::deepGreen : colmera::scheme().line, nullptr);
    auto* tap = new core::Tappable(box, std::move(onTap), 12, false, parent);
    tap->setObjectName(QStringLiteral("chip"));
    // Keeps the untranslated label, so a chip can be identified the same way in any language.
    tap->setProperty("chipLabel", label);
    tap->setProperty("chosen", chosen);
    return tap;
}

// Empties a layout but keeps the layout itself for refilling. Widgets go through `deleteLater()`
// because this can run inside the tap handler of a chip being removed: the tap calls
// `setBranches()` or `toggleSource()`, then `refreshChoices()`, then this. Deleting at once would
// destroy the chip while its handler is still running.
void migrationClear(QLayout* l)
{
    while (QLayoutItem* item = l->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
}

} // namespace

// These labels are translated for display, compared in `_sources` and stored in `data_sources` as
// they stand. Changing a wording changes what new requests store, while older rows keep the former
// text, which the admin list still passes to the translation lookup.
const QStringList& migrationSourceOptions()
{
    static const QStringList list { QStringLiteral("Excel / Google Sheets"),
        QStringLiteral("Paper records / Notepads"), QStringLiteral("WhatsApp messages"),
        QStringLiteral("Old POS system"), QStringLiteral("Accountant's files"),
        QStringLiteral("Email archives") };
    return list;
}

// The numbers are stored as they are. The last one is open-ended: `refreshChoices()` labels it
// `15+`, so a stored 15 means fifteen or more.
const QList<int>& migrationBranchCounts()
{
    static const QList<int> list { 1, 2, 3, 5, 10, 15 };
    return list;
}

// Keeps the order of choosing, not that of the options. From `[A, B]`, toggling A gives `[B]`, and
// toggling it again gives `[B, A]`.
void migrationToggleSource(QStringList& chosen, const QString& label)
{
    if (chosen.contains(label))
        chosen.removeAll(label);
    else
        chosen << label;
}

// Returns nothing when company, name or phone is blank after trimming, so a field of spaces counts
// as missing. The phone's form isn't checked. The record sets neither `status` nor `created_at`,
// which the admin list reads from the same table, so both are left to the backend.
std::optional<Json> migrationRecordOf(const MigrationForm& f)
{
    const QString company = f.company.trimmed();
    const QString name = f.name.trimmed();
    const QString phone = f.phone.trimmed();
    if (company.isEmpty() || name.isEmpty() || phone.isEmpty())
        return std::nullopt;
    // No chosen source stays an empty array, whereas an unchosen branch count and blank notes
    // become null.
    Json sources = Json::array();
    for (const QString& s : f.sources)
        sources.push_back(s.toStdString());
    const QString notes = f.notes.trimmed();
    // Both arms of each conditional are wrapped in `Json` because they must share one type, which
    // a null pointer and a number don't.
    return Json { { "company_name", company.toStdString() }, { "contact_name", name.toStdString() },
        { "contact_phone", phone.toStdString() }, { "data_sources", sources },
        { "branches_count", f.branches ? Json(*f.branches) : Json(nullptr) },
        { "notes", notes.isEmpty() ? Json(nullptr) : Json(notes.toStdString()) } };
}

MigrationScreen::MigrationScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MigrationScreen"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new AppTopBar(QStringLiteral("Data Migration"),
        QStringLiteral("Your history deserves to come with you."), nullptr, this));
    _tabs = underlineTabBar(QStringLiteral("migrationTabs"), colmera::accentInk(), this);
    // The tab index is used directly as the page index of `_stack`, so tabs and pages must be
    // added in the same order. The form's tab is index 1, the number the `goToTeam` button sets.
    _tabs->addTab(app::tr(QStringLiteral("What We Handle")));
    _tabs->addTab(app::tr(QStringLiteral("Get Our Team")));
    col->addWidget(_tabs);
    _stack = new QStackedWidget(this);
    _stack->addWidget(_overviewTab());
    _team = new QStackedWidget;
    // The cast is valid because `_team` has just been created as a `QStackedWidget`. Its page 0 is
    // the form and page 1 the confirmation that `_submit()` selects.
    auto* team = static_cast<QStackedWidget*>(_team);
    team->addWidget(_teamTab());
    team->addWidget(_successView());
    _stack->addWidget(_team);
    col->addWidget(_stack, 1);
    // Connected once tabs and pages are in place, so adding them sends nothing to the stack; both
    // start at index 0.
    connect(_tabs, &QTabBar::currentChanged, _stack, &QStackedWidget::setCurrentIndex);
}

// Builds the descriptive tab from fixed text. Its one control is the button that leads to the
// form.
QWidget* MigrationScreen::_overviewTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("overviewTab"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(10);
    col->addWidget(migrationPill(app::tr(QStringLiteral("WHERE BUSINESSES COME FROM")), page));
    col->addWidget(migrationPill(app::tr(QStringLiteral("ENTERPRISE & ERP SYSTEMS")), page));
    col->addWidget(migrationGrid(kMigrationEnterprise, 8, page));
    col->addWidget(migrationNote(app::tr(QStringLiteral("Already on a structured system?")),
        app::tr(QStringLiteral(
            "Your data is already organised — migration is faster and more complete. We connect directly "
            "to your export or API and pull your full history.")),
        colmera::success, page));
    col->addWidget(migrationPill(app::tr(QStringLiteral("EVERYDAY TOOLS")), page));
    col->addWidget(migrationGrid(kMigrationEveryday, 8, page));
    col->addWidget(migrationNote(app::tr(QStringLiteral("Working from files and paper?")),
        app::tr(QStringLiteral(
            "We collect every file you have, clean and structure it, and load it in. You hand us the "
            "folders — we do the rest.")),
        colmera::warning, page));
    col->addWidget(migrationPill(app::tr(QStringLiteral("THE PROBLEM WITH SCATTERED DATA")), page));

    auto* pain = new QWidget;
    auto* pc = new QVBoxLayout(pain);
    pc->setContentsMargins(0, 0, 0, 0);
    pc->setSpacing(6);
    pc->addWidget(
        intakeText(app::tr(QStringLiteral("Sound familiar?")), 15, QFont::Bold, colmera::white, pain));
    // The bullet is added outside `app::tr()`, so the lookup key is the sentence alone. The
    // literals hold dashes outside ASCII, hence `fromUtf8()` in the loop.
    for (const char* point :
        { "Your accountant keeps their own Excel file — you only see the numbers at month-end.",
            "Each branch manager has their own stock sheet. They never match each other.",
            "Purchase orders live on WhatsApp or paper — half of them are lost.",
            "3 years of sales data sitting in an old POS no one can access anymore.",
            "Payroll is a spreadsheet full of manual formulas that break every month.",
            "Nobody really knows how much food cost you're running. They're guessing." })
        pc->addWidget(migrationWrapped(QStringLiteral("•  ") + app::tr(QString::fromUtf8(point)), 12,
            QFont::Normal, colmera::withOpacity(colmera::white, 0.9), pain));
    pc->addWidget(migrationWrapped(app::tr(QStringLiteral("You've been flying blind. Every single month.")),
        13, QFont::Bold, colmera::white, pain));
    col->addWidget(migrationCard(pain, colmera::fillUnderWhite(colmera::danger), page));

    col->addWidget(migrationPill(app::tr(QStringLiteral("WHAT QUILLORA REPLACES")), page));
    // `line` includes the leading word `Replace`, so the sentence is translated as a whole and its
    // word order can change with the language.
    struct Replace {
        const char* title;
        const char* line;
        IntakeTone tone;
    };
    constexpr Replace replaces[] = {
        { "Live Sales Dashboard", "Replace: daily sales WhatsApp messages from each branch", IntakeTone::Success },
        { "Payroll Engine", "Replace: accountant's Excel with manual formulas", IntakeTone::Warning },
        { "Real-time Inventory", "Replace: weekly stock count sheets per branch", IntakeTone::Info },
        { "Purchase Orders", "Replace: paper POs, phone calls to suppliers", IntakeTone::Accent },
        { "P&L & Food Cost Reports", "Replace: month-end reports you wait 3 weeks to see", IntakeTone::Info },
        { "Attendance & HR", "Replace: paper timesheets, manually counted leave days", IntakeTone::Ink },
    };
    for (const Replace& r : replaces) {
        auto* inner = new QWidget;
        auto* h = new QHBoxLayout(inner);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        h->addWidget(new platform::ui::GlyphWidget(
            platform::ui::Glyph::CheckCircle, intakeTone(r.tone), 22, inner));
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        names->addWidget(
            intakeText(app::tr(QString::fromUtf8(r.title)), 14, QFont::Bold, colmera::scheme().ink, inner));
        names->addWidget(migrationWrapped(
            app::tr(QString::fromUtf8(r.line)), 12, QFont::Normal, colmera::scheme().mutedText, inner));
        h->addLayout(names, 1);
        col->addWidget(new AppCard(inner, page));
    }
    auto* go = intakeButton(app::tr(QStringLiteral("Get the Quillora Team to Help")) + QStringLiteral("  →"),
        colmera::deepGreen, page);
    go->setObjectName(QStringLiteral("goToTeam"));
    QPointer<MigrationScreen> self(this);
    // Changes the tab instead of the stack: the bar's signal then switches the page, which keeps
    // the two in step.
    connect(go, &QPushButton::clicked, this, [self] {
        if (self)
            self->_tabs->setCurrentIndex(1);
    });
    col->addWidget(go);
    col->addStretch();
    return intakeScroll(page);
}

// Builds the offer, the form and the submit button as one scrolling page. It sets `_submitButton`
// and, through `_formSection()`, the input fields, so it has to run before anything can be
// submitted.
QWidget* MigrationScreen::_teamTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("teamTab"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(10);

    auto* hero = new QWidget;
    auto* hc = new QVBoxLayout(hero);
    hc->setContentsMargins(0, 0, 0, 0);
    hc->setSpacing(8);
    hc->addWidget(intakeText(app::tr(QStringLiteral("PROFESSIONAL MIGRATION SERVICE")), 11, QFont::Black,
        colmera::accentOnDark, hero));
    // The English headline has a line break, so `migrationWrapped()` stacks two blocks here. The
    // break belongs to the translation key.
    hc->addWidget(migrationWrapped(app::tr(QStringLiteral("We move your entire\noperation into Quillora.")),
        22, QFont::Black, colmera::white, hero));
    hc->addWidget(migrationWrapped(
        app::tr(QStringLiteral("You've spent years building up data — supplier contracts, employee "
                               "records, sales history, recipes, cost structures. That is your "
                               "business intelligence. Starting from zero on a new system means "
                               "losing all of it.")),
        12, QFont::Normal, colmera::withOpacity(colmera::white, 0.85), hero));
    hc->addWidget(migrationWrapped(
        app::tr(QStringLiteral("Our migration team extracts every file, cleans it, maps it, and "
                               "loads it into Quillora before you go live. You open the app on day "
                               "one and everything is already there.")),
        12, QFont::Normal, colmera::withOpacity(colmera::white, 0.85), hero));
    col->addWidget(migrationCard(hero, colmera::deepGreen, page));

    auto* steps = new QWidget;
    auto* sc = new QVBoxLayout(steps);
    sc->setContentsMargins(0, 0, 0, 0);
    sc->setSpacing(10);
    sc->addWidget(intakeText(
        app::tr(QStringLiteral("HOW IT WORKS")), 11, QFont::Black, colmera::scheme().mutedText, steps));
    struct Step {
        // Text, so that the leading zero shows; it is used without translation.
        const char* number;
        const char* title;
        IntakeTone tone;
        const char* body;
    };
    constexpr Step list[] = {
        { "01", "Data Audit", IntakeTone::Accent,
            "We sit with your team and go through every file, every source. We tell you exactly what can be "
            "imported, what needs cleaning, and what's missing." },
        { "02", "Data Cleaning", IntakeTone::Info,
            "Your Excel files have duplicate suppliers, inconsistent branch names, broken formulas. Our team "
            "standardises everything before it touches the system." },
        { "03", "Historical Import", IntakeTone::Success,
            "We load your sales history, employee records, inventory baselines, supplier contracts, and "
            "recipes — "
            "structured and ready to use." },
        { "04", "Go-Live Support", IntakeTone::Warning,
            "Two weeks of dedicated setup support after launch. We're on call to answer questions, fix gaps, "
            "and "
            "make sure your team actually uses the system." },
    };
    for (const Step& s : list) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(
            intakeMark(QString::fromUtf8(s.number), intakeTone(s.tone), 36, steps), 0, Qt::AlignTop);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        names->addWidget(
            intakeText(app::tr(QString::fromUtf8(s.title)), 14, QFont::Bold, colmera::scheme().ink, steps));
        names->addWidget(migrationWrapped(
            app::tr(QString::fromUtf8(s.body)), 12, QFont::Normal, colmera::scheme().secondaryText, steps));
        row->addLayout(names, 1);
        sc->addLayout(row);
    }
    col->addWidget(new AppCard(steps, page));

    auto* included = new QWidget;
    auto* ic = new QVBoxLayout(included);
    ic->setContentsMargins(0, 0, 0, 0);
    ic->setSpacing(6);
    ic->addWidget(
        intakeText(app::tr(QStringLiteral("WHAT'S INCLUDED")), 11, QFont::Black, colmera::success, included));
    for (const char* point : { "All your historical sales data (by branch, by day)",
             "Employee database — names, roles, salaries, hire dates",
             "Supplier list with contacts and pricing history", "Opening inventory counts per branch",
             "Recipe library from any format you have it in", "Payroll history (up to 24 months)",
             "2 weeks dedicated go-live support" })
        ic->addWidget(migrationWrapped(QStringLiteral("✓  ") + app::tr(QString::fromUtf8(point)), 12,
            QFont::Normal, colmera::scheme().ink, included));
    col->addWidget(intakeTintBox(included, colmera::withOpacity(colmera::success, 0.08),
        colmera::withOpacity(colmera::success, 0.3), page));

    auto* price = new QWidget;
    auto* prc = new QVBoxLayout(price);
    prc->setContentsMargins(0, 0, 0, 0);
    prc->addWidget(intakeText(app::tr(QStringLiteral("Pricing")), 14, QFont::Bold, colmera::accent, price));
    prc->addWidget(migrationWrapped(
        app::tr(QStringLiteral("Quoted based on your data volume and number of branches. Request a "
                               "consultation and we'll send a custom proposal within 24 hours.")),
        12, QFont::Normal, colmera::scheme().ink, price));
    col->addWidget(
        intakeTintBox(price, colmera::accentTint, colmera::withOpacity(colmera::accent, 0.3), page));

    col->addWidget(migrationPill(app::tr(QStringLiteral("YOUR DETAILS")), page));
    col->addWidget(_formSection(page));
    _submitButton
        = intakeButton(app::tr(QStringLiteral("Request a Migration Consultation")), colmera::deepGreen, page);
    _submitButton->setObjectName(QStringLiteral("submitButton"));
    QPointer<MigrationScreen> self(this);
    // The returned task is dropped and the coroutine runs on by itself. `_submit()` handles its
    // own request errors, so nothing here has to wait for it.
    connect(_submitButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->_submit();
    });
    col->addWidget(_submitButton);
    auto* note = intakeText(app::tr(QStringLiteral("We'll reach out within 24 hours.")), 12, QFont::Normal,
        colmera::scheme().mutedText, page);
    note->setHAlign(Qt::AlignHCenter);
    col->addWidget(note);
    col->addStretch();
    return intakeScroll(page);
}

// Creates the fields and the two chip rows and leaves pointers in members for `form()` and
// `refreshChoices()`. Qt's parent chain owns the widgets, so the members must not be deleted.
QWidget* MigrationScreen::_formSection(QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    _company = intakeField(
        col, {}, app::tr(QStringLiteral("Company / Restaurant Name")), QStringLiteral("companyField"));
    _name = intakeField(col, {}, app::tr(QStringLiteral("Your Name")), QStringLiteral("nameField"));
    _phone = intakeField(col, {}, app::tr(QStringLiteral("Phone / WhatsApp")), QStringLiteral("phoneField"));
    // This is a hint to on-screen keyboards only; text typed or pasted another way is still
    // accepted.
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    col->addWidget(intakeText(
        app::tr(QStringLiteral("NUMBER OF BRANCHES")), 11, QFont::Black, colmera::scheme().mutedText, w));
    _branchRow = new QWidget(w);
    // Constructed on the row, the layout installs itself there and is reached later through
    // `_branchRow->layout()`, so no pointer is kept.
    new platform::ui::FlowLayout(_branchRow, 8);
    col->addWidget(_branchRow);
    col->addWidget(intakeText(app::tr(QStringLiteral("WHERE IS YOUR DATA NOW? (select all that apply)")), 11,
        QFont::Black, colmera::scheme().mutedText, w));
    _sourceRow = new QWidget(w);
    new platform::ui::FlowLayout(_sourceRow, 8);
    col->addWidget(_sourceRow);
    _notes = new QPlainTextEdit(w);
    _notes->setObjectName(QStringLiteral("notesField"));
    _notes->setPlaceholderText(app::tr(QStringLiteral("Anything else we should know? (optional)")));
    _notes->setFixedHeight(84);
    col->addWidget(_notes);
    // Comes after both rows have their layouts, since it fills them without a null check.
    refreshChoices();
    return w;
}

// Discards the chips of both rows and builds them again from `_branches` and `_sources`, where the
// choices are kept. Both rows are redone even when one answer changed, so the chips can't drift
// from the stored state.
void MigrationScreen::refreshChoices()
{
    QPointer<MigrationScreen> self(this);
    migrationClear(_branchRow->layout());
    for (int n : migrationBranchCounts()) {
        // Only the label gets the plus sign; the tap handler passes the number 15 to
        // `setBranches()`.
        const QString label = n == 15 ? QStringLiteral("15+") : QString::number(n);
        _branchRow->layout()->addWidget(migrationChip(
            label, _branches == n,
            [self, n] {
                if (self)
                    self->setBranches(n);
            },
            _branchRow));
    }
    migrationClear(_sourceRow->layout());
    for (const QString& s : migrationSourceOptions())
        _sourceRow->layout()->addWidget(migrationChip(
            s, _sources.contains(s),
            [self, s] {
                if (self)
                    self->toggleSource(s);
            },
            _sourceRow));
}

// Replaces the earlier count, so at most one branch chip is marked. Tapping the marked chip sets
// the same number again and does not clear it.
void MigrationScreen::setBranches(int count)
{
    _branches = count;
    refreshChoices();
}

// Several sources may be chosen, and a second tap takes one out. `label` should come from
// `migrationSourceOptions()`: any other text would be sent with the form but have no chip to show
// it.
void MigrationScreen::toggleSource(const QString& label)
{
    migrationToggleSource(_sources, label);
    refreshChoices();
}

// Takes a snapshot of the raw answers; trimming and the check for required ones happen in
// `migrationRecordOf()`. The values are matched to `MigrationForm` by position and the first four
// are all texts, so a swapped pair would still compile.
MigrationForm MigrationScreen::form() const
{
    return MigrationForm { _company->text(), _name->text(), _phone->text(), _notes->toPlainText(), _branches,
        _sources };
}

// Built together with the form, but stays hidden as the second page of `_team` until a request has
// been sent.
QWidget* MigrationScreen::_successView()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("successView"));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(12);
    col->addStretch();
    col->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::CheckCircle, colmera::success, 64, w),
        0, Qt::AlignHCenter);
    auto* title
        = intakeText(app::tr(QStringLiteral("Request Sent")), 20, QFont::Black, colmera::scheme().ink, w);
    title->setHAlign(Qt::AlignHCenter);
    col->addWidget(title);
    auto* body = migrationWrapped(
        app::tr(
            QStringLiteral("Our migration team will reach out within 24 hours to schedule your data audit.")),
        13, QFont::Normal, colmera::scheme().secondaryText, w);
    // A translation with a line break comes back from `migrationWrapped()` as a container, not a
    // text block. The cast then gives null and the lines keep their default alignment.
    if (auto* block = qobject_cast<platform::ui::TextBlock*>(body))
        block->setHAlign(Qt::AlignHCenter);
    col->addWidget(body);
    auto* back = intakeTextButton(app::tr(QStringLiteral("Back to Dashboard")), colmera::scheme().green, w);
    back->setObjectName(QStringLiteral("backButton"));
    QPointer<MigrationScreen> self(this);
    connect(back, &QPushButton::clicked, this, [self] {
        if (self)
            platform::ui::Navigator::popFrom(self);
    });
    col->addWidget(back, 0, Qt::AlignHCenter);
    col->addStretch();
    return w;
}

// Sends at most one request at a time and none after a success: `_submitting` covers the wait and
// `_submitted` the time after it. `submitDone()` follows a successful or failed insert, but not a
// form with missing answers, nor a screen destroyed during the wait.
QCoro::Task<> MigrationScreen::_submit()
{
    if (_submitting || _submitted)
        co_return;
    QPointer<MigrationScreen> self(this);
    // The form is read before the wait, so edits made while the request is under way don't change
    // what is sent.
    const std::optional<Json> record = migrationRecordOf(form());
    if (!record) {
        platform::ui::showSnackBar(
            this, app::tr(QStringLiteral("Please fill in company, name and phone.")), colmera::danger);
        co_return;
    }
    // Set before the first suspension, which leaves no gap for a second tap to start another
    // insert. It comes after the check above, so an incomplete form can be corrected and sent
    // again.
    _submitting = true;
    // As a local of the coroutine, the guard spans the wait and ends on each way out.
    const SubmitGuard busy(_submitButton);
    try {
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("migration_requests"))
            .insert(*record)
            .execute();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        // After the wait the screen may be gone, so members are reached through `self` and only
        // once it has been tested.
        if (!self)
            co_return;
        // Clearing the flag allows another attempt. The fields and choices aren't touched, so
        // nothing has to be entered again.
        self->_submitting = false;
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not submit: "), why), colmera::danger);
        emit self->submitDone();
        co_return;
    }
    if (!self)
        co_return;
    self->_submitting = false;
    self->_submitted = true;
    // Called on the success path alone; after a failure the button is wanted for another attempt.
    busy.keepDisabled();
    // Switches the inner stack from the form to the confirmation; the tab bar stays as it is.
    static_cast<QStackedWidget*>(self->_team)->setCurrentIndex(1);
    emit self->submitDone();
}

QUILLORA_REGISTER_SCREEN(MigrationScreen)

} // namespace app
