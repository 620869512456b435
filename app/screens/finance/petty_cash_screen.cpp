/*
 * Shows the petty cash register and lets a user file a request, approve or reject it and open its
 * receipt. A load reads rows and branches together, works out the totals and redraws the body from
 * the screen's fields, so what is on screen follows from those fields. The request sheet turns its
 * inputs into one pending row, uploads the photo before the insert, and then has the register load
 * again. A decision runs through a shared flow that is handed the set of ids being decided, which
 * blocks a second decision on the same row. Coroutines and queued handlers can outlive their
 * widget, so they check a QPointer before touching it.
 */
#include "app/screens/finance/petty_cash_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/number_field.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/revenue_kit.h"
#include "app/utils/unsettled_write.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/format.h"
#include "app/utils/money.h"
#include "app/utils/screen_usage.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/status_chip.h"
#include "app/widgets/underline_tabs.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

#include <exception>

namespace app {

namespace {

platform::ui::TextBlock* pettyText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

QLineEdit* pettyField(const QString& placeholder, QWidget* parent)
{
    auto* f = new QLineEdit(parent);
    f->setPlaceholderText(placeholder);
    f->setMinimumHeight(40);
    return f;
}

QWidget* pettyCaption(const QString& s, QWidget* parent)
{
    return pettyText(s, 12, QFont::DemiBold, colmera::scheme().secondaryText, parent);
}

// Asks for the amount to approve and returns the text as typed, or nullopt when the dialog is
// cancelled. Turning the text into money is left to pettyApprovedAmount, so a replacement prompt
// only has to return text.
std::optional<QString> pettyDefaultPrompt(QWidget* parent, double requested, const QString& prefill)
{
    platform::ui::ModalDialog dialog(parent, app::tr(QStringLiteral("Approve request")));
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(pettyText(app::tr(QStringLiteral("Requested")) + QStringLiteral(": ")
            + withCurrency(fmtNum(requested), QLatin1Char(' ')),
        12, QFont::Normal, colmera::scheme().mutedText, content));
    col->addWidget(pettyText(
        app::tr(QStringLiteral("Approved amount (EGP)")), 12, QFont::DemiBold, colmera::scheme().ink, content));
    auto* field = new NumberField(NumberRules::amount(), content);
    field->edit()->setObjectName(QStringLiteral("approvedAmount"));
    field->setText(prefill);
    col->addWidget(field);
    dialog.setContent(content);
    QPushButton* cancel
        = dialog.addAction(app::tr(QStringLiteral("Cancel")), platform::ui::DialogAction::Quiet);
    QPushButton* ok
        = dialog.addAction(app::tr(QStringLiteral("Approve")), platform::ui::DialogAction::Filled);
    paintSubmitButton(ok, 18, 600, QStringLiteral("8px 18px"), colmera::success);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // A refused amount stays in the dialog with its reason under the field.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog, field] {
        if (field->check())
            dialog.accept();
    });
    field->edit()->setFocus();
    // exec() runs its own event loop, so anything may happen to the calling screen before it
    // returns; _approve checks its QPointer for that reason.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return field->text();
}

// The latest petty-cash entries and the branches.
struct PettyRead {
    // Kept as raw JSON so that rowsOf can also count the rows it could not read when the load is
    // applied.
    Json rows;
    Rows branches;
};

// Reads one after the other and returns both or throws, so the screen never shows new rows beside
// a failed branch read.
QCoro::Task<PettyRead> readPettyCash()
{
    auto q = platform::backend::BackendClient::instance().from(QStringLiteral("petty_cash"));
    // branches(name) brings the branch in as a nested object, which _card reads. The limit of 200
    // also bounds the totals and the request count, since both are worked out from these rows
    // alone.
    q.select(QStringLiteral("id, amount, approved_amount, status, description, direction, category, "
                            "receipt_path, branches(name)"))
        .order(QStringLiteral("created_at"))
        .limit(200);
    Json rows = co_await q.execute();
    Rows branches = co_await RefData::branches();
    co_return PettyRead { std::move(rows), std::move(branches) };
}

} // namespace

// --- rules

