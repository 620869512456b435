/*
 * Lists the documents to sign with their counts and status filters, and lets the signed-in user
 * sign one or file a new draft from a bottom sheet. Signing takes two separate writes, the
 * document's status and then the signature row; esignSign() orders them, handles lost answers and
 * undoes the first when the second is known to have failed. Documents left in doubt are noted in a
 * process-wide map, so that a later try can send the same signature row again. _confirmSign()
 * turns the outcome or exception into a message for the user. Rows flow from _load() through the
 * filter into _docCard(), whose Sign button passes on its own copy of the document.
 */
#include "app/screens/hr/esign_screen.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/screen_scaffold.h"

#include "app/app_state.h"
#include "app/core/widgets/submit_guard.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/utils/write_steps.h"
#include <QHash>
#include <QUuid>
#include "app/screens/hr/hr_cases_ui.h"
#include "app/screens/hr/hr_kit.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/hr/schedule_kit.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

std::string esignU8(const QString& s)
{
    return platform::toUtf8(s);
}

// The chip keeps no state of its own: its look is fixed by on when it is built, so a changed
// filter shows once the chips are built anew.
QPushButton* esignChip(const QString& label, bool on, QWidget* parent)
{
    const colmera::Scheme& s = colmera::scheme();
    auto* c = new QPushButton(label, parent);
    c->setCursor(Qt::PointingHandCursor);
    hrOutlinedButtonLook(c, on ? colmera::accent : s.surface, on ? colmera::white : s.mutedText,
        on ? colmera::accent : s.line, 14, QStringLiteral("padding:5px 14px;font-weight:600;"));
    return c;
}

// The label arrives untranslated, because it also forms the object name: "stat:Pending" stays the
// same in every language. The caption is translucent white and needs a dark background.
QWidget* esignStat(const QString& value, const QString& label, const QColor& color, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto* v = peopleText(value, 22, QFont::Bold, color, w);
    v->setObjectName(QStringLiteral("stat:") + label);
    v->setHAlign(Qt::AlignHCenter);
    col->addWidget(v);
    auto* l = peopleText(app::tr(label), 12, QFont::Normal, colmera::withOpacity(colmera::white, 0.6), w);
    l->setHAlign(Qt::AlignHCenter);
    col->addWidget(l);
    return w;
}

// Every document to sign, newest first, read page by page.
QCoro::Task<Rows> readEsignDocuments()
{
    // The order is set on each page's query, since ranges cut from unordered reads would not line
    // up and could repeat or miss rows.
    co_return co_await fetchAllRows([](int first, int last) {
        return platform::backend::BackendClient::instance()
            .from(QStringLiteral("esign_documents"))
            .select(QStringLiteral("id, title, doc_type, status, file_path, branch_id, created_at"))
            .order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending)
            .range(first, last)
            .execute();
    });
}

} // namespace

// A document without a status counts as a draft for display. esignSign() reads the raw field
// instead, because it has to compare with, and restore, what is really stored.
QString esignStatusOf(const Json& doc)
{
    const QString s = rowText(doc, "status");
    return s.isEmpty() ? QStringLiteral("draft") : s;
}

QString esignTypeOf(const Json& doc)
{
    const QString t = rowText(doc, "doc_type");
    return t.isEmpty() ? QStringLiteral("contract") : t;
}

// Draft and any status not named here share the warning colour.
QColor esignStatusColor(const QString& status)
{
    if (status == QLatin1String("signed"))
        return colmera::success;
    if (status == QLatin1String("sent"))
        return colmera::info;
    return colmera::warning;
}

Rows esignVisible(const Rows& docs, const QString& filter)
{
    return hrRowsByStatus(docs, filter);
}

// Whatever is not exactly "signed" is pending, so the two counts add up to the total: one signed,
// one sent and one without a status give 3 documents, 1 signed and 2 pending.
EsignCounts esignCounts(const Rows& docs)
{
    EsignCounts c;
    c.documents = int(docs.size());
    for (const Json& d : docs) {
        if (rowText(d, "status") == QLatin1String("signed"))
            ++c.signedCount;
        else
            ++c.pending;
    }
    return c;
}

