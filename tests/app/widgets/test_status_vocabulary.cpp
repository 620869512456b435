// The one status vocabulary: stored codes become words, and the words their Arabic.

#include "app/app_state.h"
#include "app/l10n/translations.h"
#include "app/widgets/status_chip.h"
#include "platform/prefs/preference_store.h"
#include "tests/support/test_registry.h"

#include <QTest>

class TestStatusVocabulary : public QObject {
    Q_OBJECT

private slots:
    void init() { platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>()); }
    void cleanup()
    {
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        platform::setPrefs(nullptr);
    }

    void statusWord_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("word");
        QTest::addRow("upper") << "PENDING" << "Pending";
        QTest::addRow("snake") << "in_transit" << "In Transit";
        QTest::addRow("upper snake") << "IN_TRANSIT" << "In Transit";
        QTest::addRow("kebab") << "partially-paid" << "Partially Paid";
        QTest::addRow("spaces") << "  on   hold " << "On Hold";
        QTest::addRow("already a word") << "Approved" << "Approved";
        QTest::addRow("empty") << "" << "";
    }
    void statusWord()
    {
        QFETCH(QString, code);
        QFETCH(QString, word);
        QCOMPARE(app::statusWord(code), word);
    }

    // In Arabic a stored code shows its Arabic word; a state keeps the vocabulary's own
    // wording where the shared tables hold an action of the same English ("Open").
    void statusTextInArabic()
    {
        auto& state = app::AppState::instance();
        QCOMPARE(app::statusText(QStringLiteral("in_transit")), QStringLiteral("In Transit"));
        state.setLanguage(QStringLiteral("ar"));
        QCOMPARE(app::statusText(QStringLiteral("PENDING")), app::tr(QStringLiteral("Pending")));
        QVERIFY(app::statusText(QStringLiteral("PENDING")) != QStringLiteral("Pending"));
        QCOMPARE(app::statusText(QStringLiteral("IN_TRANSIT")), QStringLiteral("قيد النقل"));
        QCOMPARE(app::statusText(QStringLiteral("open")), QStringLiteral("مفتوح"));
        QCOMPARE(app::tr(QStringLiteral("Open")), QStringLiteral("فتح"));
        QCOMPARE(app::statusText(QStringLiteral("HIGH")), app::tr(QStringLiteral("HIGH")));
        // The payables name a bill's state in the feminine.
        QCOMPARE(app::trFor(u"ApScreen", QStringLiteral("Open")), QStringLiteral("مفتوحة"));
        app::StatusChip chip(QStringLiteral("CLEARED"));
        QCOMPARE(chip.shownText(), QStringLiteral("تم الصرف"));
    }
};

QUILLORA_TEST(TestStatusVocabulary)
#include "test_status_vocabulary.moc"