PettyQuickEntry pettyParseQuickEntry(const QString& line)
{
    const QString trimmed = line.trimmed();
    // A blank line yields neither amount nor reason, so the sheet leaves both of its fields as
    // they are.
    if (trimmed.isEmpty())
        return {};
    // The first run that starts with a digit is the amount, wherever it stands: "350 gas" and "gas
    // 350" both give 350 and "gas".
    static const QRegularExpression kNumber(QStringLiteral("[0-9][0-9,.]*"));
    const QRegularExpressionMatch m = kNumber.match(line);
    // With no digit in the line the whole text is the reason and the amount field is not touched.
    if (!m.hasMatch())
        return { std::nullopt, trimmed };
    PettyQuickEntry out;
    QString digits = m.captured(0);
    // Commas are taken as thousands marks: "1,200" becomes "1200". What is left must be one plain
    // number, so "1.2.3" gives no amount although it is still cut out of the reason.
    digits.remove(QLatin1Char(','));
    static const QRegularExpression kPlain(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
    // An amount no money field can hold (past 2^53 whole pounds) is no amount.
    if (kPlain.match(digits).hasMatch() && wholeNumber(roundHalfAway(digits.toDouble())))
        out.amount = digits.toDouble();
    // The cut is made in the untrimmed line because the match was run on it; the captured offsets
    // would be wrong for the trimmed text.
    QString rest = line;
    rest.remove(m.capturedStart(0), m.capturedLength(0));
    static const QRegularExpression kBlanks(QStringLiteral("\\s+"));
    // Cutting a number out of the middle leaves two blanks side by side: "gas 350 car" becomes
    // "gas  car" and then "gas car".
    rest.replace(kBlanks, QStringLiteral(" "));
    rest = rest.trimmed();
    // A line holding just a number serves as its own reason: "350" gives the amount 350 and the
    // reason "350".
    out.reason = rest.isEmpty() ? trimmed : rest;
    return out;
}

// The quick line fills in whole pounds only, so "99.6 gas" puts 100 in the amount field; piastres
// have to be typed into the field itself.
QString pettyQuickAmountText(double amount)
{
    return wholeText(roundHalfAway(amount));
}

// Turns the prompt's text into the amount to record. Blank text means the full request, so a
// request for 500 gives 500 for "" and 450 for "450". Text that is no number, or an amount that is
// not above 0, gives nullopt; so does blank text when the requested amount itself is not above 0.
std::optional<double> pettyApprovedAmount(const QString& typed, double requested)
{
    if (typed.trimmed().isEmpty())
        return moneySign(requested) > 0 ? std::optional<double>(moneyRound(requested)) : std::nullopt;
    const std::optional<double> v = parseTypedNumber(typed);
    if (!v || moneySign(*v) <= 0)
        return std::nullopt;
    return moneyRound(*v);
}

// 350.0 becomes "350" and 350.5 stays "350.5". The comparison with the original value lets the
// short form through only when it loses nothing.
QString pettyPrefill(double requested)
{
    if (const std::optional<qint64> whole = wholeNumber(requested); whole && *whole == requested)
        return QString::number(*whole);
    // In plain digits, as the approver's field reads them (never "1.4e+15").
    return QString::number(requested, 'f', QLocale::FloatingPointShortest);
}

// Pending adds up what was asked for, approved what was granted. With 100 pending, 80 approved out
// of 120, and 50 approved without an approved_amount, the result is 100 pending (count 1) and 130
// approved. Rows with another status, such as rejected, add to neither.
PettyTotals pettyTotalsOf(const Rows& rows)
{
    PettyTotals t;
    MoneySum pending, approvedSum;
    for (const Json& row : rows) {
        const QString status = rowText(row, "status");
        if (status == QLatin1String("pending")) {
            pending += rowNumber(row, "amount");
            ++t.pendingCount;
        } else if (status == QLatin1String("approved")) {
            const Json& approved = rowField(row, "approved_amount");
            // An approved row with no approved_amount counts with its requested amount. A stored 0
            // is not null and counts as 0.
            approvedSum += approved.is_null() ? rowNumber(row, "amount") : toNum(approved);
        }
    }
    t.pending = pending.value();
    t.approved = approvedSum.value();
    return t;
}

// Shows thousands with one decimal: 12340 becomes 12.3 and 80 becomes 0.1. The figure is for the
// narrow boxes at the top; the cards show the amounts themselves.
QString pettyThousands(double value)
{
    // Arabic words the scale ("1.2 ألف ج.م"), never a Latin letter.
    return withCurrencyScaled(QString::number(roundHalfAway(value / 1000, 1), 'f', 1), QLatin1Char('k'), QLatin1Char(' '));
}

// A key that is not one of the three named here reads as "Other", the same as the stored key
// "other". A new category needs a line here and an entry in rebuildChoices.
QString pettyCategoryLabel(const QString& key)
{
    if (key == QLatin1String("raw_material"))
        return app::tr(QStringLiteral("Raw material"));
    if (key == QLatin1String("tool"))
        return app::tr(QStringLiteral("Tool"));
    if (key == QLatin1String("service"))
        return app::tr(QStringLiteral("Service"));
    return app::tr(QStringLiteral("Other"));
}

// Everything that is neither approved nor rejected takes the warning colour, including a status
// this code does not know.
QColor pettyStatusColor(const QString& status)
{
    if (status == QLatin1String("approved"))
        return colmera::success;
    if (status == QLatin1String("rejected"))
        return colmera::danger;
    return colmera::warning;
}

// Builds "petty_cash_", the time in milliseconds, "_" and a tail made from the picked name. The
// time keeps apart two uploads of pictures with the same name.
QString pettyReceiptObjectName(qint64 epochMs, const QString& pickedName)
{
    return QStringLiteral("petty_cash_") + QString::number(epochMs) + QLatin1Char('_')
        + cashSafeObjectTail(pickedName, QStringLiteral("receipt.jpg"));
}

// --- the request sheet

PettyRequestSheet::PettyRequestSheet(PettyCashScreen* screen, const Rows& branches)
    : platform::ui::BottomSheet(screen->window(), 0.95)
    , _screen(screen)
{
    setObjectName(QStringLiteral("pettyRequestSheet"));
    // The sheet deletes itself once closed, even while submit() is waiting for the server, which
    // is why its handlers and submit() hold a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    QVBoxLayout* col = nullptr;
    QWidget* content = sheetContent(10, &col);
    col->addWidget(pettyText(
        app::tr(QStringLiteral("New Petty Cash Request")), 17, QFont::Bold, colmera::scheme().ink, content));

    _quick = pettyField(app::tr(QStringLiteral("Quick: \"350 gas\" or \"1200 cleaning supplies\"")), content);
    _quick->setObjectName(QStringLiteral("quickEntry"));
    paintField(_quick,
        { .ground = colmera::scheme().accentTint, .ink = colmera::scheme().ink, .themeBorder = true, .radius = 8,
            .padding = QStringLiteral("0 10px") });
    col->addWidget(_quick);
    col->addWidget(pettyText(app::tr(QStringLiteral("Type amount + reason above to auto-fill")), 11,
        QFont::Normal, colmera::scheme().mutedText, content));

    _directionRow = new QWidget(content);
    col->addWidget(_directionRow);

    _branchBox = new QWidget(content);
    auto* bv = new QVBoxLayout(_branchBox);
    bv->setContentsMargins(0, 0, 0, 0);
    bv->addWidget(pettyCaption(app::tr(QStringLiteral("Branch")), _branchBox));
    _branch = new QComboBox(_branchBox);
    _branch->setObjectName(QStringLiteral("branchPicker"));
    // The first entry carries an invalid QVariant in place of an id; submit() takes that as no
    // branch and leaves branch_id out of the row.
    _branch->addItem(app::tr(QStringLiteral("Select Branch")), QVariant());
    for (const Json& b : branches)
        _branch->addItem(rowText(b, "name"), rowText(b, "id"));
    bv->addWidget(_branch);
    col->addWidget(_branchBox);

    col->addWidget(pettyCaption(app::tr(QStringLiteral("Amount (EGP)")), content));
    _amount = new NumberField(pettyField({}, content), NumberRules::amount(), content);
    _amount->edit()->setObjectName(QStringLiteral("amountField"));
    col->addWidget(_amount);
    col->addWidget(pettyCaption(app::tr(QStringLiteral("Reason / Description")), content));
    _description = new QPlainTextEdit(content);
    _description->setObjectName(QStringLiteral("descriptionField"));
    _description->setFixedHeight(64);
    col->addWidget(_description);

    col->addWidget(pettyCaption(app::tr(QStringLiteral("What was it for?")), content));
    _categoryRow = new QWidget(content);
    col->addWidget(_categoryRow);
    col->addWidget(pettyCaption(app::tr(QStringLiteral("Receipt (optional)")), content));
    _photoRow = new QWidget(content);
    col->addWidget(_photoRow);
    auto* pick = new QHBoxLayout;
    auto* camera = new QPushButton(app::tr(QStringLiteral("Camera")), content);
    camera->setObjectName(QStringLiteral("cameraButton"));
    // "Gallery" names the component gallery in the shared tables: the picture source
    // carries its own Arabic.
    auto* gallery = new QPushButton(
        appIsArabic() ? QString::fromUtf8("معرض الصور") : QStringLiteral("Gallery"), content);
    gallery->setObjectName(QStringLiteral("galleryButton"));
    for (QPushButton* b : { camera, gallery }) {
        b->setMinimumHeight(40);
        paintOutline(b, invInk(colmera::accent), 10, QStringLiteral("font-weight:600;"));
    }
    pick->addWidget(camera);
    pick->addWidget(gallery);
    col->addLayout(pick);
    _submit = new QPushButton(app::tr(QStringLiteral("Submit")), content);
    _submit->setObjectName(QStringLiteral("submitButton"));
    _submit->setMinimumHeight(44);
    paintSubmitButton(_submit);
    col->addWidget(_submit);

    QPointer<PettyRequestSheet> self(this);
    // Runs on each change of the line and overwrites the fields below, including text typed there
    // by hand. While only "350" has been typed the description reads "350"; it turns into "gas"
    // once the line is "350 gas". Emptying the line leaves the fields filled.
    connect(_quick, &QLineEdit::textChanged, this, [self](const QString& line) {
        if (!self)
            return;
        const PettyQuickEntry e = pettyParseQuickEntry(line);
        if (e.amount)
            self->_amount->setText(pettyQuickAmountText(*e.amount));
        if (!e.reason.isEmpty())
            self->_description->setPlainText(e.reason);
    });
    connect(camera, &QPushButton::clicked, this, [self] {
        if (self)
            self->pickPhoto(true);
    });
    connect(gallery, &QPushButton::clicked, this, [self] {
        if (self)
            self->pickPhoto(false);
    });
    connect(_submit, &QPushButton::clicked, this, [self] {
        if (self)
            self->submit();
    });
    setPanelColor(colmera::scheme().page);
    setContent(new platform::ui::SheetScrollBody(content));
    // Must come after the three row widgets and the branch box exist, because it fills or shows
    // all of them.
    rebuildChoices();
}

// The redraw moves the chosen chip and shows or hides the branch box. The picker itself is not
// rebuilt, so its choice is still there after switching to head office and back.
void PettyRequestSheet::setDirection(const QString& direction)
{
    _direction = direction;
    rebuildChoices();
}

void PettyRequestSheet::setCategory(const QString& key)
{
    _category = key;
    rebuildChoices();
}

void PettyRequestSheet::setPhoto(const QByteArray& bytes, const QString& name)
{
    _photo = bytes;
    _photoName = name;
    rebuildChoices();
}

void PettyRequestSheet::pickPhoto(bool camera)
{
    const auto picked = platform::pickers::pickers().pickImage(this,
        camera ? platform::pickers::ImageSource::Camera : platform::pickers::ImageSource::Gallery, 1200, 80);
    // When the picker returns no picture, a photo attached earlier stays attached.
    if (picked)
        setPhoto(picked->bytes, picked->name);
}

// Refills the direction, category and photo rows from _direction, _category and _photo. The text
// fields and the branch picker are left alone, so typed input survives every redraw.
void PettyRequestSheet::rebuildChoices()
{
    QPointer<PettyRequestSheet> self(this);
    // Only direct children are deleted, since each takes its own children with it. The old layout
    // has to go too: a widget keeps the layout it has, and the new one made on it would not be
    // installed.
    auto refill = [](QWidget* w) {
        qDeleteAll(w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
        delete w->layout();
    };
    refill(_directionRow);
    auto* dh = new QHBoxLayout(_directionRow);
    dh->setContentsMargins(0, 0, 0, 0);
    dh->addWidget(cashChipRow(
        { QStringLiteral("Branch"), QStringLiteral("Head Office") }, _direction,
        [self](const QString& d) {
            if (self)
                self->setDirection(d);
        },
        _directionRow, 0));
    _branchBox->setVisible(_direction == QLatin1String("Branch"));

    refill(_categoryRow);
    auto* ch = new QHBoxLayout(_categoryRow);
    ch->setContentsMargins(0, 0, 0, 0);
    QList<QPair<QString, QString>> categories;
    for (const QString& key : { QStringLiteral("raw_material"), QStringLiteral("tool"),
             QStringLiteral("service"), QStringLiteral("other") })
        categories.append({ key, pettyCategoryLabel(key) });
    ch->addWidget(cashChoiceRow(
        categories, _category.value_or(QString()),
        [self](const QString& key) {
            if (self)
                self->setCategory(key);
        },
        _categoryRow, 0));

    refill(_photoRow);
    auto* ph = new QHBoxLayout(_photoRow);
    ph->setContentsMargins(8, 4, 8, 4);
    _photoRow->setVisible(_photo.has_value());
    if (_photo) {
        _photoRow->setAttribute(Qt::WA_StyledBackground, true);
        paintRoundedFill(_photoRow, cssColor(colmera::withOpacity(colmera::success, 0.12)), 8);
        ph->addWidget(
            new platform::ui::GlyphWidget(platform::ui::Glyph::CheckCircle, colmera::success, 16, _photoRow));
        auto* name = pettyText(_photoName, 12, QFont::Normal, colmera::ink, _photoRow);
        name->setMaxLines(1);
        ph->addWidget(name, 1);
        auto* drop = new QPushButton(QStringLiteral("✕"), _photoRow);
        drop->setObjectName(QStringLiteral("dropPhoto"));
        drop->setFlat(true);
        // The redraw deletes the button that is sending this signal, so the work is queued until
        // the click has been handled. The second check is needed because the sheet may be gone by
        // the time the queued call runs.
        connect(drop, &QPushButton::clicked, this, [self] {
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (!self)
                        return;
                    self->_photo.reset();
                    self->_photoName.clear();
                    self->rebuildChoices();
                },
                Qt::QueuedConnection);
        });
        ph->addWidget(drop);
    }
}