// Builds the signature row without an id, which esignSign() adds. The signer's name comes from the
// signed-in account and cannot be passed in. Throws EsignRefused when there is no account or name,
// or when the signature is blank; nothing has been written by then.
Json esignSignatureRow(const QString& documentId, const QString& role, const QString& signature)
{
    const CasesAccount account = casesSignedInAccount();
    if (account.userId.isEmpty() || account.name.trimmed().isEmpty())
        throw EsignRefused("Sign in to sign documents");
    if (signature.trimmed().isEmpty())
        throw EsignRefused("Type your signature");
    Json row;
    row["document_id"] = esignU8(documentId);
    row["signer_name"] = esignU8(account.name.trimmed());
    // A blank role leaves the column out of the row instead of storing an empty text.
    if (!role.trimmed().isEmpty())
        row["signer_role"] = esignU8(role.trimmed());
    // This is the time the row was built, in UTC, not the time the insert arrived; a row that is
    // sent again keeps it.
    row["signed_at"] = esignU8(platform::clock().nowUtc().toString(Qt::ISODateWithMs));
    row["signature_text"] = esignU8(signature.trimmed());
    return row;
}

namespace {

// Documents marked signed by a try whose signature's outcome is not known, with the
// status they had before: a retry finds them signed and stores the signature.
struct EsignUnsettled {
    QString seen; // the status before the mark
    Json signature; // the signature row sent (same id and time again)
};

// Keyed by document id and held in a function-local static, so the notes outlast the sheet and the
// screen but not the process.
QHash<QString, EsignUnsettled>& esignMarksUnsettled()
{
    static QHash<QString, EsignUnsettled> marks;
    return marks;
}

} // namespace

