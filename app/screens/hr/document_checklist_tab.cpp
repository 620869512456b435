/*
 * Keeps a ten-item paper checklist for each employee and shows either a searchable list with
 * progress bars or one employee's checklist. The free functions convert between ten flags and
 * their stored text, count them and filter the employees. DocumentsTab reads the stored ticks into
 * _ticks once in _load, and its views draw from that map. Which view appears depends on _selected
 * alone. A tick goes through _tog, which updates the map, redraws and then writes to the
 * preferences, and handlers that cause a redraw are queued so that the widget that sent the signal
 * is not replaced while its signal is still being handled.
 */
#include "app/screens/hr/document_checklist_tab.h"
#include "app/screens/hr/hr_kit.h"

#include "app/l10n/translations.h"
#include "app/screens/hr/hr_cases_ui.h"
#include "app/screens/hr/people_ui.h"
#include "app/theme/palette.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/text_block.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace app {

namespace {

// The range is fixed at ten steps to match the size of DocTicks, so `done` can be passed straight
// from documentChecklistDone.
QProgressBar* docsBar(int done, const QColor& color, const QColor& track, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("docsProgress"));
    bar->setRange(0, 10);
    bar->setValue(done);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    hrProgressLook(bar, track, color, 3);
    return bar;
}

// Only the parts that have text are joined, so an employee with a role but no branch shows
// "Cashier" without a trailing separator.
QString docsSubtitle(const EmpModel& e)
{
    QStringList parts;
    if (!e.role.isEmpty())
        parts << e.role;
    if (!e.branch().isEmpty())
        parts << e.branch();
    return parts.join(QStringLiteral(" · "));
}

} // namespace

// The position in this list is the position in the stored array, so reordering or inserting an
// item would attach saved ticks to other papers. The count must stay at ten, because _cl uses
// these indexes on a ten-element array without a bounds check.
const QStringList& kDocumentChecklistItems()
{
    static const QStringList items { QStringLiteral("National ID card copy"),
        QStringLiteral("Original qualification / enrollment proof"),
        QStringLiteral("Original military service certificate"), QStringLiteral("Original birth certificate"),
        QStringLiteral("Criminal record check (Halvern)"), QStringLiteral("6 recent photos"),
        QStringLiteral("Health certificate (Halvern)"), QStringLiteral("Bank account (QNB / CIB / other)"),
        QStringLiteral("Insurance printout"), QStringLiteral("Work stub") };
    return items;
}

// The key depends on the id only, so ticks survive a change of name, role or branch.
QString documentChecklistKey(const EmpModel& e)
{
    return QStringLiteral("docs_") + e.id;
}

DocTicks documentChecklistDecode(const std::optional<QString>& stored)
{
    // The braces set the ten flags to false, which is the answer for an employee who has nothing
    // stored.
    DocTicks t {};
    if (!stored)
        return t;
    // Text that fails to parse gives a null document, which is not an array, so damaged text ends
    // in the same empty checklist as no text.
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8());
    if (!doc.isArray())
        return t;
    const QJsonArray a = doc.array();
    // The loop stops at the shorter of ten and the stored length. For example [true,1,"true"]
    // gives true, false, false and seven more false flags, because a number or a string does not
    // count as a tick.
    for (int i = 0; i < 10 && i < a.size(); ++i)
        t[std::size_t(i)] = a.at(i).isBool() && a.at(i).toBool();
    return t;
}

