/*
 * Presents an external hiring-assessment service in English or Arabic and opens it in the browser.
 * The page is drawn from fixed text pairs plus two pieces of state, whether an opening is under
 * way and the last error, and it is redrawn whenever these or the app state change. Pressing the
 * button reads the configured address, checks it and hands it to the platform launcher; a failure
 * comes back as an error box above the button.
 */
#include "app/screens/hr/talvessa_screen.h"
#include "app/screens/hr/hr_kit.h"

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/hr/schedule_kit.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/nav/shell_icons.h"
#include "platform/launcher/launcher.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace app {

namespace {

// One text in both languages. The members are bare pointers to string literals, which live as long
// as the program, so copying a pair is cheap and nothing has to be freed.
struct TalvessaText {
    const char* en;
    const char* ar;
};

const TalvessaText kTalvessaTitle { "Recruitment", "التوظيف" };
const TalvessaText kTalvessaSubtitle { "Hiring assessments · Talvessa", "تقييمات التوظيف · Talvessa" };
const TalvessaText kTalvessaBadge { "Free for Quillora", "مجاني لمستخدمي Quillora" };
const TalvessaText kTalvessaBlurb {
    "Hospitality hiring-assessment platform. Screen candidates before the interview "
    "with scenario-based behavioural tests.",
    "منصّة تقييم التوظيف للمطاعم والكافيهات. قيّم المرشّحين قبل المقابلة عبر اختبارات سلوكية قائمة على المواقف."
};
// Each entry is a title and its explanatory line, drawn as one card in this order. The count is
// part of the type: a fifth entry does not compile until the 4 is raised, and a count higher than
// the entries would leave null texts that draw as empty cards.
const std::array<std::pair<TalvessaText, TalvessaText>, 4> kTalvessaFeatures { {
    { { "Role-based assessments", "تقييمات حسب الدور" },
        { "Ten position groups, from Busboy to Restaurant Manager",
            "عشر فئات وظيفية من الكومي إلى مدير الفرع" } },
    { { "Red-flag detection", "كشف المؤشرات الحمراء" },
        { "Surfaces dishonesty, blame-shifting and low accountability",
            "يرصد عدم الأمانة وإلقاء اللوم وضعف المسؤولية" } },
    { { "Single-use codes", "أكواد استخدام واحد" },
        { "A timed, one-time code per candidate keeps results honest",
            "كود مؤقت لكل مرشّح لضمان نزاهة التقييم" } },
    { { "HR dashboard", "لوحة موارد بشرية" },
        { "Candidate management, results, rankings and reports",
            "إدارة المرشّحين والنتائج والترتيب والتقارير" } },
} };
const TalvessaText kTalvessaOpen { "Open Talvessa", "فتح Talvessa" };
const TalvessaText kTalvessaOpening { "Opening…", "جارٍ الفتح…" };
const TalvessaText kTalvessaNote {
    "Opens Talvessa in your browser. Free for all Quillora users — sign in or create an "
    "account.",
    "يفتح Talvessa في المتصفح. مجاني لكل مستخدمي Quillora — سجّل دخولك أو أنشئ حسابك."
};

// Shown whenever the address check gives back an empty URL, so it covers a setting that was
// refused as well as one that is absent.
const TalvessaText kTalvessaNotSet { "The hiring service's address is not set up (links/hiring_service)",
    "عنوان خدمة التوظيف غير مُعدّ (links/hiring_service)" };


// Chooses the language at each call, so a redraw is enough to switch the page. The literals are
// read as UTF-8, which the Arabic texts depend on.
QString talvessaText(const TalvessaText& t)
{
    return QString::fromUtf8(AppState::instance().isArabic() ? t.ar : t.en);
}

} // namespace

// Returns the address only if it parses strictly, uses https, names a host and carries no user
// name or password; anything else gives an empty URL, which the caller treats as not configured.
// Blanks around the setting are trimmed first, so they do not cause a refusal. The same address
// with http in place of https is refused.
QUrl hiringServiceUrl(const QString& configured)
{
    const QUrl url(configured.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()
        || !url.userInfo().isEmpty())
        return {};
    return url;
}

TalvessaScreen::TalvessaScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TalvessaScreen"));
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(0, 0, 0, 0);
    _col->setSpacing(0);
    // Redraws on app state changes, which is how a language switch reaches the page. Naming this
    // screen as the context ends the connection when the screen is destroyed.
    connect(&AppState::instance(), &AppState::changed, this, [this] { rebuild(); });
    rebuild();
}

// Runs from start to finish in one call. The flag turns away a second call while the first is
// still busy, and the old error is cleared before the redraw so that a retry does not start under
// the previous message.
void TalvessaScreen::_open()
{
    if (_opening)
        return;
    _opening = true;
    _error.clear();
    rebuild();
    // The address comes from the settings only, and only an https one is handed on.
    const QUrl url = hiringServiceUrl(AppConfig::setting(QString::fromLatin1(kHiringServiceSetting)));
    // An empty URL never reaches the launcher. When the launcher accepts the address, the error
    // stays empty and no box is drawn.
    if (url.isEmpty())
        _error = talvessaText(kTalvessaNotSet);
    else if (!platform::launcher::launchExternal(url))
        _error = QStringLiteral("Could not open the browser");
    // Cleared before the last redraw, since the button takes its label and its enabled state from
    // this flag; the other order would leave it disabled.
    _opening = false;
    rebuild();
}

