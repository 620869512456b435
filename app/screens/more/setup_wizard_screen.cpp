/*
 * Runs a multi-page setup form and turns its answers into one save at the end. Typed texts and
 * choices live in members of the screen, apart from the POS key, so a page can be thrown away and
 * built again from them. The shared position is _index: _next and _back change it, move the pager,
 * then rebuild the header. The add, remove and choose methods change a member first and call
 * rebuildPage after. A press on the last page starts _finish, a coroutine that stores the
 * branches, updates the session, emits finished and pops the screen.
 */
#include "app/screens/more/setup_wizard_screen.h"
#include "app/core/widgets/submit_guard.h"
#include "app/theme/area_colors.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/more/more_kit.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/format.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {

// The completion snack's own green.

platform::ui::TextBlock* wizardText(
    const QString& s, qreal size, int weight, const QColor& c, QWidget* parent)
{
    auto* t = styledText(s, TextStyle::of(size, weight, c), parent);
    t->setWrap(true);
    return t;
}

void paintWizardField(QWidget* field)
{
    paintField(field,
        { .kinds = QStringLiteral("QLineEdit"), .ground = colmera::scheme().field, .ink = colmera::scheme().ink,
            .border = colmera::scheme().strongLine, .radius = 10, .padding = QStringLiteral("12px"),
            .extra = QStringLiteral("font-size:14px;"), .focus = colmera::accent, .focusWidth = 2 });
}

// Paints one of two fixed looks and keeps no state. Radius and padding are the same in both, so a
// chosen chip differs only in its colours and in its heavier text.
void paintWizardChip(QWidget* chip, bool on)
{
    if (on)
        paintSolidButton(chip, colmera::accent.name(), 16, QStringLiteral("padding:7px 16px;font-weight:700;"));
    else
        paintChip(chip, colmera::scheme().surface, colmera::scheme().ink, colmera::scheme().line, 16,
            QStringLiteral("padding:7px 16px;font-weight:600;"));
}

// A page's scrolling frame with a title and a subtitle.
QVBoxLayout* wizardPage(QWidget* page, const QString& title, const QString& subtitle)
{
    // The page gets an outer layout that holds just the scroll area. The column handed back
    // belongs to the inner widget, so a widget the caller creates on the page moves to the inner
    // one when it is added to the column.
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea(page);
    area->setWidgetResizable(true);
    platform::ui::makeClearScrollArea(area);
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(24, 20, 24, 20);
    col->setSpacing(12);
    // An empty title or subtitle adds no row. Both are translated here, so callers pass the
    // untranslated text; the welcome and finish pages pass neither and build centred headings of
    // their own.
    if (!title.isEmpty())
        col->addWidget(wizardText(app::tr(title), 22, QFont::ExtraBold, colmera::scheme().ink, inner));
    if (!subtitle.isEmpty())
        col->addWidget(wizardText(app::tr(subtitle), 13, QFont::Normal, colmera::scheme().mutedText, inner));
    // The scroll area takes ownership of the inner widget, which was created without a parent. Its
    // layout must already be set at this point, or the area could not size it from its content.
    area->setWidget(inner);
    outer->addWidget(area);
    return col;
}

