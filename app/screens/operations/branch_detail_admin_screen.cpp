/*
 * Shows one branch: contact rows that start a call or open a map, the team with who is present,
 * and a sheet for editing the branch. _load() reads the branch row and then its team, and
 * rebuild() draws the page again from _record, _members and _loading. The edit sheet works on a
 * copy of _record; its values go through _save() to EditApproval, which gets told whether to apply
 * them at once or ask for approval. _generation drops the answers of outdated loads and _saving
 * holds back a second save. The coroutines keep the screen, the sheet and the button in QPointers,
 * because each can be gone when a request answers.
 */
#include "app/screens/operations/branch_detail_admin_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/tasks/task_kit.h"
#include "app/services/edit_approval.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/errors.h"
#include "app/config/map_links.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/launcher/launcher.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/format.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {

// The kinds travel as plain int through the icon widget, the icon image and _tapRow(). A new kind
// needs its own case in branchDetailPaintIcon(), or nothing is drawn for it.
enum BranchDetailIconKind { kBdPlace, kBdPhone, kBdBadge, kBdNoPhone, kBdEdit };

// The handset: two ear pieces joined by a curved grip, on the 24-unit glyph grid.
void branchDetailPaintHandset(QPainter& p, const QColor& c)
{
    // The coordinates are grid units, so the caller must have entered the glyph grid first. The
    // outline starts at the upper left, follows the inner curve of the grip down to the lower
    // right, and comes back along the outer curve.
    QPainterPath path;
    path.moveTo(6.6, 3.5);
    path.lineTo(9.4, 3.5);
    path.lineTo(10.6, 8.2);
    path.lineTo(8.6, 10.0);
    path.cubicTo(9.7, 12.3, 11.7, 14.3, 14.0, 15.4);
    path.lineTo(15.8, 13.4);
    path.lineTo(20.5, 14.6);
    path.lineTo(20.5, 17.4);
    path.cubicTo(20.5, 19.2, 19.2, 20.5, 17.4, 20.5);
    path.cubicTo(10.0, 20.5, 3.5, 14.0, 3.5, 6.6);
    path.cubicTo(3.5, 4.8, 4.8, 3.5, 6.6, 3.5);
    path.closeSubpath();
    // The shape is filled without an outline, which would make it thicker. The painter is left
    // with no pen, so a caller that draws lines afterwards has to set one.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
}