QLineEdit* PettyRequestSheet::amountField() const
{
    return _amount->edit();
}

// Validates, copies the inputs into locals, uploads the photo, inserts the row, and then reports
// through submitFinished while the sheet lives or through the register when it does not. A refusal
// before the upload writes nothing and leaves the sheet open for correction.
QCoro::Task<> PettyRequestSheet::submit()
{
    // A second tap during a running submit is ignored. The flag is cleared only on failure,
    // because success closes the sheet.
    if (_submitting)
        co_return;
    QPointer<PettyRequestSheet> self(this);
    const std::optional<double> amount = _amount->checkedPositive();
    if (!amount) {
        emit submitFinished(false);
        co_return;
    }
    const QString description = _description->toPlainText().trimmed();
    if (description.isEmpty()) {
        platform::ui::showSnack(
            this, platform::ui::SnackTone::Warning, app::tr(QStringLiteral("Enter a description")));
        emit submitFinished(false);
        co_return;
    }
    // What was on screen at the tap is what is written.
    Json row = Json::object();
    row["amount"] = *amount;
    row["description"] = platform::toUtf8(description);
    row["direction"] = platform::toUtf8(_direction);
    // A head-office request belongs to no branch, whatever was picked before.
    const QVariant branch = _branch->currentData();
    if (_direction == QLatin1String("Branch") && branch.isValid() && !branch.toString().isEmpty())
        row["branch_id"] = platform::toUtf8(branch.toString());
    row["status"] = "pending";
    // An unchosen category is written as an explicit null, whereas a missing branch leaves its key
    // out of the row.
    row["category"] = _category ? Json(platform::toUtf8(*_category)) : Json(nullptr);
    // Copied because the sheet and its members may be gone after the first co_await; from there on
    // the members are reached only through self.
    const std::optional<QByteArray> photo = _photo;
    const QString photoName = _photoName;
    // The register outlives the sheet: a sheet closed while the photo uploads still
    // has its request written (or, when that fails, its photo taken back), and the
    // register says which.
    QPointer<PettyCashScreen> screen = _screen;
    const QString bucket = QStringLiteral("petty-cash-receipts");
    // A try of the same request and photo whose outcome is unknown left the photo's
    // object name: the photo is stored under it already, and the repeat sends the same
    // row, which the insert recognises.
    const UnsettledWrite pending(QStringLiteral("petty cash request"), inputWithPhoto(row, photo, photoName));
    // Only a photo leaves an object name behind, so a request without one has nothing to look up.
    const std::optional<QStringList> kept = photo ? pending.kept() : std::nullopt;
    QString uploaded;
    // Set before the first co_await, so no tap can slip in between the check at the top and this
    // point.
    _submitting = true;
    _submit->setEnabled(false);
    // The exception is carried out of the handler because C++ allows no co_await inside a catch
    // block, and taking back the photo needs one.
    std::exception_ptr failure;
    try {
        if (photo) {
            // Exactly one kept name means that the photo can be reused; with anything else it is
            // uploaded under a fresh name.
            const bool stored = kept && kept->size() == 1;
            const QString path = stored
                ? kept->front()
                : pettyReceiptObjectName(platform::clock().nowUtc().toMSecsSinceEpoch(), photoName);
            if (!stored)
                co_await cashUpload(bucket, path, *photo);
            // Set only once the photo is known to be stored. If the upload itself throws, this
            // stays empty and the clean-up below neither records nor removes anything.
            uploaded = path;
            // Added after inputWithPhoto was given the row, so the object name, which differs from
            // one upload to the next, is no part of the input by which a repeat is recognised.
            row["receipt_path"] = platform::toUtf8(path);
        }
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("petty_cash"))
            .insert(row)
            .execute();
        // Reached only when the insert did not throw.
        pending.settled();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString why = cashErrorText(failure);
        // Hands over the object name together with the failure, so that a repeat of the same input
        // can get it back from kept().
        if (!uploaded.isEmpty())
            pending.failed(failure, { uploaded });
        if (!uploaded.isEmpty() && !outcomeUnknown(failure)) {
            // No request points at the photo: it goes again. (A request whose outcome
            // is unknown may point at it: it stays for the repeat.)
            const QStringList gone { uploaded };
            // A failed removal is swallowed: the user is told why the request was not saved, which
            // is the failure that matters to them.
            try {
                co_await platform::backend::BackendClient::instance().storage(bucket).remove(gone);
            } catch (...) {
            }
        }
        const QString text = failureLine(QStringLiteral("Could not save request: "), why);
        // With the sheet gone there is nobody to receive submitFinished, so the register shows the
        // message if it is still open.
        if (!self) {
            if (screen)
                platform::ui::showSnackBar(screen, text, colmera::danger);
            co_return;
        }
        // Unlocks the sheet with all inputs intact, so the user can send the same request again.
        self->_submitting = false;
        self->_submit->setEnabled(true);
        platform::ui::showSnackBar(self, text, colmera::danger);
        emit self->submitFinished(false);
        co_return;
    }
    if (self) {
        // Emitted before close(), since closing leads to the deletion of the sheet.
        emit self->submitFinished(true);
        self->close();
    } else if (screen) {
        platform::ui::showSnack(
            screen, platform::ui::SnackTone::Success, app::tr(QStringLiteral("Request saved")));
    }
    // Loads the register again so the new row and totals appear, whether or not the sheet was
    // still open.
    if (screen)
        co_await screen->_load();
}