// The brand square of the welcome page: "QORV" with its second letter dimmed.
class WizardBrandMark : public QWidget {
public:
    explicit WizardBrandMark(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(100, 100);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colmera::accent);
        p.drawRoundedRect(QRectF(rect()), 24, 24);
        QFont f = font();
        f.setPixelSize(26);
        f.setWeight(QFont::Black);
        p.setFont(f);
        const QFontMetrics fm(f);
        // The word is drawn whole (it stays one word, kerned as one), once in white outside
        // the second letter's span and once dimmed inside it.
        const QString word = QStringLiteral("QORV");
        // drawText takes a baseline, not a top edge. With an ascent of 24 and a descent of 6 the
        // baseline is (100 + 24 - 6) / 2 = 59, so the text reaches from 35 to 65 and is centred on
        // 50.
        const QPointF at((width() - fm.horizontalAdvance(word)) / 2.0, (height() + fm.ascent() - fm.descent()) / 2.0);
        // The second letter's span comes from the widths of the first one and first two letters,
        // measured from the start of the word. With advances of 20 and 41 and a start at 12, it
        // runs from 32 to 53.
        const qreal from = at.x() + fm.horizontalAdvance(word.left(1));
        const qreal to = at.x() + fm.horizontalAdvance(word.left(2));
        const QRectF second(from, 0, to - from, height());
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath inside;
        inside.addRect(second);
        // The two clips must not overlap: 70% white laid over a letter already drawn in full white
        // would still look fully white. The restore drops the first clip and pen before the second
        // pass sets its own.
        p.save();
        p.setClipPath(outside.subtracted(inside));
        p.setPen(colmera::white);
        p.drawText(at, word);
        p.restore();
        p.setClipRect(second);
        p.setPen(colmera::withOpacity(colmera::white, 0.7));
        p.drawText(at, word);
    }
};

} // namespace

Json wizardBranchRows(const QList<WizardBranch>& entries)
{
    // Starting from an explicit array makes a list without usable entries give [] and not null.
    // The caller tests for that and sends no request.
    Json rows = Json::array();
    for (const WizardBranch& b : entries) {
        // The name is neither trimmed nor checked further, so a single space counts as a name. For
        // the entries ("", "Cairo") and ("Plaza", "") the result is one row, Plaza with an empty
        // location.
        if (b.name.isEmpty())
            continue;
        rows.push_back(Json { { "name", b.name.toStdString() }, { "location", b.location.toStdString() },
            { "is_active", true } });
    }
    return rows;
}

// The index counts from 0 and the text from 1, so index 0 reads "Step 1 of 5" and index 4 "Step 5
// of 5". Only the words go through translation; the order of the parts is fixed.
QString wizardStepText(int index)
{
    return app::tr(QStringLiteral("Step")) + QLatin1Char(' ') + QString::number(index + 1) + QLatin1Char(' ')
        + app::tr(QStringLiteral("of")) + QLatin1Char(' ') + QString::number(SetupWizardScreen::kPages);
}

// Counts the pages already passed, not the one on view: index 0 gives 0%, index 2 gives 2 * 100 /
// 5 = 40% and the last page 80%. Multiplying before dividing matters, as index / kPages is 0 in
// whole numbers.
QString wizardPercentText(int index)
{
    return QString::number(index * 100 / SetupWizardScreen::kPages) + QStringLiteral("% ")
        + app::tr(QStringLiteral("complete"));
}

QStringList SetupWizardScreen::currencies()
{
    return { QStringLiteral("EGP"), QStringLiteral("USD"), QStringLiteral("SAR"), QStringLiteral("AED"),
        QStringLiteral("GBP"), QStringLiteral("EUR") };
}

QStringList SetupWizardScreen::posSystems()
{
    return { QStringLiteral("None"), QStringLiteral("Foodics"), QStringLiteral("Square"),
        QStringLiteral("Toast"), QStringLiteral("Lightspeed"), QStringLiteral("Custom") };
}