// Draws one icon scaled into the box. Saving and restoring the painter keeps the grid's transform
// and the pens and brushes set here away from the caller's later drawing.
void branchDetailPaintIcon(QPainter& p, const QRectF& box, int kind, const QColor& c)
{
    // The shared pin glyph takes the box itself, so it is drawn before the grid is entered; inside
    // the grid it would be scaled twice.
    if (kind == kBdPlace) {
        platform::ui::paintGlyph(p, box, platform::ui::Glyph::Pin, c);
        return;
    }
    p.save();
    platform::ui::enterGlyphGrid(p, box, false);
    switch (kind) {
    case kBdPhone:
        branchDetailPaintHandset(p, c);
        break;
    case kBdNoPhone:
        branchDetailPaintHandset(p, c);
        // The slash is drawn after the handset, which has just switched the pen off. It runs
        // corner to corner, from 3.5 to 20.5 on both axes.
        p.setPen(QPen(c, 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
        break;
    case kBdBadge: {
        // The outlined parts come first, the card and its two clips, then the filled ones: head,
        // shoulders and two text bars. The card spans 3.5 to 20.5 across and the bars 13.5 to
        // 18.5, which leaves 2 units before the right edge.
        p.setPen(QPen(c, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(3.5, 5.5, 17, 14), 2.5, 2.5);
        p.drawLine(QPointF(9.5, 5.5), QPointF(9.5, 3.5));
        p.drawLine(QPointF(14.5, 5.5), QPointF(14.5, 3.5));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(9.0, 11.0), 2.2, 2.2);
        p.drawRoundedRect(QRectF(5.8, 14.0, 6.4, 3.0), 1.5, 1.5);
        p.drawRect(QRectF(13.5, 10.0, 5, 1.6));
        p.drawRect(QRectF(13.5, 13.5, 5, 1.6));
        break;
    }
    case kBdEdit: {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // A slanted body with its point at the lower left, followed by a small rounded block at
        // the upper right for the end of the pencil.
        QPainterPath pen;
        pen.moveTo(3.5, 20.5);
        pen.lineTo(4.5, 16.0);
        pen.lineTo(15.5, 5.0);
        pen.lineTo(19.0, 8.5);
        pen.lineTo(8.0, 19.5);
        pen.closeSubpath();
        p.drawPath(pen);
        p.drawRoundedRect(QRectF(16.2, 2.6, 5.0, 5.0).translated(0, 0), 1.2, 1.2);
        break;
    }
    default:
        break;
    }
    p.restore();
}

// Paints an icon straight onto the screen at a fixed square size, so it stays sharp at any display
// scale. It is used for the contact rows; buttons take a QIcon and use branchDetailIconImage()
// instead.
class BranchDetailIcon : public QWidget {
public:
    BranchDetailIcon(int kind, const QColor& color, int size, QWidget* parent)
        : QWidget(parent)
        , _kind(kind)
        , _color(color)
    {
        setFixedSize(size, size);
        // Clicks on the icon pass through to the row beneath, which would otherwise lose that part
        // of its tap area.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        branchDetailPaintIcon(p, QRectF(rect()), _kind, _color);
    }

private:
    int _kind;
    QColor _color;
};

// Paints at double resolution: for size 20 the pixmap has 40 by 40 pixels and counts as 20 by 20
// once its ratio is 2.
QIcon branchDetailIconImage(int kind, const QColor& c, int size)
{
    QPixmap pm(size * 2, size * 2);
    pm.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the icon.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        branchDetailPaintIcon(p, QRectF(0, 0, size * 2, size * 2), kind, c);
    }
    // The ratio is set after painting. Set earlier, it would make the painter work in logical
    // units, and the 40 by 40 box would be drawn twice too large and cut off.
    pm.setDevicePixelRatio(2.0);
    return QIcon(pm);
}

// A plain row that runs `onTap` on a click (the phone buttons of team rows inside a
// tappable row take their own clicks).
class BranchDetailTapRow : public QWidget {
public:
    BranchDetailTapRow(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , _onTap(std::move(onTap))
    {
        // An empty onTap is allowed: the row then keeps the normal cursor and ignores clicks.
        if (_onTap)
            setCursor(Qt::PointingHandCursor);
    }
    void trigger()
    {
        if (_onTap)
            _onTap();
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QWidget::mouseReleaseEvent(e);
        // Qt sends the release to the widget that was pressed, even when the pointer has left it.
        // Testing the position lets the user cancel a tap by dragging off the row.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            trigger();
    }

private:
    std::function<void()> _onTap;
};

// The green of "In" and the presence dot, lighter on the dark page.
QColor branchDetailPresentGreen()
{
    return colmera::branchGoodInk.current();
}

QString branchDetailSheetText(const QString& english)
{
    return app::tr(english);
}

} // namespace

// Built on the first call and kept for the run. The labels are translated where they are shown,
// not here, so the stored list does not depend on the language.
const std::vector<std::pair<QString, QString>>& BranchDetailAdminScreen::editableFields()
{
    // The branch columns an edit may change, labelled by the approval's own field words.
    static const std::vector<std::pair<QString, QString>> fields = [] {
        std::vector<std::pair<QString, QString>> out;
        const QString table = QStringLiteral("branches");
        for (const QString& column : EditApproval::editableColumns(table))
            out.emplace_back(column, EditApproval::fieldWord(table, column));
        return out;
    }();
    return fields;
}

// Returns an empty URL when the number cannot be called, which _call() reads as a failure. White
// space is removed first, so "12 34" is dialled as "1234"; a blank number leaves an empty path and
// is turned away.
QUrl BranchDetailAdminScreen::callUrl(const QString& number)
{
    QString cleaned;
    for (const QChar c : number)
        if (!c.isSpace())
            cleaned += c;
    const QUrl url = platform::launcher::telUrl(cleaned);
    if (url.path().isEmpty() || !platform::launcher::isAllowed(url))
        return {};
    return url;
}

// The result has exactly the editable columns, whatever other keys were typed in. Values are
// trimmed, so " Main " is stored as "Main" and a name of blanks becomes empty, which refusal()
// then catches.
Json BranchDetailAdminScreen::updatedRecord(const Json& typed)
{
    Json out = Json::object();
    for (const auto& [column, label] : editableFields())
        out[column.toStdString()] = rowText(typed, column.toStdString()).trimmed().toStdString();
    return out;
}

// Returns the English reason, which the caller translates, or an empty string when the values may
// be saved. Only the name is required, so the other fields can be cleared.
QString BranchDetailAdminScreen::refusal(const Json& updated)
{
    if (rowText(updated, "name").trimmed().isEmpty())
        return QStringLiteral("Enter the branch name");
    return {};
}

BranchDetailAdminScreen::BranchDetailAdminScreen(QString branchId, QString name, QWidget* parent)
    : QWidget(parent)
    , _branchId(std::move(branchId))
    , _name(std::move(name))
{
    setObjectName(QStringLiteral("BranchDetailAdminScreen"));
    _col = screenColumn(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    rebuild();
    // The first load starts once the opener has placed the screen, so that a failure's
    // snack bar shows on the page that holds it.
    QTimer::singleShot(0, this, [this] { _load(); });
}

// Reads the branch and then its team in two requests, one after the other. The page changes only
// when both have succeeded.
QCoro::Task<> BranchDetailAdminScreen::_load()
{
    QPointer<BranchDetailAdminScreen> self(this);
    // Each load takes the next number. If load 2 starts while load 1 waits, _generation is 2 and
    // load 1 stops at its next test, leaving the page to load 2.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        auto& db = platform::backend::BackendClient::instance();
        const Json row = co_await db.from(QStringLiteral("branches"))
                             .select(QStringLiteral("id, name, location, phone, manager_phone"))
                             .eq(QStringLiteral("id"), _branchId)
                             .single()
                             .execute();
        if (!self || generation != self->_generation)
            co_return;
        // An answer of the wrong shape is thrown, so that it takes the same way to the user as a
        // failed request.
        if (!row.is_object())
            throw std::runtime_error("The branch was not found.");
        Json params = Json::object();
        params["p_branch"] = self->_branchId.toStdString();
        const Json team = co_await db.rpc(QStringLiteral("branch_team"), params);
        // The test is repeated because the second wait is another chance for the screen to close
        // or a newer load to start.
        if (!self || generation != self->_generation)
            co_return;
        if (!team.is_array())
            throw std::runtime_error("The branch team could not be read.");
        // Both parts are stored together, with no await between them, so the page does not mix one
        // load's branch with another's team. A failed load leaves the previous pair untouched.
        self->_record = row;
        self->_members = rowsOf(team);
        settleLoad(self.data(), self->_loading, &BranchDetailAdminScreen::rebuild);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &BranchDetailAdminScreen::rebuild,
            failureLine(QStringLiteral("Could not load branch: "), why));
    }
}