// --- the register

PettyCashScreen::ApprovalPrompt& PettyCashScreen::approvalPrompt()
{
    // One prompt for all screens, created on first use. The reference lets a caller put another in
    // its place, and _approve calls whatever is set at that moment.
    static ApprovalPrompt prompt = pettyDefaultPrompt;
    return prompt;
}

PettyCashScreen::PettyCashScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PettyCashScreen"));
    // This column and the top bar stay for the life of the screen; rebuild() replaces only the
    // body beneath them.
    _col = screenColumn(this);
    _col->addWidget(new AppTopBar(
        QStringLiteral("Petty Cash"), QStringLiteral("Head office & branch cash management"), nullptr, this));
    QPointer<PettyCashScreen> self(this);
    // The action is the screen's own: it goes with the screen.
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    ScreenUsage::logVisit(QStringLiteral("petty_cash"));
    // A change during a load is skipped, because the end of the load is given rebuild() to run
    // anyway.
    connect(&AppState::instance(), &AppState::changed, this, [self] {
        if (self && !self->_loading)
            self->rebuild();
    });
    rebuild();
    _load();
}

bool PettyCashScreen::canDecide() const
{
    return cashRoleDecides();
}

// Index 0 is Pending and any other is History. The index lives in _tab because the tab bar itself
// is made anew on each redraw.
void PettyCashScreen::setTab(int index)
{
    _tab = index;
    rebuild();
}