// Returns Signed when both the mark and the signature are stored, and AlreadySigned when the
// document was signed other than by an unsettled try of this process. Every other end is an
// exception: WriteStepsUnknown means a write may or may not have happened, and its text says which
// one.
QCoro::Task<EsignOutcome> esignSign(Json doc, QString role, QString signature)
{
    // Built before any write, so a refused signature leaves the document untouched.
    Json signatureRow = esignSignatureRow(rowText(doc, "id"), role, signature);
    // The id is chosen here rather than by the database, so that a row whose insert went
    // unanswered can be sent again under the same id.
    signatureRow["id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    const QString docId = rowText(doc, "id");
    QString seen = rowText(doc, "status");
    // A document an earlier try marked signed without knowing whether its signature
    // followed: this try stores the signature, it does not mark the document again.
    const bool markedBefore = esignMarksUnsettled().contains(docId);
    // Signed, with no note of an unsettled try: somebody's signature is already there, so nothing
    // is written.
    if (seen == QLatin1String("signed") && !markedBefore)
        co_return EsignOutcome::AlreadySigned;
    if (markedBefore) {
        const EsignUnsettled& earlier = esignMarksUnsettled()[docId];
        // The document now reads "signed" because of the earlier mark. If it was "sent" before,
        // seen becomes "sent" again; otherwise a later undo would set it back to "signed".
        if (seen == QLatin1String("signed"))
            seen = earlier.seen;
        // The earlier row replaces the one just built, including the role and signature typed at
        // that time.
        if (earlier.signature.is_object())
            signatureRow = earlier.signature; // its id and time: a repeat is recognised
    }
    Json status;
    status["status"] = "signed";
    // The status first, read back when its answer is lost; then the signature (an insert
    // that reads itself back by id). The document goes back only when the signature is
    // known not to be stored.
    if (!(markedBefore && rowText(doc, "status") == QLatin1String("signed"))) {
        // Passing seen ties the mark to the status this try started from, so a document changed
        // meanwhile is not overwritten. The step is skipped only when an earlier try left a note
        // and the document already reads signed.
        const WriteStep marked = co_await casesDecideStep(QStringLiteral("esign_documents"), docId, seen, status);
        if (marked.unknown()) {
            // Noted before throwing: if the mark did land, the next read shows the document as
            // signed, and without the note it would be taken for finished although it has no
            // signature.
            esignMarksUnsettled().insert(docId, EsignUnsettled { seen, signatureRow });
            throw WriteStepsUnknown(marked.failure,
                app::tr(QStringLiteral("Not known: whether the document was marked signed. No signature was stored.")));
        }
        // The mark is known to have failed, so there is nothing to undo and the signature is not
        // attempted.
        if (!marked.ok())
            throwWriteStepFailure(marked);
        // An answer of 0 means no row still had the expected status: someone else got there first.
        // A step settled by reading back is not judged by this number.
        if (!marked.readBack && toNum(marked.answer) == 0)
            co_return EsignOutcome::AlreadySigned;
    }
    // The exception is stored and handled after the try block because co_await is not allowed
    // inside a catch handler, and undoing the mark has to await a write.
    std::exception_ptr failure;
    try {
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("esign_signatures"))
            .insert(signatureRow)
            .execute();
    } catch (...) {
        failure = std::current_exception();
    }
    // Both writes are in. With the note gone, the next attempt on this document is answered with
    // AlreadySigned.
    if (!failure)
        esignMarksUnsettled().remove(docId);
    // The signature may have been stored and only the answer lost, so the mark is left in place;
    // undoing it could leave a stored signature on an unsigned document. The row is kept so that
    // the same id goes out again.
    if (failure && writeOutcomeUnknown(failure)) {
        esignMarksUnsettled().insert(docId, EsignUnsettled { seen, signatureRow });
        throw WriteStepsUnknown(failure, app::tr(QStringLiteral("Not known: whether the signature was stored.")),
            app::tr(QStringLiteral("The document reads signed; signing it again stores the signature once.")));
    }
    if (failure) {
        // Without its signature the document goes back to what it was.
        Json back;
        // An empty seen stands for a document without a status, which gets null back rather than
        // an empty text.
        back["status"] = seen.isEmpty() ? Json(nullptr) : Json(esignU8(seen));
        // The undo expects "signed", the value the mark has set, so a status changed by someone
        // else since then is left alone.
        const WriteStep undone
            = co_await casesDecideStep(QStringLiteral("esign_documents"), rowText(doc, "id"), QStringLiteral("signed"), back);
        if (undone.unknown())
            throw WriteStepsUnknown(undone.failure,
                app::tr(QStringLiteral("Not known: whether the document was set back to unsigned. The signature was not stored.")));
        // The document is back where it began, so the next try starts afresh with a new id and
        // time.
        if (undone.ok())
            esignMarksUnsettled().remove(docId);
        // The undo failed as well. This message replaces the insert's error, because the user must
        // learn that the document reads signed without a signature.
        if (!undone.ok())
            throw std::runtime_error(esignU8(
                QStringLiteral("the signature was not stored and the document still reads signed (%1)")
                    .arg(writeStepFailure(undone))));
        // With the mark undone, the insert's own error is all that is left to report.
        std::rethrow_exception(failure);
    }
    co_return EsignOutcome::Signed;
}

EsignScreen::EsignScreen(QWidget* parent)
    : HrRegisterScreen(QStringLiteral("EsignScreen"), parent)
{
    rebuild();
    _load();
}

QCoro::Task<LoadOutcome> EsignScreen::_load()
{
    // Both flags are reset before the redraw, so a retry replaces the failed state with the
    // loading one at once.
    _loading = true;
    _loadFailed = false;
    rebuild();
    // A failed read is shown as the failed state in place of the list, not in a snack bar.
    return _loads.run(
        this, readEsignDocuments,
        [](EsignScreen& s, Rows rows) {
            s._rows = std::move(rows);
            settleLoad(&s, s._loading, &EsignScreen::rebuild);
        },
        [](EsignScreen& s, const std::exception_ptr&) {
            // _rows keeps what it held; rebuild() tests this flag before it looks at the rows, so
            // old documents are not shown as current.
            s._loadFailed = true;
            settleLoad(&s, s._loading, &EsignScreen::rebuild);
        });
}