SetupWizardScreen::SetupWizardScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SetupWizardScreen"));
    _col = app::screenColumn(this);
    // The header is built before the pager is added, because its first build appends to the column
    // and so must come first to sit on top.
    rebuildHeader();
    _pager = new QStackedWidget(this);
    _pager->setObjectName(QStringLiteral("wizardPager"));
    // The order of these calls fixes the page numbers. _index, the cases in rebuildPage and the
    // numbers passed by the add, remove and choose methods all count on it, so a new page means
    // changing them together with kPages.
    _pager->addWidget(_stepWelcome());
    _pager->addWidget(_stepRestaurant());
    _pager->addWidget(_stepBranches());
    _pager->addWidget(_stepPOS());
    _pager->addWidget(_stepFinish());
    _col->addWidget(_pager, 1);

    auto* footer = new QWidget(this);
    auto* fh = new QHBoxLayout(footer);
    fh->setContentsMargins(20, 10, 20, 16);
    _nextButton = new QPushButton(app::tr(QStringLiteral("Continue")), footer);
    _nextButton->setObjectName(QStringLiteral("wizardNext"));
    _nextButton->setFixedHeight(52);
    _nextButton->setCursor(Qt::PointingHandCursor);
    paintSolidButton(_nextButton, colmera::accent.name(), 14,
        QStringLiteral("font-size:15px;font-weight:700;"),
        colmera::withOpacity(colmera::accent, 0.55).name(QColor::HexArgb));
    QPointer<SetupWizardScreen> self(this);
    connect(_nextButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->_next();
    });
    fh->addWidget(_nextButton);
    _col->addWidget(footer);
}

// Builds a whole new header from _index and swaps it in, so callers must change _index first. The
// step text, percentage, bar and choice between back and close button then agree with each other.
void SetupWizardScreen::rebuildHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("wizardHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    paintBox(header, colmera::ink, {}, 0);
    auto* col = new QVBoxLayout(header);
    col->setContentsMargins(20, 16, 20, 14);
    col->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    if (_index >= 1) {
        auto* back = new QToolButton(header);
        back->setObjectName(QStringLiteral("wizardBack"));
        back->setAutoRaise(true);
        back->setIcon(platform::ui::glyphIcon(
            platform::ui::Glyph::Back, colmera::white, 20, layoutDirection() == Qt::RightToLeft));
        QPointer<SetupWizardScreen> self(this);
        connect(back, &QToolButton::clicked, this, [self] {
            if (self)
                self->_back();
        });
        row->addWidget(back);
        _backButton = back;
    } else {
        // Cleared so that backButton() does not keep pointing into the header about to be
        // discarded.
        _backButton = nullptr;
        // The desktop has no system back action: the first page offers a way out.
        auto* close = new QToolButton(header);
        close->setObjectName(QStringLiteral("wizardClose"));
        close->setAutoRaise(true);
        close->setToolTip(app::tr(QStringLiteral("Close")));
        close->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Close, colmera::white, 20));
        connect(close, &QToolButton::clicked, this, [this] { platform::ui::Navigator::popFrom(this); });
        row->addWidget(close);
    }
    auto* step = styledText(wizardStepText(_index),
        TextStyle::of(13, QFont::DemiBold, colmera::withOpacity(colmera::white, 0.7)), header);
    step->setObjectName(QStringLiteral("wizardStep"));
    row->addWidget(step);
    row->addStretch();
    auto* pct = styledText(wizardPercentText(_index),
        TextStyle::of(12, QFont::Medium, colmera::withOpacity(colmera::white, 0.54)), header);
    pct->setObjectName(QStringLiteral("wizardPercent"));
    row->addWidget(pct);
    // The far end keeps clear of the demo ribbon.
    row->addSpacing(demoCornerClearance());
    col->addLayout(row);
    auto* bar = new QProgressBar(header);
    bar->setObjectName(QStringLiteral("wizardProgress"));
    // The bar uses the same count as the percentage text: on the last page it stands at 4 of 5,
    // which matches 80%.
    bar->setRange(0, kPages);
    bar->setValue(_index);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    moreTrackLook(bar, colmera::withOpacity(colmera::white, 0.12), colmera::accent, 2);
    col->addWidget(bar);
    // Later builds take over the old header's place in the column, which keeps it above the pager.
    // Only the first one, from the constructor, finds no header and appends.
    if (_header) {
        _col->replaceWidget(_header, header);
        // Out of the tree at once (the back arrow being clicked may be inside it),
        // deleted once the click has been handled.
        _header->hide();
        _header->setParent(nullptr);
        _header->deleteLater();
    } else {
        _col->addWidget(header);
    }
    _header = header;
}