// Shows the loading state at once and then hands the read to _loads. Rows, branches and totals
// change only on success, so after a failure the previous figures are still there, with the reason
// shown.
QCoro::Task<LoadOutcome> PettyCashScreen::_load()
{
    _loading = true;
    rebuild();
    return _loads.run(
        this, readPettyCash,
        [](PettyCashScreen& s, PettyRead read) {
            // Also records how many rows could not be read; rebuild() shows that as a note above
            // the tabs.
            s._rows = rowsOf(read.rows, &s._unreadRows);
            s._branches = std::move(read.branches);
            const PettyTotals t = pettyTotalsOf(s._rows);
            s._pendingTotal = t.pending;
            s._approvedTotal = t.approved;
            // Comes last because it redraws, and the redraw needs the new rows and totals in
            // place.
            settleLoad(&s, s._loading, &PettyCashScreen::rebuild);
        },
        [](PettyCashScreen& s, const std::exception_ptr& e) {
            settleLoad(&s, s._loading, &PettyCashScreen::rebuild,
                failureLine(QStringLiteral("Could not load petty cash: "), cashErrorText(e)));
        });
}

// Takes the row by value: the coroutine outlives the card whose button started it. The order is
// prompt, check of the amount, then the write through the shared decision flow.
QCoro::Task<> PettyCashScreen::_approve(Json row)
{
    QPointer<PettyCashScreen> self(this);
    const QString id = rowText(row, "id");
    // A decision on this request is already under way, so not even the prompt is opened.
    if (_deciding.contains(id))
        co_return;
    const double requested = rowNumber(row, "amount");
    const std::optional<QString> typed = approvalPrompt()(this, requested, pettyPrefill(requested));
    // The prompt ran an event loop in which the screen may have been destroyed, so self is checked
    // before any member is used again.
    if (!self || !typed)
        co_return;
    const std::optional<double> approved = pettyApprovedAmount(*typed, requested);
    if (!approved) {
        platform::ui::showSnack(self, platform::ui::SnackTone::Warning,
            app::tr(QStringLiteral("Enter a valid approved amount (above 0)")));
        co_return;
    }
    Json values = Json::object();
    values["status"] = "approved";
    values["approved_at"] = platform::toUtf8(cashLocalStamp());
    // Written even when it equals the request, so later reads need not fall back on the requested
    // amount.
    values["approved_amount"] = *approved;
    co_await cashDecideOnScreen(
        self->_decisionFlow(app::tr(QStringLiteral("Could not approve: "))), QStringLiteral("petty_cash"), id,
        std::move(values));
}