// Clears the column and draws one of three bodies: loading, failed, or the summary with filters
// and cards. The top bar and the New Document button are there in each of them, so a document can
// be added even after a failed read.
void EsignScreen::rebuild()
{
    casesClear(_col);
    QPointer<EsignScreen> self(this);
    const colmera::Scheme& s = colmera::scheme();
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("E-Signatures")),
        app::tr(QStringLiteral("Contract & PO signing")), nullptr, this));
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
    } else if (_loadFailed) {
        auto* w = new QWidget(this);
        w->setObjectName(QStringLiteral("failedState"));
        auto* col = new QVBoxLayout(w);
        col->addStretch();
        col->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::NoWifi, s.mutedText, 48, w), 0,
            Qt::AlignHCenter);
        auto* t = peopleText(app::tr(QStringLiteral("Could not load documents")), 16, QFont::Bold, s.ink, w);
        t->setHAlign(Qt::AlignHCenter);
        col->addWidget(t);
        auto* h = peopleText(app::tr(QStringLiteral("Check your connection and try again.")), 13,
            QFont::Normal, s.mutedText, w);
        h->setHAlign(Qt::AlignHCenter);
        col->addWidget(h);
        auto* retry = casesButton(app::tr(QStringLiteral("Retry")), colmera::accent, true, w);
        retry->setObjectName(QStringLiteral("retry"));
        retry->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Refresh, colmera::white, 16));
        connect(retry, &QPushButton::clicked, w, [self] {
            if (self)
                self->_load();
        });
        col->addWidget(retry, 0, Qt::AlignHCenter);
        col->addStretch();
        _col->addWidget(w, 1);
    } else {
        QWidget* host = nullptr;
        QVBoxLayout* list = hrListColumn(&host, 8);
        // Summary over every document, whatever the filter.
        const EsignCounts counts = esignCounts(_rows);
        auto* summary = new QWidget(host);
        summary->setObjectName(QStringLiteral("esignSummary"));
        summary->setAttribute(Qt::WA_StyledBackground);
        hrBandLook(summary, colmera::ink, 16);
        auto* figures = new QHBoxLayout(summary);
        figures->setContentsMargins(12, 14, 12, 14);
        auto divider = [summary] {
            auto* d = new QWidget(summary);
            d->setFixedSize(1, 36);
            d->setAttribute(Qt::WA_StyledBackground);
            // 40 of 255 is an opacity of about 0.16, a faint line on the dark band.
            hrFillLook(d, colmera::withOpacity(colmera::white, 40 / 255.0));
            return d;
        };
        figures->addWidget(esignStat(QString::number(counts.documents), QStringLiteral("Documents"),
                               colmera::white, summary),
            1);
        figures->addWidget(divider());
        // The band is filled with ink and carries white text, so the coloured figures come from
        // the dark palette whatever the current scheme is.
        figures->addWidget(
            esignStat(QString::number(counts.pending), QStringLiteral("Pending"), colmera::darkColors.warning, summary),
            1);
        figures->addWidget(divider());
        figures->addWidget(esignStat(QString::number(counts.signedCount), QStringLiteral("Signed"),
                               colmera::darkColors.success, summary),
            1);
        list->addWidget(summary);
        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        // These untranslated words are the filter values compared with _filter and used in the
        // object names; only the chip's label is translated.
        for (const QString f : { QStringLiteral("All"), QStringLiteral("Draft"), QStringLiteral("Sent"),
                 QStringLiteral("Signed") }) {
            QPushButton* c = esignChip(app::tr(f), f == _filter, host);
            c->setObjectName(QStringLiteral("filter:") + f);
            hrFilterOnClick(c, this, f);
            chips->addWidget(c);
        }
        chips->addStretch();
        list->addLayout(chips);
        const Rows shown = esignVisible(_rows, _filter);
        // Also reached when documents exist but none has the chosen status.
        if (shown.empty()) {
            list->addSpacing(60);
            list->addWidget(
                new platform::ui::GlyphWidget(platform::ui::Glyph::Calendar, s.mutedText, 48, host), 0,
                Qt::AlignHCenter);
            auto* t = peopleText(app::tr(QStringLiteral("No documents yet")), 15, QFont::Bold, s.ink, host);
            t->setObjectName(QStringLiteral("emptyText"));
            t->setHAlign(Qt::AlignHCenter);
            list->addWidget(t);
            auto* h = peopleText(app::tr(QStringLiteral("Tap + to add a contract or PO to sign")), 13,
                QFont::Normal, s.mutedText, host);
            h->setHAlign(Qt::AlignHCenter);
            list->addWidget(h);
        }
        // The cast is unchecked and relies on peopleScroll() returning a QScrollArea behind its
        // QWidget pointer. The scroll area has to exist before the cards, because feedRowsAsSeen()
        // takes it.
        auto* scroll = static_cast<QScrollArea*>(peopleScroll(host, this));
        feedRowsAsSeen(scroll, list, shown, [this, host](const Json& d) { return _docCard(d, host); });
        list->addStretch();
        _col->addWidget(scroll, 1);
    }
    _col->addWidget(
        scheduleFab(app::tr(QStringLiteral("New Document")), QStringLiteral("addDocument"), this, [self] {
            if (self)
                self->_addDocument();
        }));
}