// Writes the flags in array order, in the form that documentChecklistDecode reads back to the same
// ten values.
QString documentChecklistEncode(const DocTicks& ticks)
{
    QStringList parts;
    for (bool b : ticks)
        parts << (b ? QStringLiteral("true") : QStringLiteral("false"));
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

int documentChecklistDone(const DocTicks& ticks)
{
    return int(std::count(ticks.begin(), ticks.end(), true));
}

// An empty search keeps the whole list. The search text is not trimmed, so a trailing space has to
// match as well.
QList<EmpModel> documentChecklistFiltered(const QList<EmpModel>& employees, const QString& search)
{
    const QString q = search.toLower();
    QList<EmpModel> out;
    for (const EmpModel& e : employees)
        if (q.isEmpty() || e.cleanName().toLower().contains(q) || e.role.toLower().contains(q))
            out.push_back(e);
    // The comparison is case-sensitive, so "adam" sorts after "Zoe". The stable sort leaves
    // employees with equal names in the order they came in, so they do not swap places between
    // redraws.
    std::stable_sort(out.begin(), out.end(),
        [](const EmpModel& a, const EmpModel& b) { return a.cleanName() < b.cleanName(); });
    return out;
}

// The layout must exist before _load, because _load ends in a rebuild that fills it.
DocumentsTab::DocumentsTab(QList<EmpModel> employees, QWidget* parent)
    : QWidget(parent)
    , _employees(std::move(employees))
{
    setObjectName(QStringLiteral("documentsTab"));
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(0, 0, 0, 0);
    _col->setSpacing(0);
    _load();
}

// Reads the ticks again for the employees given to the constructor. The map is cleared first, so a
// value changed in the store replaces the one in memory.
void DocumentsTab::_load()
{
    // The store is kept as a plain pointer and is not owned by this tab; _tog writes through it.
    _store = &platform::prefs();
    _ticks.clear();
    for (const EmpModel& e : _employees) {
        const QString key = documentChecklistKey(e);
        _ticks.insert(key, documentChecklistDecode(_store->getString(key)));
    }
    rebuild();
}

// An employee without an entry in the map gets ten false flags, so callers need no check of their
// own.
DocTicks DocumentsTab::_dc(const EmpModel& e) const
{
    return _ticks.value(documentChecklistKey(e), DocTicks {});
}

// Sets one flag for one employee and saves the whole array, since the ten flags are stored under a
// single key.
void DocumentsTab::_tog(const EmpModel& e, int index, bool on)
{
    // The index is used on a fixed array without a further check, so values outside 0 to 9 are
    // dropped here.
    if (index < 0 || index >= 10)
        return;
    const QString key = documentChecklistKey(e);
    DocTicks t = _dc(e);
    t[std::size_t(index)] = on;
    // The map is updated before the redraw, because rebuild reads the count and the ticks from it.
    // Redrawing first would show the old state.
    _ticks.insert(key, t);
    rebuild();
    if (_store)
        _store->setString(key, documentChecklistEncode(t));
}

void DocumentsTab::setSearch(const QString& s)
{
    _search = s;
    rebuild();
}

// An employee opens that person's checklist, and an empty value returns to the list. The search
// text is kept in _search, so the list comes back filtered as it was.
void DocumentsTab::select(const std::optional<EmpModel>& e)
{
    _selected = e;
    rebuild();
}

// The old view is removed and a new one built, so state that must outlive a redraw belongs in
// members and not in widgets.
void DocumentsTab::rebuild()
{
    casesClear(_col);
    _col->addWidget(_selected ? _cl() : _listView(), 1);
}

// Builds the search field and one card per matching employee from _search and _ticks.
QWidget* DocumentsTab::_listView()
{
    const colmera::Scheme& s = colmera::scheme();
    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* search = new QLineEdit(_search, page);
    search->setObjectName(QStringLiteral("docsSearch"));
    search->setPlaceholderText(app::tr(QStringLiteral("Search employee…")));
    search->setMinimumHeight(38);
    auto* searchBox = new QWidget(page);
    auto* sb = new QVBoxLayout(searchBox);
    sb->setContentsMargins(16, 10, 16, 6);
    sb->addWidget(search);
    col->addWidget(searchBox);
    QPointer<DocumentsTab> self(this);
    // textEdited fires for typing only. Filling the field from code does not send it, so the
    // redraw cannot start another search.
    connect(search, &QLineEdit::textEdited, this, [self](const QString& t) {
        if (!self)
            return;
        // Rebuilding replaces the field, so it is given the focus back with its text.
        QMetaObject::invokeMethod(
            self,
            [self, t] {
                if (!self)
                    return;
                self->setSearch(t);
                if (auto* f = self->findChild<QLineEdit*>(QStringLiteral("docsSearch"))) {
                    f->setFocus();
                    // The cursor goes to the end of the text; a new field would otherwise lose the
                    // place where typing continues.
                    f->setCursorPosition(int(t.size()));
                }
            },
            Qt::QueuedConnection);
    });
    auto* host = new QWidget;
    auto* list = new QVBoxLayout(host);
    list->setContentsMargins(16, 6, 16, 16);
    list->setSpacing(8);
    for (const EmpModel& e : documentChecklistFiltered(_employees, _search)) {
        // The count is worked out from the map at each redraw and is not stored, so it cannot
        // drift from the ticks.
        const int done = documentChecklistDone(_dc(e));
        auto* body = new QWidget;
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        const QString name = e.cleanName();
        // An employee whose clean name is empty gets a question mark in place of an initial.
        auto* badge = new QLabel(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(), body);
        badge->setFixedSize(36, 36);
        badge->setAlignment(Qt::AlignCenter);
        hrInitialLook(badge, colmera::withOpacity(colmera::accent, 0.14), colmera::accent, 18);
        row->addWidget(badge);
        auto* mid = new QVBoxLayout;
        mid->setSpacing(3);
        auto* n = peopleText(name, 14, QFont::DemiBold, s.ink, body);
        n->setObjectName(QStringLiteral("docsName"));
        mid->addWidget(n);
        mid->addWidget(peopleText(docsSubtitle(e), 12, QFont::Normal, s.mutedText, body));
        mid->addWidget(docsBar(done, done == 10 ? colmera::success : colmera::info, s.raised, body));
        auto* count
            = peopleText(QStringLiteral("%1 / 10 documents").arg(done), 11, QFont::Normal, s.mutedText, body);
        count->setObjectName(QStringLiteral("docsCount"));
        mid->addWidget(count);
        row->addLayout(mid, 1);
        row->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::ChevronEnd, s.mutedText, 18, body));
        // The handler holds its own copy of the employee, so it does not depend on the temporary
        // filtered list after this method returns.
        list->addWidget(peopleCard(body, host, [self, e] {
            if (self)
                QMetaObject::invokeMethod(
                    self,
                    [self, e] {
                        if (self)
                            self->select(e);
                    },
                    Qt::QueuedConnection);
        }));
    }
    list->addStretch();
    col->addWidget(peopleScroll(host, page), 1);
    return page;
}