// Replaces one page by a new one built from the current members. Just the three pages that show
// choices or typed text can be rebuilt; for the welcome and finish pages, or a number out of
// range, nothing changes.
void SetupWizardScreen::rebuildPage(int i)
{
    QWidget* old = _pager->widget(i);
    QWidget* fresh = nullptr;
    switch (i) {
    case 1:
        fresh = _stepRestaurant();
        break;
    case 2:
        fresh = _stepBranches();
        break;
    case 3:
        fresh = _stepPOS();
        break;
    default:
        return;
    }
    // The new page goes in first and pushes the old one to i + 1, so the pages behind it return to
    // their numbers once the old one is removed.
    _pager->insertWidget(i, fresh);
    _pager->removeWidget(old);
    old->hide();
    old->setParent(nullptr);
    // The deletion waits for the event loop because the call often comes from a button on the old
    // page, whose click is still being handled.
    old->deleteLater();
    // Inserting and removing can shift the pager's current page. Rebuilding page 2 while it is
    // shown moves the old page to 3 for a moment, so the index is set again from _index.
    _pager->setCurrentIndex(_index);
}

// Adds a caption and then an input below it, and returns only the input. The caller gives it an
// object name, fills it and connects it, in whatever order its page needs.
QLineEdit* SetupWizardScreen::_field(
    const QString& label, const QString& hint, QVBoxLayout* into, QWidget* parent)
{
    into->addWidget(wizardText(label, 12, QFont::DemiBold, colmera::scheme().secondaryText, parent));
    auto* f = new QLineEdit(parent);
    f->setPlaceholderText(hint);
    paintWizardField(f);
    into->addWidget(f);
    return f;
}

QWidget* SetupWizardScreen::_stepWelcome()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("stepWelcome"));
    QVBoxLayout* col = wizardPage(page, {}, {});
    col->addSpacing(20);
    col->addWidget(new WizardBrandMark(page), 0, Qt::AlignHCenter);
    auto* title = wizardText(
        app::tr(QStringLiteral("Welcome to QORV ERP")), 24, QFont::ExtraBold, colmera::scheme().ink, page);
    title->setHAlign(Qt::AlignHCenter);
    col->addWidget(title);
    auto* body = wizardText(
        app::tr(QStringLiteral(
            "The complete restaurant management system. Let us set up your account in 2 minutes.")),
        14, QFont::Normal, colmera::scheme().mutedText, page);
    body->setHAlign(Qt::AlignHCenter);
    col->addWidget(body);
    for (const char* line :
        { "All modules included", "Real-time sync", "AI-powered insights", "Multi-branch support" }) {
        // The row has no parent when its widgets are added. They get their final parent when the
        // row joins the page's column.
        auto* row = new QHBoxLayout;
        row->addWidget(
            new platform::ui::GlyphWidget(platform::ui::Glyph::CheckCircle, colmera::success, 20, page));
        row->addWidget(
            wizardText(app::tr(QString::fromUtf8(line)), 14, QFont::Medium, colmera::scheme().ink, page), 1);
        col->addLayout(row);
    }
    col->addStretch();
    return page;
}