// Needs no prompt and writes the status alone; approved_amount and approved_at are not touched.
QCoro::Task<> PettyCashScreen::_reject(Json row)
{
    const QString id = rowText(row, "id");
    if (_deciding.contains(id))
        co_return;
    Json values = Json::object();
    values["status"] = "rejected";
    co_await cashDecideOnScreen(
        _decisionFlow(app::tr(QStringLiteral("Could not reject: "))), QStringLiteral("petty_cash"), id,
        std::move(values));
}

// Bundles what the shared decision code needs from this screen: the ids in progress, how to
// redraw, how to load again, the decided signal and the words for a failure. The lambdas hold a
// bare this, so they may run only while the screen exists.
CashDecisionFlow PettyCashScreen::_decisionFlow(const QString& failureWords)
{
    return { this, &_deciding, [this] { rebuild(); }, [this]() -> QCoro::Task<> { co_await _load(); },
        [this] { emit decided(); }, failureWords };
}

// Uses the same bucket that submit() uploads to. The path is taken by value because the card it
// came from may be replaced while the link is being fetched.
QCoro::Task<> PettyCashScreen::_viewReceipt(QString path)
{
    QPointer<PettyCashScreen> self(this);
    try {
        co_await cashOpenSignedLink(QStringLiteral("petty-cash-receipts"), path);
    } catch (...) {
        const QString why = cashErrorText(std::current_exception());
        if (self)
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Could not open receipt: "), why), colmera::danger);
    }
}

