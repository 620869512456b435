/*
 * Shows the medical policies as cards and lets the user add, edit and delete them. Redraws go
 * through rebuild, which reads _rows and _loading; _load is the place that fills _rows. A save
 * travels from the sheet made by _edit, as a draft, into save, where medicalPolicyRow checks it
 * and saveFromSheet writes it. After a successful write or delete the list is fetched again rather
 * than patched in memory. Overlapping fetches are told apart by _generation, so only the newest
 * one may change the screen.
 */
#include "app/screens/medical/medical_policies_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/medical/medical_rules.h"
#include "app/screens/medical/medical_ui.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/utils/format.h"
#include "app/theme/theme_fills.h"
#include "app/theme/text_style.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/core/widgets/number_field.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

QUILLORA_REGISTER_SCREEN(MedicalPoliciesScreen)

MedicalPolicyBuilt medicalPolicyRow(const MedicalPolicyDraft& d)
{
    // There are three outcomes: a row to write, a refusal text to show, or neither when the name
    // is blank. A name of three spaces trims to nothing and returns with both parts unset, which
    // save treats as nothing to do.
    MedicalPolicyBuilt out;
    const QString name = d.name.trimmed();
    if (name.isEmpty())
        return out;
    // Only an empty optional is a refusal. Coverage is checked before premium, so when both are
    // unreadable just the coverage is named: " abc " gives "Coverage amount is not a number: abc".
    const std::optional<Json> coverage = medicalTypedAmount(d.coverage);
    if (!coverage) {
        out.refusal = QStringLiteral("Coverage amount is not a number: ") + d.coverage.trimmed();
        return out;
    }
    const std::optional<Json> premium = medicalTypedAmount(d.premium);
    if (!premium) {
        out.refusal = QStringLiteral("Monthly premium is not a number: ") + d.premium.trimmed();
        return out;
    }
    // All five columns are written each time, blank or not. That way clearing the provider or the
    // notes in an edit overwrites the old text with an empty one instead of leaving it in place.
    out.row = Json { { "name", name.toStdString() }, { "provider", d.provider.trimmed().toStdString() },
        { "coverage_amount", *coverage }, { "premium", *premium },
        { "notes", d.notes.trimmed().toStdString() } };
    return out;
}

MedicalPoliciesScreen::MedicalPoliciesScreen(QWidget* parent)
    : MedicalListScreen(QStringLiteral("MedicalPoliciesScreen"),
          medicalText(QStringLiteral("Medical Policies"), QStringLiteral("وثائق التأمين الطبي")),
          medicalText(QStringLiteral("Insurance policy management"), QStringLiteral("إدارة وثائق التأمين")),
          parent)
{
    // The null Json tells _edit to open an empty form. The refresh action drops the task it gets
    // from _load; a QCoro task starts at once and runs on without its handle.
    addList([this] { _edit(Json()); }, [this] { _load(); });
    rebuild();
    _load();
}