// Rebuilds the whole page from the current language, the opening flag and the error text. Code
// that changes one of these has to call this afterwards, as no widget is updated in place.
void TalvessaScreen::rebuild()
{
    scheduleClear(_col);
    const colmera::Scheme& s = colmera::scheme();
    QPointer<TalvessaScreen> self(this);
    _col->addWidget(
        new AppTopBar(talvessaText(kTalvessaTitle), talvessaText(kTalvessaSubtitle), nullptr, this));
    auto* host = new QWidget;
    auto* col = new QVBoxLayout(host);
    col->setContentsMargins(16, 12, 16, 20);
    col->setSpacing(10);

    auto* hero = new QWidget(host);
    hero->setObjectName(QStringLiteral("hero"));
    hero->setAttribute(Qt::WA_StyledBackground);
    paintGradientBox(hero, colmera::talentTealDeep.current(), colmera::talentTeal.current(), 16);
    auto* hc = new QVBoxLayout(hero);
    hc->setContentsMargins(18, 16, 18, 16);
    hc->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* icon = new QLabel(hero);
    icon->setPixmap(shellIconPixmap(QStringLiteral("shield"), Qt::white, 26));
    head->addWidget(icon);
    head->addWidget(peopleText(app::tr(QStringLiteral("Talvessa")), 20, QFont::Bold, Qt::white, hero));
    auto* badge = new QLabel(talvessaText(kTalvessaBadge), hero);
    badge->setTextFormat(Qt::PlainText);
    paintPill(badge, cssColor(colmera::white), cssColor(colmera::talentTealDeep.current()), 10, QStringLiteral("2px 10px"),
        QStringLiteral("border:1px solid %1;font-weight:700;font-size:11px;")
            .arg(cssColor(colmera::withOpacity(colmera::white, 0.5))));
    head->addWidget(badge);
    head->addStretch();
    hc->addLayout(head);
    auto* blurb = peopleText(talvessaText(kTalvessaBlurb), 13, QFont::Normal, Qt::white, hero);
    blurb->setWrap(true);
    hc->addWidget(blurb);
    col->addWidget(hero);

    for (const auto& [title, line] : kTalvessaFeatures) {
        auto* w = new QWidget;
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(2, 0, 2, 0);
        row->setSpacing(12);
        // Aligned to the top so that the tick stays beside the title when the line below it wraps.
        row->addWidget(new platform::ui::GlyphWidget(
                           platform::ui::Glyph::CheckCircle, scheduleInk(colmera::talentTeal.current()), 22, w),
            0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(peopleText(talvessaText(title), 14, QFont::Bold, s.ink, w));
        auto* l = peopleText(talvessaText(line), 12, QFont::Normal, s.mutedText, w);
        l->setWrap(true);
        texts->addWidget(l);
        row->addLayout(texts, 1);
        col->addWidget(peopleCard(w, nullptr));
    }

    if (!_error.isEmpty()) {
        auto* box = new QLabel(_error, host);
        box->setObjectName(QStringLiteral("errorBox"));
        // The message is shown literally, so characters that look like markup are not interpreted.
        box->setTextFormat(Qt::PlainText);
        box->setWordWrap(true);
        hrLabelPillLook(box, scheduleInk(colmera::danger), colmera::withOpacity(colmera::danger, 0.1), 10,
            QStringLiteral("10px"), QString());
        col->addWidget(box);
    }
    // The label and its icon sit together in the middle of the button in both directions.
    QPushButton* open = scheduleAccentButton(QString(), host, colmera::talentTeal.current());
    open->setObjectName(QStringLiteral("openService"));
    open->setMinimumHeight(46);
    open->setEnabled(!_opening);
    auto* inside = new QHBoxLayout(open);
    inside->setContentsMargins(12, 0, 12, 0);
    inside->setSpacing(8);
    inside->addStretch();
    // The icon is left out while opening, so only the progress label remains between the two
    // stretches and stays centred.
    if (!_opening) {
        auto* glyph = new QLabel(open);
        glyph->setPixmap(shellIconPixmap(QStringLiteral("exit"), Qt::white, 18, isRightToLeft()));
        inside->addWidget(glyph);
    }
    auto* label = new QLabel(_opening ? talvessaText(kTalvessaOpening) : talvessaText(kTalvessaOpen), open);
    label->setObjectName(QStringLiteral("openLabel"));
    label->setTextFormat(Qt::PlainText);
    paintInk(label, colmera::white, 0, 700, QStringLiteral("background:transparent;"));
    // Lets presses on the label go to the button beneath it, so the words are as clickable as the
    // space around them.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(label);
    inside->addStretch();
    connect(open, &QPushButton::clicked, this, [self] {
        if (self)
            self->_open();
    });
    col->addWidget(open);
    auto* note = peopleText(talvessaText(kTalvessaNote), 12, QFont::Normal, s.mutedText, host);
    note->setWrap(true);
    note->setHAlign(Qt::AlignHCenter);
    col->addWidget(note);
    col->addStretch();
    // The stretch gives the scrolling part all the height left under the top bar, which itself
    // stays in place.
    _col->addWidget(peopleScroll(host, this), 1);
}

QUILLORA_REGISTER_SCREEN(TalvessaScreen)

} // namespace app