QWidget* EsignScreen::_docCard(const Json& doc, QWidget* parent)
{
    const colmera::Scheme& s = colmera::scheme();
    const QString status = esignStatusOf(doc);
    const QString type = esignTypeOf(doc);
    const QColor c = esignStatusColor(status);
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* tile = new QWidget(body);
    tile->setFixedSize(40, 40);
    tile->setAttribute(Qt::WA_StyledBackground);
    hrRoundedFill(tile, colmera::withOpacity(colmera::accent, 0.12));
    auto* tl = new QHBoxLayout(tile);
    tl->setContentsMargins(0, 0, 0, 0);
    // Any type other than "po" gets the contract's look, here and in the subtitle below.
    tl->addWidget(new platform::ui::GlyphWidget(
                      type == QLatin1String("po") ? platform::ui::Glyph::Shop : platform::ui::Glyph::Info,
                      colmera::accent, 20, tile),
        0, Qt::AlignCenter);
    row->addWidget(tile);
    auto* mid = new QVBoxLayout;
    mid->setSpacing(2);
    auto* title = peopleText(rowText(doc, "title"), 14, QFont::Bold, s.ink, body);
    title->setObjectName(QStringLiteral("docTitle"));
    mid->addWidget(title);
    QString sub = type == QLatin1String("po") ? app::tr(QStringLiteral("Purchase Order"))
                                              : app::tr(QStringLiteral("Contract"));
    const QString created = rowText(doc, "created_at");
    // The first ten characters of an ISO timestamp are its yyyy-MM-dd date. It is shown as stored,
    // with no shift to local time, and a shorter value is left out.
    if (created.size() >= 10)
        sub += QStringLiteral(" · ") + created.left(10);
    mid->addWidget(peopleText(sub, 12, QFont::Normal, s.mutedText, body));
    const QString path = rowText(doc, "file_path");
    if (casesIsOpenable(path)) {
        // Only an https reference opens; anything else is shown, never launched.
        auto* open = new QPushButton(app::tr(QStringLiteral("Open document")), body);
        open->setObjectName(QStringLiteral("openDocument"));
        open->setFlat(true);
        paintLink(open, colmera::accentInk(), QStringLiteral("text-align:left;padding:0;"));
        connect(open, &QPushButton::clicked, body, [path] { casesOpenDocument(path); });
        mid->addWidget(open, 0, Qt::AlignLeading);
    } else if (!path.isEmpty()) {
        mid->addWidget(peopleText(path, 11, QFont::Normal, s.mutedText, body));
    }
    row->addLayout(mid, 1);
    auto* end = new QVBoxLayout;
    end->setSpacing(4);
    end->addWidget(casesBadge(status, c, body), 0, Qt::AlignTrailing);
    // Draft, sent and unknown statuses can all be signed; only "signed" swaps the button for a
    // tick.
    if (status == QLatin1String("signed")) {
        end->addWidget(
            new platform::ui::GlyphWidget(platform::ui::Glyph::CheckCircle, colmera::success, 18, body), 0,
            Qt::AlignTrailing);
    } else {
        auto* sign = new QPushButton(app::tr(QStringLiteral("Sign")), body);
        sign->setObjectName(QStringLiteral("sign"));
        sign->setFlat(true);
        sign->setCursor(Qt::PointingHandCursor);
        hrLinkLook(sign, colmera::accentInk(), 600);
        QPointer<EsignScreen> self(this);
        // doc is captured by value, since the reference does not last until the click. The copy
        // holds the status as it was when the card was drawn, and that is what esignSign()
        // compares with.
        connect(sign, &QPushButton::clicked, body, [self, doc] {
            if (self)
                self->_signDocument(doc);
        });
        end->addWidget(sign, 0, Qt::AlignTrailing);
    }
    end->addStretch();
    row->addLayout(end);
    return peopleCard(body, parent, {}, c);
}