// Clears the column and builds the page again. While a load runs it holds just the top bar and the
// loading widget, so the code after the early return can rely on the load having ended.
void BranchDetailAdminScreen::rebuild()
{
    taskClearColumn(_col);
    const auto& s = colmera::scheme();
    QWidget* action = nullptr;
    // The edit button is left out during a load, because the sheet would start from a record that
    // is about to be replaced.
    if (!_loading) {
        auto* edit = new QToolButton(this);
        edit->setObjectName(QStringLiteral("editButton"));
        edit->setToolTip(app::tr(QStringLiteral("Edit")));
        edit->setIcon(branchDetailIconImage(kBdEdit, s.ink, 20));
        edit->setIconSize(QSize(20, 20));
        edit->setFixedSize(36, 36);
        edit->setCursor(Qt::PointingHandCursor);
        paintChip(edit, s.surface, s.ink, s.line, 10, {});
        QPointer<BranchDetailAdminScreen> self(this);
        connect(edit, &QToolButton::clicked, this, [self] {
            if (self && !self->_loading)
                self->_editBranch();
        });
        action = edit;
    }
    _col->addWidget(new AppTopBar(_name, QStringLiteral("Branch detail"), action, this));
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    // The helper hands back the column inside the scroll area through this pointer. Texts made
    // here take the scroll area's content widget as their parent.
    QVBoxLayout* c = nullptr;
    auto* scroll = taskScrollColumn(this, 24, 12, &c);
    QWidget* inner = scroll->widget();

    QPointer<BranchDetailAdminScreen> self(this);
    const QString location = rowText(_record, "location");
    const QString phone = rowText(_record, "phone");
    const QString managerPhone = rowText(_record, "manager_phone");
    // An empty number gives an empty function. _tapRow() takes that as its sign to draw the row
    // muted and without a hand cursor, so no separate flag is needed; the map row follows the same
    // rule.
    const auto callOf = [self](const QString& number) -> std::function<void()> {
        if (number.isEmpty())
            return {};
        return [self, number] {
            if (self)
                self->_call(number);
        };
    };
    std::function<void()> mapTap;
    if (!location.isEmpty())
        mapTap = [self, location] {
            if (self)
                self->_openMap(location);
        };
    // The numbers are isolated left to right for display only, to keep their digit order in
    // right-to-left text. callOf() gets the raw number, so no direction mark ends up in the call
    // URL.
    c->addWidget(_card(app::tr(QStringLiteral("Contact")),
        { _tapRow(
              kBdPlace, app::tr(QStringLiteral("Location")), location, mapTap, QStringLiteral("locationRow")),
            _tapRow(kBdPhone, app::tr(QStringLiteral("Branch phone")), ltrIsolated(phone), callOf(phone),
                QStringLiteral("phoneRow")),
            _tapRow(kBdBadge, app::tr(QStringLiteral("Manager phone")), ltrIsolated(managerPhone), callOf(managerPhone),
                QStringLiteral("managerPhoneRow")) }));

    QList<QWidget*> team;
    if (_members.empty()) {
        auto* none = styledText(app::tr(QStringLiteral("No management staff matched to this branch")),
            TextStyle::of(13, QFont::Normal, s.mutedText), inner);
        none->setObjectName(QStringLiteral("emptyTeam"));
        team << none;
    }
    for (const Json& m : _members)
        team << _teamRow(m);
    c->addWidget(_card(app::tr(QStringLiteral("Management on duty")), team));

    auto* foot = styledText(app::tr(QStringLiteral("Present today is read live from BioTime attendance.")),
        TextStyle::of(11, QFont::Normal, s.mutedText), inner);
    foot->setObjectName(QStringLiteral("footnote"));
    c->addWidget(foot);
    c->addStretch(1);
    _col->addWidget(scroll, 1);
}