QWidget* SetupWizardScreen::_stepRestaurant()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("stepRestaurant"));
    QVBoxLayout* col
        = wizardPage(page, QStringLiteral("Your Restaurant"), QStringLiteral("Tell us about your business"));
    QPointer<SetupWizardScreen> self(this);
    // Ties an input to a text member in both directions. The stored text goes in before the signal
    // is connected, so restoring it does not count as typing; after that each change is written
    // back at once, and a rebuilt page shows what was typed.
    auto keep = [this, self](QLineEdit* f, QString SetupWizardScreen::*slot) {
        f->setText(this->*slot);
        connect(f, &QLineEdit::textChanged, this, [self, slot](const QString& t) {
            if (self)
                (*self).*slot = t;
        });
    };
    // The pointer is replaced on every build of this page, so restaurantField() and ownerField()
    // refer to the inputs now shown, not to those of a discarded page.
    _restaurant
        = _field(QStringLiteral("Restaurant Name *"), QStringLiteral("e.g. iHalvern Restaurant"), col, page);
    _restaurant->setObjectName(QStringLiteral("restaurantName"));
    keep(_restaurant, &SetupWizardScreen::_restaurantText);
    _owner = _field(QStringLiteral("Owner Name *"), QStringLiteral("Your full name"), col, page);
    _owner->setObjectName(QStringLiteral("ownerName"));
    keep(_owner, &SetupWizardScreen::_ownerText);
    keep(_field(QStringLiteral("Phone Number"), QStringLiteral("+20 xxx xxx xxxx"), col, page),
        &SetupWizardScreen::_phoneText);
    keep(_field(QStringLiteral("Email"), QStringLiteral("owner@example.com"), col, page),
        &SetupWizardScreen::_emailText);
    col->addSpacing(6);
    col->addWidget(
        wizardText(app::tr(QStringLiteral("Currency")), 14, QFont::Bold, colmera::scheme().ink, page));
    auto* chips = new QWidget(page);
    auto* flow = new platform::ui::FlowLayout(chips, 8);
    for (const QString& c : currencies()) {
        auto* chip = new QPushButton(c, chips);
        chip->setObjectName(QStringLiteral("currency_") + c);
        chip->setCursor(Qt::PointingHandCursor);
        // A chip's look is settled while the page is built, which is why chooseCurrency rebuilds
        // the page and does not repaint single chips.
        paintWizardChip(chip, c == _currency);
        // The code is captured by value, since the list being looped over is a temporary that is
        // gone by the time of a click.
        connect(chip, &QPushButton::clicked, this, [self, c] {
            if (self)
                self->chooseCurrency(c);
        });
        flow->addWidget(chip);
    }
    col->addWidget(chips);
    col->addStretch();
    return page;
}

QWidget* SetupWizardScreen::_stepBranches()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("stepBranches"));
    QVBoxLayout* col
        = wizardPage(page, QStringLiteral("Your Branches"), QStringLiteral("Add your restaurant locations"));
    QPointer<SetupWizardScreen> self(this);
    // Each card's handlers remember its position in _branches. Adding or removing an entry must
    // therefore rebuild the page, or the later cards would edit the wrong entry.
    for (int i = 0; i < _branches.size(); ++i) {
        auto* card = new QWidget(page);
        card->setObjectName(QStringLiteral("branchCard"));
        moreOutlinedCard(card, 14);
        auto* cc = new QVBoxLayout(card);
        cc->setContentsMargins(14, 12, 14, 14);
        cc->setSpacing(8);
        auto* head = new QHBoxLayout;
        auto* number = new QLabel(QString::number(i + 1), card);
        number->setAlignment(Qt::AlignCenter);
        number->setFixedSize(26, 26);
        paintPill(number, colmera::accent.name(), cssColor(colmera::withOpacity(colmera::accent, 0.14)), 13,
            QStringLiteral("0"), QStringLiteral("font-weight:700;"));
        head->addWidget(number);
        auto* heading = wizardText(
            QStringLiteral("Branch ") + QString::number(i + 1), 14, QFont::Bold, colmera::scheme().ink, card);
        heading->setObjectName(QStringLiteral("branchHeading"));
        head->addWidget(heading, 1);
        // The first card gets no remove button, and removeBranch refuses index 0 as well, so the
        // list keeps at least one entry.
        if (i > 0) {
            auto* remove = new QToolButton(card);
            remove->setObjectName(QStringLiteral("removeBranch"));
            remove->setAutoRaise(true);
            remove->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Close, colmera::danger, 18));
            connect(remove, &QToolButton::clicked, this, [self, i] {
                if (self)
                    self->removeBranch(i);
            });
            head->addWidget(remove);
        }
        cc->addLayout(head);
        QLineEdit* name
            = _field(QStringLiteral("Branch Name"), QStringLiteral("e.g. Plaza Branch"), cc, card);
        name->setObjectName(QStringLiteral("branchName"));
        // Filled before textChanged is connected, so building the card writes nothing back to the
        // list.
        name->setText(_branches[i].name);
        QLineEdit* location
            = _field(QStringLiteral("Location"), QStringLiteral("e.g. Maadi, Cairo"), cc, card);
        location->setObjectName(QStringLiteral("branchLocation"));
        location->setText(_branches[i].location);
        connect(name, &QLineEdit::textChanged, this, [self, i](const QString& t) {
            // A replaced page lives on until its deferred deletion, and its position may by then
            // lie past the end of a shortened list. The bounds test drops such a late edit.
            if (self && i < self->_branches.size())
                self->_branches[i].name = t;
        });
        connect(location, &QLineEdit::textChanged, this, [self, i](const QString& t) {
            if (self && i < self->_branches.size())
                self->_branches[i].location = t;
        });
        col->addWidget(card);
    }
    auto* add = new QPushButton(app::tr(QStringLiteral("Add Another Branch")), page);
    add->setObjectName(QStringLiteral("addBranch"));
    add->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Plus, colmera::accent, 18));
    add->setCursor(Qt::PointingHandCursor);
    paintOutline(add, colmera::accent, 12, QStringLiteral("border-style:dashed;padding:12px;font-weight:700;"), 1.5);
    connect(add, &QPushButton::clicked, this, [self] {
        if (self)
            self->addBranch();
    });
    col->addWidget(add);
    col->addStretch();
    return page;
}