platform::ui::BottomSheet* EsignScreen::_signDocument(const Json& doc)
{
    QVBoxLayout* col = nullptr;
    auto* sheet
        = peopleSheet(this, QStringLiteral("signSheet"), app::tr(QStringLiteral("Sign Document")), &col);
    QWidget* body = sheet->content();
    col->addWidget(peopleText(rowText(doc, "title"), 13, QFont::Normal, colmera::mutedText, body));
    // The signer is the signed-in account; its name is shown, not typed.
    const CasesAccount account = casesSignedInAccount();
    col->addWidget(peopleText(QStringLiteral("Signer name"), 12, QFont::DemiBold, colmera::mutedText, body));
    auto* signer = peopleText(account.name, 15, QFont::Bold, colmera::ink, body);
    signer->setObjectName(QStringLiteral("signerName"));
    col->addWidget(signer);
    QLineEdit* role = peopleField(QStringLiteral("Signer role (e.g. GM, Vendor)"), {}, body, col);
    QLineEdit* typed = peopleField(QStringLiteral("Typed signature"), {}, body, col);
    auto* confirm = casesButton(app::tr(QStringLiteral("Confirm signature")), colmera::success, true, body);
    confirm->setObjectName(QStringLiteral("confirmSignature"));
    confirm->setMinimumHeight(48);
    col->addWidget(confirm);
    QPointer<EsignScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // role and typed are raw pointers to fields in the sheet's body, so guard is checked before
    // they are read.
    connect(confirm, &QPushButton::clicked, sheet, [self, guard, doc, role, typed] {
        if (self && guard)
            self->_confirmSign(doc, role->text(), typed->text(), guard);
    });
    sheet->open();
    return sheet;
}

// Returns true only when this call signed the document; a blank signature or a save in progress
// returns false without a message. The arguments are taken by value because the coroutine outlives
// the click that started it.
QCoro::Task<bool> EsignScreen::_confirmSign(
    Json doc, QString role, QString signature, QPointer<platform::ui::BottomSheet> sheet)
{
    if (signature.trimmed().isEmpty() || _saving)
        co_return false;
    QPointer<EsignScreen> self(this);
    QPushButton* button
        = sheet ? sheet->findChild<QPushButton*>(QStringLiteral("confirmSignature")) : nullptr;
    // Tracked apart from the sheet, as the user may close it while the writes are awaited.
    QPointer<QPushButton> btn(button);
    _saving = true;
    if (btn) {
        btn->setEnabled(false);
        btn->setText(app::tr(QStringLiteral("Saving...")));
    }
    try {
        const EsignOutcome outcome = co_await esignSign(doc, role, signature);
        // The writes do not depend on the screen. If it was closed meanwhile, the result is still
        // returned and no member is touched.
        if (!self)
            co_return outcome == EsignOutcome::Signed;
        self->_saving = false;
        if (sheet)
            sheet->close();
        // The list is read again for AlreadySigned too, as the card was then out of date. Awaiting
        // it puts the message after the redraw, and self is checked again because the screen may
        // close during the wait.
        co_await self->_load();
        if (self)
            platform::ui::showSnackBar(self,
                outcome == EsignOutcome::Signed ? app::tr(QStringLiteral("Document signed"))
                                                : app::tr(QStringLiteral("This document was already signed")),
                outcome == EsignOutcome::Signed ? colmera::success : colmera::warning);
        co_return outcome == EsignOutcome::Signed;
    } catch (...) {
        // On failure the sheet stays open with the typed texts, and its button gets its label
        // back. If the sheet is gone, the error is not shown.
        const QString why = friendlyError(std::current_exception());
        if (self)
            self->_saving = false;
        if (btn) {
            btn->setEnabled(true);
            btn->setText(app::tr(QStringLiteral("Confirm signature")));
        }
        if (sheet)
            platform::ui::showSnackBar(sheet, failureLine(QStringLiteral("Could not sign: "), why), colmera::danger);
        co_return false;
    }
}