PettyRequestSheet* PettyCashScreen::_newRequest()
{
    // Asking again while a sheet is there returns that sheet, so typed input is kept and no second
    // one is stacked on it.
    if (_sheet)
        return _sheet;
    // The sheet copies the branch names into its picker now; a later load does not change an open
    // sheet.
    _sheet = new PettyRequestSheet(this, _branches);
    _sheet->open();
    return _sheet;
}

// Throws the body away and builds it again from the fields. Anything that has to survive a redraw
// must therefore live in a member, as _tab does, and not in a widget.
void PettyCashScreen::rebuild()
{
    QVBoxLayout* col = replaceBody(_col, _body, this, false, QStringLiteral("pettyBody"));

    auto* strip = new QWidget(_body);
    auto* sh = new QHBoxLayout(strip);
    sh->setContentsMargins(16, 10, 16, 10);
    sh->setSpacing(10);
    sh->addWidget(
        _statBox(pettyThousands(_pendingTotal), QStringLiteral("Pending"), colmera::warning, strip), 1);
    sh->addWidget(
        _statBox(pettyThousands(_approvedTotal), QStringLiteral("Approved"), colmera::success, strip), 1);
    sh->addWidget(
        _statBox(QString::number(_rows.size()), QStringLiteral("Total Requests"), invInk(colmera::accent), strip), 1);
    col->addWidget(strip);
    if (QWidget* unread = unreadRowsNote(_unreadRows, _body))
        col->addWidget(unread);

    // Only the exact status "pending" goes to the first tab; every other value goes to History, so
    // no loaded row is left out of both.
    Rows pending, history;
    for (const Json& r : _rows)
        (rowText(r, "status") == QLatin1String("pending") ? pending : history).push_back(r);
    auto* tabs = new QTabBar(_body);
    tabs->setObjectName(QStringLiteral("pettyTabs"));
    tabs->setExpanding(true);
    tabs->setDrawBase(false);
    tabs->addTab(app::tr(QStringLiteral("Pending")) + QStringLiteral(" (") + QString::number(pending.size())
        + QLatin1Char(')'));
    tabs->addTab(app::tr(QStringLiteral("History")));
    tabs->setCurrentIndex(_tab);
    underlineTabLook(tabs, invInk(colmera::accent), colmera::scheme().mutedText);
    QPointer<PettyCashScreen> self(this);
    // Connected after setCurrentIndex, so restoring the tab triggers nothing. The switch is queued
    // because setTab() rebuilds the body and with it the tab bar that is sending the signal.
    connect(tabs, &QTabBar::currentChanged, this, [self](int i) {
        if (self && i != self->_tab)
            QMetaObject::invokeMethod(
                self,
                [self, i] {
                    if (self)
                        self->setTab(i);
                },
                Qt::QueuedConnection);
    });
    col->addWidget(tabs);

    // Only the list gives way to the loading display; the boxes and tabs stay and show the
    // previous figures until the load ends.
    if (_loading)
        col->addWidget(new LoadingWidget({}, _body), 1);
    else
        col->addWidget(
            _tab == 0 ? _buildList(pending, canDecide(), _body) : _buildList(history, false, _body), 1);

    addFabRow(col, revenueFab(
                       app::tr(QStringLiteral("New Request")), QStringLiteral("newRequest"),
                       [self] {
                           if (self)
                               self->_newRequest();
                       },
                       _body));
}

QWidget* PettyCashScreen::_statBox(
    const QString& value, const QString& caption, const QColor& color, QWidget* parent)
{
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* val = pettyText(value, 16, QFont::Bold, color, inner);
    val->setObjectName(QStringLiteral("statValue"));
    v->addWidget(val);
    v->addWidget(pettyText(app::tr(caption), 11, QFont::Normal, colmera::scheme().mutedText, inner));
    AppCard::Options o;
    o.padding = QMargins(12, 10, 12, 10);
    o.borderColor = color;
    auto* card = new AppCard(inner, o, parent);
    // Uses the untranslated caption, so the object name is the same in every language.
    card->setObjectName(QStringLiteral("stat_") + caption);
    return card;
}