QWidget* SetupWizardScreen::_stepPOS()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("stepPOS"));
    QVBoxLayout* col = wizardPage(page, QStringLiteral("POS Integration"),
        QStringLiteral("Connect your point of sale system (optional)"));
    QPointer<SetupWizardScreen> self(this);
    for (const QString& s : posSystems()) {
        // Compares by text, so exactly one row is marked as long as _pos holds one of the listed
        // names. With another value passed to choosePos, no row would be marked.
        const bool on = s == _pos;
        auto* row = new QPushButton(page);
        row->setObjectName(QStringLiteral("pos_") + s);
        row->setCursor(Qt::PointingHandCursor);
        row->setText(s);
        row->setIcon(
            platform::ui::glyphIcon(on ? platform::ui::Glyph::CheckCircle : platform::ui::Glyph::Shop,
                on ? colmera::accent : colmera::scheme().mutedText, 20));
        paintChip(row, on ? colmera::withOpacity(colmera::accent, 0.10) : colmera::scheme().surface,
            colmera::scheme().ink, on ? colmera::accent : colmera::scheme().line, 12,
            QStringLiteral("text-align:left;padding:12px 14px;font-weight:600;")
                + (on ? QStringLiteral("border-width:2px;") : QString()));
        connect(row, &QPushButton::clicked, this, [self, s] {
            if (self)
                self->choosePos(s);
        });
        col->addWidget(row);
    }
    // The previous key field went away with the old page. Without this reset apiKeyField() would
    // keep pointing to it when "None" is chosen and no new field is made.
    _apiKey = nullptr;
    if (_pos != QLatin1String("None")) {
        auto* card = new QWidget(page);
        card->setObjectName(QStringLiteral("posKeyCard"));
        moreOutlinedCard(card, 14);
        auto* cc = new QVBoxLayout(card);
        cc->setContentsMargins(14, 12, 14, 14);
        cc->setSpacing(8);
        cc->addWidget(
            wizardText(_pos + QStringLiteral(" API Key"), 14, QFont::Bold, colmera::scheme().ink, card));
        cc->addWidget(wizardText(
            QStringLiteral("Get this from your ") + _pos + QStringLiteral(" dashboard → Settings → API"), 12,
            QFont::Normal, colmera::scheme().mutedText, card));
        _apiKey = _field(QStringLiteral("API Key"),
            QStringLiteral("Paste your ") + _pos + QStringLiteral(" API key here"), cc, card);
        _apiKey->setObjectName(QStringLiteral("posApiKey"));
        // A secret: masked, kept only in this field and never written anywhere.
        _apiKey->setEchoMode(QLineEdit::Password);
        _apiKey->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        col->addWidget(card);
    }
    col->addStretch();
    return page;
}