platform::ui::BottomSheet* EsignScreen::_addDocument()
{
    QVBoxLayout* col = nullptr;
    auto* sheet = peopleSheet(
        this, QStringLiteral("addDocumentSheet"), app::tr(QStringLiteral("New Document")), &col);
    QWidget* body = sheet->content();
    const colmera::Scheme& s = colmera::scheme();
    // Shared because this function returns long before the chips change the value and Save reads
    // it. It starts as "contract", the chip that is checked first.
    auto type = std::make_shared<QString>(QStringLiteral("contract"));
    auto* chips = new QHBoxLayout;
    // A button group is exclusive by default, so checking one type unchecks the other.
    auto* group = new QButtonGroup(body);
    for (const auto& [value, label] : { std::pair { QStringLiteral("contract"), QStringLiteral("Contract") },
             std::pair { QStringLiteral("po"), QStringLiteral("Purchase Order") } }) {
        auto* c = new QPushButton(app::tr(label), body);
        c->setObjectName(QStringLiteral("type:") + value);
        c->setCheckable(true);
        c->setChecked(value == *type);
        hrCheckChipLook(c, s.raised, s.mutedText, QColor(), 12, QStringLiteral("padding:6px 14px;"));
        group->addButton(c);
        // value is a structured binding into the loop's temporary list; the handler keeps this
        // plain copy instead.
        const QString v = value;
        connect(c, &QPushButton::clicked, body, [type, v] { *type = v; });
        chips->addWidget(c);
    }
    chips->addStretch();
    col->addLayout(chips);
    QLineEdit* title = peopleField(app::tr(QStringLiteral("Title")), {}, body, col);
    QLineEdit* path = peopleField(app::tr(QStringLiteral("File path / reference (optional)")), {}, body, col);
    auto* save = casesButton(app::tr(QStringLiteral("Save")), colmera::accent, true, body);
    save->setObjectName(QStringLiteral("saveDocument"));
    save->setMinimumHeight(48);
    col->addWidget(save);
    QPointer<EsignScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    connect(save, &QPushButton::clicked, sheet, [self, guard, type, title, path] {
        if (self && guard)
            self->_saveDocument(title->text(), *type, path->text(), guard);
    });
    sheet->open();
    return sheet;
}

// Returns true when the row was added. A blank title or a save already running returns false
// without a message.
QCoro::Task<bool> EsignScreen::_saveDocument(
    QString title, QString type, QString path, QPointer<platform::ui::BottomSheet> sheet)
{
    if (title.trimmed().isEmpty() || _saving)
        co_return false;
    SubmitGuard busy(sheet ? sheet->findChild<QPushButton*>(QStringLiteral("saveDocument")) : nullptr,
        app::tr(QStringLiteral("Saving...")));
    Json row;
    row["title"] = esignU8(title.trimmed());
    row["doc_type"] = esignU8(type);
    // A new document starts as a draft; within this code only esignSign() moves it to "signed".
    row["status"] = "draft";
    if (!path.trimmed().isEmpty())
        row["file_path"] = esignU8(path.trimmed());
    // With no branch selected the column is left out of the row.
    const std::optional<QString>& branch = AppState::instance().selectedBranchId();
    if (branch)
        row["branch_id"] = esignU8(*branch);
    const bool added = co_await addFromSheet(QStringLiteral("esign_documents"), std::move(row), sheet,
        &_saving, QStringLiteral("Could not save document: "), false);
    // After a success the button stays disabled, so another tap on the sheet cannot file the same
    // document twice. After a failure the user can press Save again.
    if (added)
        busy.keepDisabled();
    co_return added;
}

QUILLORA_REGISTER_SCREEN(EsignScreen)

} // namespace app