QWidget* BranchDetailAdminScreen::_card(const QString& title, const QList<QWidget*>& rows)
{
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* heading = styledText(title, TextStyle::of(12, QFont::Bold, colmera::scheme().mutedText), inner);
    heading->setObjectName(QStringLiteral("cardTitle"));
    col->addWidget(heading);
    // The rows arrive without a parent, or with the scroll content as parent in the case of the
    // empty-team text. Each is handed to this card, which then owns them.
    for (QWidget* r : rows) {
        r->setParent(inner);
        col->addWidget(r);
    }
    AppCard::Options o;
    o.padding = QMargins(14, 12, 14, 12);
    return new AppCard(inner, o);
}

QWidget* BranchDetailAdminScreen::_tapRow(int icon, const QString& label, const QString& value,
    std::function<void()> onTap, const QString& objectName)
{
    const auto& s = colmera::scheme();
    // This must be read before onTap is moved into the row, because a moved-from function can no
    // longer be relied on to tell whether it was set.
    const bool active = bool(onTap);
    auto* row = new BranchDetailTapRow(std::move(onTap), nullptr);
    row->setObjectName(objectName);
    row->setMinimumHeight(36);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(12);
    h->addWidget(new BranchDetailIcon(icon, active ? s.accent : s.mutedText, 20, row), 0, Qt::AlignVCenter);
    h->addWidget(
        styledText(label, TextStyle::of(13, QFont::Normal, s.secondaryText), row), 0, Qt::AlignVCenter);
    h->addStretch(1);
    // A dash stands in for a missing value, so the row keeps its shape.
    auto* shown = styledText(value.isEmpty() ? QStringLiteral("-") : value,
        TextStyle::of(13, active ? QFont::DemiBold : QFont::Normal, active ? s.green : s.mutedText), row);
    shown->setObjectName(QStringLiteral("value"));
    h->addWidget(shown, 0, Qt::AlignVCenter);
    return row;
}