QCoro::Task<> MedicalPoliciesScreen::_load()
{
    QPointer<MedicalPoliciesScreen> self(this);
    // Each call takes the next number and compares it after the wait. The constructor's load gets
    // 1; if a refresh starts before that reply, it gets 2, and the first reply then sees 1 against
    // 2 and is dropped.
    const quint64 generation = ++_generation;
    // _rows is left alone here, so a failed reload brings the earlier cards back instead of an
    // empty list.
    _loading = true;
    rebuild();
    try {
        const Json rows = co_await platform::backend::BackendClient::instance()
                              .from(QStringLiteral("medical_policies"))
                              .select(QStringLiteral("id, name, provider, coverage_amount, premium, notes"))
                              .order(QStringLiteral("name"), platform::backend::SortOrder::Ascending)
                              .limit(200)
                              .execute();
        // `self` must be tested first, because the current generation is read through it.
        if (!self || generation != self->_generation)
            co_return;
        self->_rows = rowsOf(rows);
    } catch (...) {
        // The text has to be taken inside the handler, where the current exception still exists.
        // An outdated load's failure is dropped silently, just like its rows.
        const QString why = taskErrorText(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not load medical policies: "), why), medicalFailureColour());
    }
    // Cleared before rebuild, since showCards would otherwise put the wheel up again. This end is
    // reached after a failure too, so `loaded` means the newest load has finished, not that it
    // succeeded.
    self->_loading = false;
    self->rebuild();
    emit self->loaded();
}

void MedicalPoliciesScreen::rebuild()
{
    showCards(_rows, medicalText(QStringLiteral("No policies"), QStringLiteral("لا توجد وثائق")),
        [this](const Json& r) { return card(r); });
}

QWidget* MedicalPoliciesScreen::card(const Json& row)
{
    const auto& s = colmera::scheme();
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(medicalBadge(QStringLiteral("⚕"), colmera::info, inner), 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = styledText(rowText(row, "name"), TextStyle::of(15, QFont::Bold, s.ink), inner);
    name->setObjectName(QStringLiteral("policyName"));
    names->addWidget(name);
    // The line is left out when there is no provider, so the card keeps no gap for it.
    const QString provider = rowText(row, "provider");
    if (!provider.isEmpty()) {
        auto* p = styledText(provider, TextStyle::of(12, QFont::Normal, s.mutedText), inner);
        p->setObjectName(QStringLiteral("policyProvider"));
        names->addWidget(p);
    }
    head->addLayout(names, 1);
    auto* edit = medicalEditButton(inner);
    auto* del = medicalDeleteButton(inner);
    head->addWidget(edit, 0, Qt::AlignTop);
    head->addWidget(del, 0, Qt::AlignTop);
    col->addLayout(head);
    QPointer<MedicalPoliciesScreen> self(this);
    // The whole row is copied into the handler because `row` refers into _rows, which the next
    // load replaces. The sheet therefore opens with the values this card was drawn from.
    connect(edit, &QToolButton::clicked, this, [self, row] {
        if (self)
            self->_edit(row);
    });
    const QString id = rowText(row, "id");
    connect(del, &QToolButton::clicked, this, [self, id] {
        if (self)
            self->_delete(id);
    });
    const Json& coverage = rowField(row, "coverage_amount");
    const Json& premium = rowField(row, "premium");
    // The test is for null, not for zero: a stored 0 is still shown, while a missing amount drops
    // its label. With both missing, the figures line isn't created at all.
    if (!coverage.is_null() || !premium.is_null()) {
        auto* figures = new QHBoxLayout;
        figures->setSpacing(16);
        if (!coverage.is_null()) {
            auto* c
                = styledText(QStringLiteral("🛡 ") + withCurrencyAfter(fmtNum(toNum(coverage))),
                    TextStyle::of(13, QFont::DemiBold, colmera::success), inner);
            c->setObjectName(QStringLiteral("policyCoverage"));
            figures->addWidget(c);
        }
        if (!premium.is_null()) {
            // The premium keeps the text from medicalPlainNumber, the same conversion that fills
            // its field in the edit sheet, whereas the coverage goes through toNum and fmtNum.
            auto* p
                = styledText(QStringLiteral("💵 ") + withCurrency(medicalPlainNumber(premium), QLatin1Char(' ')) + QStringLiteral(" / ")
                    + app::tr(QStringLiteral("month")),
                    TextStyle::of(13, QFont::DemiBold, colmera::warning), inner);
            p->setObjectName(QStringLiteral("policyPremium"));
            figures->addWidget(p);
        }
        figures->addStretch(1);
        col->addLayout(figures);
    }
    const QString notes = rowText(row, "notes");
    if (!notes.isEmpty()) {
        TextStyle st = TextStyle::of(12, QFont::Normal, s.mutedText);
        auto* n = styledText(notes, st, inner);
        n->setWrap(true);
        n->setObjectName(QStringLiteral("policyNotes"));
        col->addWidget(n);
    }
    return medicalCard(inner, QStringLiteral("policyCard"));
}

platform::ui::BottomSheet* MedicalPoliciesScreen::_edit(const Json& row)
{
    // An object means an existing policy; anything else, such as the add button's null value,
    // means a new one. save applies the same test to the copy it receives.
    const bool editing = row.is_object();
    QVBoxLayout* col = nullptr;
    auto* sheet = peopleSheet(this, QStringLiteral("policySheet"),
        editing ? medicalText(QStringLiteral("Edit Policy"), QStringLiteral("تعديل الوثيقة"))
                : medicalText(QStringLiteral("New Policy"), QStringLiteral("وثيقة جديدة")),
        &col);
    QWidget* body = sheet->content();
    // Serves text and amount columns alike and gives blank fields for a new policy. It captures by
    // reference, so it may be called only while the sheet is being built.
    const auto initial
        = [&](const char* column) { return editing ? medicalPlainNumber(rowField(row, column)) : QString(); };
    auto* name = peopleField(
        medicalText(QStringLiteral("Name"), QStringLiteral("الاسم")), initial("name"), body, col);
    name->setObjectName(QStringLiteral("nameField"));
    auto* provider = peopleField(
        medicalText(QStringLiteral("Provider"), QStringLiteral("الجهة")), initial("provider"), body, col);
    provider->setObjectName(QStringLiteral("providerField"));
    // The coverage and the premium are typed amounts (blank stores none); each says what
    // is wrong under itself.
    NumberField* coverage = peopleNumberField(
        medicalText(QStringLiteral("Coverage amount (EGP)"), QStringLiteral("مبلغ التغطية (ج.م)")),
        initial("coverage_amount"), NumberRules::amount().optional(), body, col);
    coverage->edit()->setObjectName(QStringLiteral("coverageField"));
    NumberField* premium = peopleNumberField(
        medicalText(QStringLiteral("Monthly premium (EGP)"), QStringLiteral("القسط الشهري (ج.م)")),
        initial("premium"), NumberRules::amount().optional(), body, col);
    premium->edit()->setObjectName(QStringLiteral("premiumField"));
    col->addWidget(styledText(medicalText(QStringLiteral("Notes"), QStringLiteral("ملاحظات")),
        TextStyle::of(12, QFont::DemiBold, colmera::scheme().mutedText), body));
    auto* notes = new QPlainTextEdit(initial("notes"), body);
    notes->setObjectName(QStringLiteral("notesField"));
    notes->setFixedHeight(64);
    col->addWidget(notes);
    // The save handler runs after _edit has returned, so it needs its own copy of the row rather
    // than the caller's reference.
    const Json edited = editing ? row : Json();
    openWithSave(sheet, col, [=, this](auto guard, auto button) {
        // A failed check stops before the draft is made, and the sheet stays open with what was
        // typed.
        if (!NumberField::checkAll({ coverage, premium }))
            return;
        // The draft is filled by position: name, provider, coverage, premium, notes. The fields
        // are passed as plain text, so swapping two of them would still compile and store values
        // in the wrong columns.
        MedicalPolicyDraft d { name->text(), provider->text(), coverage->text(), premium->text(),
            notes->toPlainText() };
        save(guard, edited, d, button);
    });
    return sheet;
}

QCoro::Task<> MedicalPoliciesScreen::save(QPointer<platform::ui::BottomSheet> sheet, Json row,
    MedicalPolicyDraft draft, QPointer<QPushButton> button)
{
    QPointer<MedicalPoliciesScreen> self(this);
    const MedicalPolicyBuilt built = medicalPolicyRow(draft);
    // Nothing has been sent yet and the button was never made busy, so the user can correct the
    // form and press save again. A blank name ends here without a message.
    if (!built.row) {
        if (!built.refusal.isEmpty())
            platform::ui::showSnackBar(
                self, QStringLiteral("Error: ") + built.refusal, medicalFailureColour());
        co_return;
    }
    const Json written = *built.row;
    const bool editing = row.is_object();
    const QString id = editing ? rowText(row, "id") : QString();
    // Built as a named std::function before the co_await, in keeping with the rule noted in
    // insertFromSheet about lambdas inside such an expression. It captures copies, so it depends
    // on neither the sheet nor the draft.
    const std::function<QCoro::Task<QString>()> write = [written, editing, id]() -> QCoro::Task<QString> {
            auto& db = platform::backend::BackendClient::instance();
            if (!editing) {
                co_await db.from(QStringLiteral("medical_policies")).insert(written).execute();
                co_return QString();
            }
            // An update whose filter matches no row isn't an error by itself, so the changed ids
            // are asked for. If the policy was deleted elsewhere while the sheet was open, the
            // array comes back empty and the text below turns that into a failure, leaving the
            // sheet open.
            const Json changed = co_await db.from(QStringLiteral("medical_policies"))
                                     .update(written)
                                     .eq(QStringLiteral("id"), id)
                                     .select(QStringLiteral("id"))
                                     .execute();
            if (!changed.is_array() || changed.empty())
                co_return QStringLiteral("the policy no longer exists");
            co_return QString();
        };
    // Capturing plain `this` relies on saveFromSheet, which calls reload only after checking that
    // the screen still exists.
    const std::function<void()> reload = [this] { _load(); };
    co_await saveFromSheet(sheet, button, write, QStringLiteral("Error: "), reload);
}

QCoro::Task<bool> MedicalPoliciesScreen::_delete(QString id)
{
    // Hands back the base class's task directly, so the result and the `deleted` signal come from
    // there. The reload may capture `this` for the same reason as in save: it runs only after the
    // screen was found alive.
    return removeAfterQuestion(medicalText(QStringLiteral("Delete policy?"), QStringLiteral("حذف الوثيقة؟")),
        QStringLiteral("medical_policies"), id, QStringLiteral("Could not delete policy: "), [this] { _load(); });
}

} // namespace app
