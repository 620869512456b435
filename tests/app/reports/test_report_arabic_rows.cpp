/*
 * Walks the date presets, the report categories and the report specs, and collects the fixed texts
 * that the Arabic lookup hands back unchanged. It asserts once, after the walk, so a single run
 * lists the missing texts together, one to a line, with the group or report id each came from.
 */
#include "app/l10n/translations.h"
#include "app/reports/report_models.h"
#include "app/reports/report_registry.h"
#include "tests/support/test_registry.h"

#include <QTest>

#include <algorithm>

// Every fixed English text a report shows through tr has its Arabic row: a text without
// one stays English inside the Arabic screen.
class TestReportArabicRows : public QObject {
    Q_OBJECT
private slots:
    void everyCatalogueTextHasItsArabic()
    {
        QStringList missing;
        const auto check = [&](const QString& where, const QString& text) {
            // A text without a letter, such as "%" or an empty one, has nothing to translate, so
            // getting it back unchanged is no miss.
            const bool words = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
            if (words && app::trL(text, true) == text)
                missing << where + QStringLiteral(": ") + text;
        };
        for (app::DatePreset p : app::allDatePresets())
            check(QStringLiteral("preset"), app::presetLabel(p));
        for (const auto& c : app::kReportCategories()) {
            check(QStringLiteral("category"), c.title);
            check(QStringLiteral("category"), c.subtitle);
        }
        for (const app::ReportSpec& s : app::kReports()) {
            check(s.id, s.title);
            check(s.id, s.description);
            for (const auto& c : s.columns)
                check(s.id + QStringLiteral(" column"), c.label);
            for (const auto& [key, label] : s.sortOptions)
                check(s.id + QStringLiteral(" sort"), label);
            for (const auto& d : s.metricDefs) {
                check(s.id + QStringLiteral(" metric"), d.name);
                check(s.id + QStringLiteral(" metric"), d.definition);
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    }
};

// Q_OBJECT in a .cpp file needs its generated .moc included after the class.
QUILLORA_TEST(TestReportArabicRows)
#include "test_report_arabic_rows.moc"