QWidget* BranchDetailAdminScreen::_teamRow(const Json& member)
{
    const auto& s = colmera::scheme();
    const Json& presentValue = rowField(member, "present");
    // Only a real boolean true counts as present. A null, a missing value or the text "true" shows
    // the member as Out.
    const bool present = presentValue.is_boolean() && presentValue.get<bool>();
    const QString id = rowText(member, "id");
    const QString name = rowText(member, "name");
    const QString phone = rowText(member, "phone");
    const QColor green = branchDetailPresentGreen();
    QPointer<BranchDetailAdminScreen> self(this);
    // The id and name are captured as copies, because member refers into _members, which a later
    // load replaces while this row may still be waiting for a tap.
    auto* row = new BranchDetailTapRow(
        [self, id, name] {
            if (self)
                openScreenNamed(self, QStringLiteral("EmployeeFullProfileScreen"),
                    Json { { "id", id.toStdString() }, { "name", name.toStdString() } });
        },
        nullptr);
    row->setObjectName(QStringLiteral("teamRow"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(10);
    auto* dot = new QWidget(row);
    dot->setObjectName(present ? QStringLiteral("presentDot") : QStringLiteral("absentDot"));
    dot->setFixedSize(10, 10);
    // A radius of 5 on a 10 by 10 widget makes a circle. The absent colour needs the HexArgb form
    // to keep its 40% opacity.
    paintRoundedFill(
        dot, present ? green.name() : colmera::withOpacity(s.mutedText, 0.4).name(QColor::HexArgb), 5);
    h->addWidget(dot);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    auto* who = styledText(name, TextStyle::of(14, QFont::Bold, s.ink), row);
    who->setObjectName(QStringLiteral("memberName"));
    names->addWidget(who);
    auto* role = styledText(app::tr(rowText(member, "role")), TextStyle::of(11, QFont::Normal, s.mutedText), row);
    role->setObjectName(QStringLiteral("memberRole"));
    names->addWidget(role);
    h->addLayout(names, 1);
    auto* state = styledText(present ? app::tr(QStringLiteral("In")) : app::tr(QStringLiteral("Out")),
        TextStyle::of(12, QFont::Bold, present ? green : s.mutedText), row);
    state->setObjectName(QStringLiteral("presence"));
    h->addWidget(state, 0, Qt::AlignVCenter);
    auto* call = new QToolButton(row);
    call->setObjectName(phone.isEmpty() ? QStringLiteral("noPhone") : QStringLiteral("callButton"));
    call->setAutoRaise(true);
    call->setFixedSize(32, 32);
    call->setIconSize(QSize(18, 18));
    paintBareButton(call);
    // Without a number the button stays in its place, disabled and crossed out, so the In and Out
    // words line up from row to row.
    if (phone.isEmpty()) {
        call->setIcon(branchDetailIconImage(kBdNoPhone, colmera::withOpacity(s.mutedText, 0.5), 18));
        call->setEnabled(false);
    } else {
        call->setIcon(branchDetailIconImage(kBdPhone, s.accent, 18));
        call->setCursor(Qt::PointingHandCursor);
        connect(call, &QToolButton::clicked, row, [self, phone] {
            if (self)
                self->_call(phone);
        });
    }
    h->addWidget(call);
    return row;
}

// An unusable number and a launcher that throws end in the same message. The launcher's own result
// is not looked at, so a launch that merely did not open stays silent.
void BranchDetailAdminScreen::_call(const QString& number)
{
    const QUrl url = callUrl(number);
    bool failed = url.isEmpty();
    if (!failed) {
        try {
            platform::launcher::launcher().openExternal(url); // a launch that did not open says nothing
        } catch (...) {
            failed = true;
        }
    }
    if (failed)
        platform::ui::showSnackBar(this, app::tr(QStringLiteral("Could not start call")), colmera::danger);
}

void BranchDetailAdminScreen::_openMap(const QString& query)
{
    try {
        const QUrl url = mapSearchUrl(query);
        if (!url.isEmpty())
            platform::launcher::launchExternal(url);
    } catch (...) {
        // A map that cannot open is not reported.
    }
}

platform::ui::BottomSheet* BranchDetailAdminScreen::_editBranch()
{
    // The sheet keeps its own copy, since a refresh can replace _record while the user types.
    // EditApproval thus receives the same values the fields were filled from.
    const Json current = _record;
    // Read once when the sheet opens, so the note, the button's text and the way the edit is sent
    // agree even if the access changes meanwhile.
    const bool applyAtOnce = AppState::instance().canAccessSettings();
    const auto& s = colmera::scheme();
    auto* sheet = new platform::ui::BottomSheet(window(), 1.0);
    sheet->setObjectName(QStringLiteral("editBranchSheet"));
    sheet->setPanelColor(s.surface);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(12);
    col->addWidget(styledText(branchDetailSheetText(QStringLiteral("Edit Branch")),
        TextStyle::of(17, QFont::Bold, s.ink), content));
    auto* note
        = styledText(branchDetailSheetText(applyAtOnce ? QStringLiteral("Changes apply immediately")
                                                       : QStringLiteral("Changes need owner/GM approval")),
            TextStyle::of(12, QFont::Normal, s.mutedText), content);
    note->setObjectName(QStringLiteral("sheetNote"));
    col->addWidget(note);
    QList<QLineEdit*> edits;
    for (const auto& [column, label] : editableFields()) {
        col->addWidget(
            styledText(app::tr(label), TextStyle::of(12, QFont::DemiBold, s.secondaryText), content));
        // The object name carries the column: the field for phone is named "field_phone", and the
        // save handler reads the column back from it. Changing the prefix means changing the
        // handler too.
        auto* edit = taskHintField(app::tr(label), QStringLiteral("field_") + column, 42, content);
        edit->setText(rowText(current, column.toStdString()));
        // Matching part of the name catches both phone and manager_phone. The hint selects the
        // on-screen keyboard and does not filter what is typed or pasted.
        if (column.contains(QLatin1String("phone")))
            edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        col->addWidget(edit);
        edits << edit;
    }
    auto* save = new QPushButton(
        branchDetailSheetText(applyAtOnce ? QStringLiteral("Save") : QStringLiteral("Submit for approval")),
        content);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setMinimumHeight(46);
    save->setCursor(Qt::PointingHandCursor);
    // White on the accent made readable under white, in both themes.
    paintSubmitButton(save, 10, 700);
    col->addWidget(save);
    sheet->setContent(new platform::ui::SheetScrollBody(content));
    QPointer<BranchDetailAdminScreen> self(this);
    QPointer<QWidget> guard(sheet);
    QPointer<QPushButton> button(save);
    connect(save, &QPushButton::clicked, content, [self, guard, button, edits, current, applyAtOnce] {
        if (!self || self->_saving)
            return;
        Json typed = Json::object();
        // Skipping the 6 characters of "field_" leaves the column name, so "field_manager_phone"
        // gives "manager_phone".
        for (QLineEdit* e : edits)
            typed[e->objectName().mid(6).toStdString()] = e->text().toStdString();
        // The button stays disabled until _save() returns and is enabled again whatever the
        // result. After a refusal or a failure the sheet is still open with its text, and the user
        // can try again.
        if (button)
            button->setEnabled(false);
        // The values go in as parameters, which are copied into the coroutine frame. Captures
        // would vanish with this temporary lambda while the save is still waiting.
        [](QPointer<BranchDetailAdminScreen> screen, QPointer<QPushButton> b, Json cur, bool atOnce, Json t,
            QPointer<QWidget> sh) -> QCoro::Task<> {
            if (!screen)
                co_return;
            co_await screen->_save(std::move(cur), atOnce, std::move(t), sh);
            if (b)
                b->setEnabled(true);
        }(self, button, current, applyAtOnce, typed, guard);
    });
    sheet->open();
    if (!edits.isEmpty())
        edits.front()->setFocus();
    return sheet;
}

// Returns true once EditApproval has accepted the edit, which includes an edit that still waits
// for approval. It returns false when another save is running, the values are refused or the
// request fails.
QCoro::Task<bool> BranchDetailAdminScreen::_save(
    Json current, bool applyAtOnce, Json typed, QPointer<QWidget> sheet)
{
    QPointer<BranchDetailAdminScreen> self(this);
    if (_saving)
        co_return false;
    const Json updated = updatedRecord(typed);
    const QString refused = refusal(updated);
    if (!refused.isEmpty()) {
        // The message goes on the sheet while that is open, since the sheet lies over the page;
        // otherwise the page shows it.
        platform::ui::showSnackBar(
            sheet ? sheet.data() : static_cast<QWidget*>(this), app::tr(refused), colmera::danger);
        co_return false;
    }
    // Set only after the values have passed, so a refused form does not block the next attempt.
    // Both ways out of the try block clear it.
    _saving = true;
    try {
        // The answer has three readings below: true is applied and reloads the page, false is sent
        // for approval and gets that colour, and an empty one is shown as a success without a
        // reload.
        const std::optional<bool> answer = co_await EditApproval::submit(
            current, applyAtOnce, _name, updated, QStringLiteral("branches"), Json(_branchId.toStdString()));
        // The warning is held by EditApproval and is not part of the answer, so it is read right
        // after the wait, before another submission can replace it.
        const QString warning = EditApproval::lastWarning();
        if (self)
            self->_saving = false;
        // The sheet is closed before the screen is tested, so it also closes when the screen has
        // gone. The cast gives null for a sheet that no longer exists.
        if (auto* s = qobject_cast<platform::ui::BottomSheet*>(sheet.data()))
            s->finishWith(QStringLiteral("saved"));
        // The edit went through even though nobody is left to tell, so the result is still true.
        if (!self)
            co_return true;
        QString message = app::tr(EditApproval::outcomeText(answer, QString()));
        // The warning is added only to an edit sent for approval; an applied one shows just its
        // outcome.
        if (answer && !*answer && !warning.isEmpty())
            message += QStringLiteral(" — ") + warning;
        const QColor tone = (answer && !*answer) ? EditApproval::sentForApprovalColor() : colmera::success;
        platform::ui::showSnackBar(self, message, tone);
        emit self->saved();
        // An edit that waits for approval has not changed the branch yet, so only an applied one
        // is worth reading again.
        if (answer && *answer)
            co_await self->_load();
        co_return true;
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (self)
            self->_saving = false;
        // The failure is shown on the sheet if it is open, else on the screen. With both gone
        // there is nowhere to show it, and only the false result remains.
        QWidget* anchor = sheet ? sheet.data() : static_cast<QWidget*>(self.data());
        if (anchor)
            platform::ui::showSnackBar(anchor, failureLine(QStringLiteral("Could not save: "), why), colmera::danger);
        co_return false;
    }
}

// Opened from the register with the branch's "id" (or "branchId") and "name".
QUILLORA_REGISTER_SCREEN_WITH_ARGS(BranchDetailAdminScreen, [](const Json& args) -> QWidget* {
    // When both keys are given, "branchId" wins and "id" is not read.
    QString id = rowText(args, "branchId");
    if (id.isEmpty())
        id = rowText(args, "id");
    return new BranchDetailAdminScreen(id, rowText(args, "name"));
})

} // namespace app