// Shows fixed text only and reads no answers, so it can be built in the constructor and needs no
// case in rebuildPage.
QWidget* SetupWizardScreen::_stepFinish()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("stepFinish"));
    QVBoxLayout* col = wizardPage(page, {}, {});
    col->addSpacing(24);
    auto* mark = new QLabel(page);
    mark->setFixedSize(96, 96);
    mark->setAlignment(Qt::AlignCenter);
    mark->setPixmap(platform::ui::glyphPixmap(platform::ui::Glyph::Check, colmera::success, 48));
    paintKindFill(mark, QStringLiteral("QLabel"), colmera::withOpacity(colmera::success, 0.14), 48);
    col->addWidget(mark, 0, Qt::AlignHCenter);
    auto* title
        = wizardText(app::tr(QStringLiteral("All Set!")), 26, QFont::ExtraBold, colmera::scheme().ink, page);
    title->setHAlign(Qt::AlignHCenter);
    col->addWidget(title);
    auto* body = wizardText(
        app::tr(QStringLiteral("Your QORV ERP is ready. Start managing your restaurant like a pro.")), 14,
        QFont::Normal, colmera::scheme().mutedText, page);
    body->setHAlign(Qt::AlignHCenter);
    col->addWidget(body);
    auto* card = new QWidget(page);
    card->setObjectName(QStringLiteral("nextCard"));
    moreOutlinedCard(card, 14);
    auto* cc = new QVBoxLayout(card);
    cc->setContentsMargins(16, 14, 16, 14);
    cc->setSpacing(10);
    cc->addWidget(wizardText(
        app::tr(QStringLiteral("What to do next:")), 14, QFont::Bold, colmera::scheme().ink, card));
    for (const char* line : { "Add your employees in HR", "Enter inventory items", "Log your first sale",
             "Set up daily alerts" }) {
        auto* row = new QHBoxLayout;
        row->addWidget(
            new platform::ui::GlyphWidget(platform::ui::Glyph::ChevronEnd, colmera::accent, 16, card));
        row->addWidget(
            wizardText(QString::fromUtf8(line), 13, QFont::Medium, colmera::scheme().ink, card), 1);
        cc->addLayout(row);
    }
    col->addWidget(card);
    col->addStretch();
    return page;
}

void SetupWizardScreen::keyPressEvent(QKeyEvent* e)
{
    // Escape is the desktop's back action: it leaves the wizard, saving nothing.
    if (e->key() == Qt::Key_Escape && !_saving) {
        platform::ui::Navigator::popFrom(this);
        return;
    }
    QWidget::keyPressEvent(e);
}

// Moves on one page or, on the last one, starts the save. From index 3 it goes to 4 and the button
// becomes "Get Started"; the next press finds _index at kPages - 1 and calls _finish. The returned
// task is not awaited, as the coroutine runs on by itself and reports through finished.
void SetupWizardScreen::_next()
{
    if (_index < kPages - 1) {
        ++_index;
        _pager->setCurrentIndex(_index);
        rebuildHeader();
        _nextButton->setText(
            app::tr(_index == kPages - 1 ? QStringLiteral("Get Started") : QStringLiteral("Continue")));
        return;
    }
    _finish();
}

void SetupWizardScreen::_back()
{
    if (_index <= 0)
        return;
    --_index;
    _pager->setCurrentIndex(_index);
    rebuildHeader();
    // After a step back the index is at most 3, so the label can be set without testing for the
    // last page.
    _nextButton->setText(app::tr(QStringLiteral("Continue")));
}

void SetupWizardScreen::addBranch()
{
    // The new entry is empty, and wizardBranchRows skips it if no name is typed. An unused card
    // thus does not stop the save.
    _branches << WizardBranch {};
    rebuildPage(2);
}