// Requires _selected to hold an employee, which rebuild checks before calling. The page is a
// snapshot: score, bar, rows and banner come from one copy of the ticks and change together at the
// next rebuild.
QWidget* DocumentsTab::_cl()
{
    const colmera::Scheme& s = colmera::scheme();
    const EmpModel e = *_selected;
    const DocTicks ticks = _dc(e);
    const int done = documentChecklistDone(ticks);
    QPointer<DocumentsTab> self(this);
    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* header = new QWidget(page);
    header->setObjectName(QStringLiteral("docsHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    hrBandLook(header, colmera::ink);
    auto* hc = new QVBoxLayout(header);
    hc->setContentsMargins(12, 12, 16, 12);
    auto* top = new QHBoxLayout;
    auto* back = new QPushButton(header);
    back->setObjectName(QStringLiteral("docsBack"));
    back->setFlat(true);
    back->setIcon(platform::ui::glyphIcon(
        platform::ui::Glyph::Back, colmera::white, 20, layoutDirection() == Qt::RightToLeft));
    // Going back deletes the page that holds this button, so the change of view is queued until
    // the click has been handled.
    connect(back, &QPushButton::clicked, this, [self] {
        if (self)
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self)
                        self->select(std::nullopt);
                },
                Qt::QueuedConnection);
    });
    top->addWidget(back);
    auto* who = new QVBoxLayout;
    who->addWidget(peopleText(e.cleanName(), 16, QFont::Bold, colmera::white, header));
    who->addWidget(
        peopleText(docsSubtitle(e), 12, QFont::Normal, colmera::withOpacity(colmera::white, 0.7), header));
    top->addLayout(who, 1);
    auto* score = new QVBoxLayout;
    auto* figure = peopleText(QStringLiteral("%1/10").arg(done), 18, QFont::Bold, colmera::white, header);
    figure->setObjectName(QStringLiteral("docsScore"));
    figure->setHAlign(Qt::AlignHCenter);
    score->addWidget(figure);
    auto* word = peopleText(app::tr(QStringLiteral("documents")), 11, QFont::Normal,
        colmera::withOpacity(colmera::white, 0.7), header);
    word->setHAlign(Qt::AlignHCenter);
    score->addWidget(word);
    top->addLayout(score);
    hc->addLayout(top);
    hc->addWidget(docsBar(done, done == 10 ? colmera::success : colmera::white,
        colmera::withOpacity(colmera::white, 0.2), header));
    col->addWidget(header);

    auto* host = new QWidget;
    auto* list = new QVBoxLayout(host);
    list->setContentsMargins(16, 8, 16, 16);
    list->setSpacing(0);
    const QStringList& items = kDocumentChecklistItems();
    for (int i = 0; i < items.size(); ++i) {
        const bool on = ticks[std::size_t(i)];
        auto* row = new QWidget(host);
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, 8, 0, 8);
        auto* box = new QCheckBox(row);
        box->setObjectName(QStringLiteral("docItem%1").arg(i));
        // The state is set before the toggled signal is connected below. In the other order,
        // drawing a ticked box would call _tog and start another redraw and save.
        box->setChecked(on);
        rl->addWidget(box);
        auto* label = peopleText(app::tr(items[i]), 14, QFont::Normal, on ? s.mutedText : s.ink, row);
        QFont lf = label->textFont();
        lf.setStrikeOut(on);
        label->setTextFont(lf);
        rl->addWidget(label, 1);
        rl->addWidget(
            new platform::ui::GlyphWidget(on ? platform::ui::Glyph::CheckCircle : platform::ui::Glyph::Check,
                on ? colmera::success : s.line, 18, row));
        // The handler carries the item's index, which is also its position in the stored array.
        connect(box, &QCheckBox::toggled, this, [self, e, i](bool checked) {
            if (self)
                QMetaObject::invokeMethod(
                    self,
                    [self, e, i, checked] {
                        if (self)
                            self->_tog(e, i, checked);
                    },
                    Qt::QueuedConnection);
        });
        list->addWidget(row);
        // A divider is drawn between rows, so the last row has none: ten items give nine lines.
        if (i + 1 < items.size()) {
            auto* d = new QWidget(host);
            d->setFixedHeight(1);
            d->setAttribute(Qt::WA_StyledBackground);
            hrFillLook(d, s.line);
            list->addWidget(d);
        }
    }
    list->addStretch();
    col->addWidget(peopleScroll(host, page), 1);
    // The banner appears only at ten ticks and goes away with the next redraw after one is
    // removed.
    if (done == 10) {
        auto* banner = new QWidget(page);
        banner->setObjectName(QStringLiteral("docsComplete"));
        banner->setAttribute(Qt::WA_StyledBackground);
        hrBandLook(banner, colmera::success);
        auto* bl = new QHBoxLayout(banner);
        bl->setContentsMargins(16, 12, 16, 12);
        bl->addStretch();
        bl->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::Check, colmera::white, 18, banner));
        bl->addWidget(peopleText(
            app::tr(QStringLiteral("All documents complete!")), 14, QFont::Bold, colmera::white, banner));
        bl->addStretch();
        col->addWidget(banner);
    }
    return page;
}

} // namespace app