// Draws either tab. The decisions flag is what separates them: History passes false, and Pending
// passes whether the user may decide.
QWidget* PettyCashScreen::_buildList(const Rows& rows, bool decisions, QWidget* parent)
{
    if (rows.empty())
        return emptyListNote(app::tr(QStringLiteral("No requests")), parent, QStringLiteral("noRequests"));
    return cardColumnScroll(
        rows, [this, decisions](const Json& r, QWidget* page) { return _card(r, decisions, page); }, parent,
        QMargins(16, 10, 16, 16));
}

QWidget* PettyCashScreen::_card(const Json& row, bool decisions, QWidget* parent)
{
    // A row without a status is drawn as pending.
    const QString status = rowField(row, "status").is_null() ? QStringLiteral("pending") : rowText(row, "status");
    const QColor color = pettyStatusColor(status);
    const QString id = rowText(row, "id");
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* top = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(pettyText(rowText(row, "description"), 14, QFont::Bold, colmera::scheme().ink, inner));
    const Json& branch = rowField(row, "branches");
    // Without a nested branch object the name stays empty and the card reads "Head Office".
    const QString branchName = branch.is_object() ? rowText(branch, "name") : QString();
    names->addWidget(pettyText((branchName.isEmpty() ? app::tr(QStringLiteral("Head Office")) : branchName)
            + QStringLiteral(" · ") + app::tr(rowText(row, "direction")),
        11, QFont::Normal, colmera::scheme().mutedText, inner));
    top->addLayout(names, 1);
    auto* amounts = new QVBoxLayout;
    amounts->setSpacing(1);
    const double amount = rowNumber(row, "amount");
    const Json& approvedJ = rowField(row, "approved_amount");
    // Two figures appear only when the grant differs from the request: 450 approved out of 500
    // shows 450 in bold with "Requested: 500" beneath. An equal grant shows one figure.
    if (status == QLatin1String("approved") && !approvedJ.is_null() && toNum(approvedJ) != amount) {
        auto* a = pettyText(cashWholeMoney(toNum(approvedJ)), 14, QFont::Bold, colmera::scheme().ink, inner);
        a->setObjectName(QStringLiteral("amountText"));
        amounts->addWidget(a, 0, Qt::AlignTrailing);
        amounts->addWidget(pettyText(app::tr(QStringLiteral("Requested")) + QStringLiteral(": ")
                                   + wholeText(roundHalfAway(amount)),
                               10, QFont::Normal, colmera::scheme().mutedText, inner),
            0, Qt::AlignTrailing);
    } else {
        auto* a = pettyText(cashWholeMoney(amount), 14, QFont::Bold, colmera::scheme().ink, inner);
        a->setObjectName(QStringLiteral("amountText"));
        amounts->addWidget(a, 0, Qt::AlignTrailing);
    }
    top->addLayout(amounts);
    v->addLayout(top);
    const QString category = rowText(row, "category");
    const QString receipt = rowText(row, "receipt_path");
    QPointer<PettyCashScreen> self(this);
    if (!category.isEmpty() || !receipt.isEmpty()) {
        auto* h = new QHBoxLayout;
        if (!category.isEmpty())
            h->addWidget(cashPill(pettyCategoryLabel(category), invInk(colmera::accent), inner));
        if (!receipt.isEmpty()) {
            auto* link = new QPushButton(app::tr(QStringLiteral("Receipt")), inner);
            link->setObjectName(QStringLiteral("receipt_") + id);
            cashLinkLook(link);
            connect(link, &QPushButton::clicked, this, [self, receipt] {
                if (self)
                    self->_viewReceipt(receipt);
            });
            h->addWidget(link);
        }
        h->addStretch();
        v->addLayout(h);
    }
    if (decisions && status == QLatin1String("pending")) {
        auto* h = new QHBoxLayout;
        const bool busy = _deciding.contains(id);
        // The buttons need their own copy, because row refers into a list that is local to
        // rebuild() and gone by the time of a click.
        const Json copy = row;
        h->addWidget(cashDecisionButton(app::tr(QStringLiteral("Reject")), QStringLiteral("reject_") + id,
                         colmera::danger, CashDecisionLook::Outlined, busy,
                         [self, copy] {
                             if (self)
                                 self->_reject(copy);
                         },
                         inner),
            1);
        h->addWidget(cashDecisionButton(app::tr(QStringLiteral("Approve")), QStringLiteral("approve_") + id,
                         colmera::success, CashDecisionLook::Filled, busy,
                         [self, copy] {
                             if (self)
                                 self->_approve(copy);
                         },
                         inner),
            1);
        v->addLayout(h);
    } else {
        // Shown for decided requests, and also for pending ones when the user may not decide, so
        // each card ends in either buttons or a status.
        v->addWidget(cashPill(statusText(status).toUpper(), color, inner), 0, Qt::AlignLeading);
    }
    AppCard::Options o;
    o.borderColor = color;
    auto* card = new AppCard(inner, o, parent);
    card->setObjectName(QStringLiteral("request_") + id);
    return card;
}

QUILLORA_REGISTER_SCREEN(PettyCashScreen)

} // namespace app