void SetupWizardScreen::removeBranch(int i)
{
    // Index 0 is refused along with anything out of range, and the list and page stay as they are.
    if (i <= 0 || i >= _branches.size())
        return;
    _branches.removeAt(i);
    rebuildPage(2);
}

// Sets an entry from code. Unlike removeBranch it accepts index 0, and the rebuild is what makes
// the inputs show the new values.
void SetupWizardScreen::setBranch(int i, const QString& name, const QString& location)
{
    if (i < 0 || i >= _branches.size())
        return;
    _branches[i] = WizardBranch { name, location };
    rebuildPage(2);
}

// The rebuild moves the mark to the chosen row and creates or drops the key card. The key field is
// new each time, so a key typed before the choice does not carry over to another system.
void SetupWizardScreen::choosePos(const QString& system)
{
    _pos = system;
    rebuildPage(3);
}

void SetupWizardScreen::chooseCurrency(const QString& c)
{
    _currency = c;
    rebuildPage(1);
}

// Saves in a fixed order: branches, then the session's names, then the branch list read back. The
// screen can be destroyed during any wait, so self is tested after each one before a member is
// touched.
QCoro::Task<> SetupWizardScreen::_finish()
{
    // A second call during a save, or an empty restaurant name, ends here without a request and
    // without emitting finished.
    if (_saving || _restaurantText.isEmpty())
        co_return;
    QPointer<SetupWizardScreen> self(this);
    // Set before the first wait, because control returns to the event loop there and another press
    // could come in.
    _saving = true;
    // Lives in the coroutine's frame, so it spans both waits and is released however the function
    // ends.
    const SubmitGuard busy(_nextButton);
    // Copied now because completeOnboarding runs after a wait, when the screen and its members may
    // already be gone.
    const QString owner = _ownerText;
    const QString restaurant = _restaurantText;
    bool ok = false;
    try {
        if (!_branchesStored) {
            const Json rows = wizardBranchRows(_branches);
            // One request for every branch: it stores all of them or none, so a retry
            // after a failure adds no second copy.
            if (!rows.empty())
                co_await platform::backend::BackendClient::instance()
                    .from(QStringLiteral("branches"))
                    .insert(rows)
                    .execute();
            // Also set when there were no rows to send. If loadBranches then fails, the next
            // attempt skips the insert; if the insert itself throws, this line is not reached and
            // all rows are sent again.
            if (self)
                self->_branchesStored = true;
        }
        RefData::invalidate();
        AppState::instance().completeOnboarding(owner, restaurant);
        co_await AppState::instance().loadBranches();
        ok = true;
        if (self) {
            // Looked up while the screen is still inside the navigator. After the pop it is the
            // widget left to show the message on.
            QWidget* nav = platform::ui::Navigator::of(self);
            // Cleared before the signal, so a handler that asks saving() already gets false.
            self->_saving = false;
            emit self->finished(true);
            // When the screen was popped the message goes to the navigator. When nothing was
            // popped, the screen is still there and shows it itself.
            if (nav && platform::ui::Navigator::popFrom(self))
                platform::ui::showSnackBar(nav, app::tr(QStringLiteral("Setup complete!")), colmera::setupDoneGreen.current());
            else if (self)
                platform::ui::showSnackBar(
                    self, app::tr(QStringLiteral("Setup complete!")), colmera::setupDoneGreen.current());
        }
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (self)
            platform::ui::showSnackBar(self, failureLine(QStringLiteral("Error: "), why), colmera::danger);
    }
    // After a failure the screen stays open with its answers, and clearing _saving lets the same
    // button try again. The success path has already emitted its own signal, so ok keeps this one
    // from following it.
    if (self && !ok) {
        self->_saving = false;
        emit self->finished(false);
    }
}

QUILLORA_REGISTER_SCREEN(SetupWizardScreen)

} // namespace app
