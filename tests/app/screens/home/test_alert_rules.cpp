/*
 * Checks the rules that turn an alert row into what the user sees: colour, destination, label,
 * age, unread state and the view a tap opens. Style and age cases come from data tables, and the
 * rest are checked in place. The functions get their input and, for ages, the current time as
 * arguments, so no screen, store or pinned clock is needed.
 */
#include "app/screens/home/alert_rules.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;

class TestAlertRules : public QObject {
    Q_OBJECT
private slots:
    void typeStyles_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("destination"); // "" for none
        QTest::newRow("stock") << "stock" << QColor(0xB9, 0x1C, 0x1C) << "StockAlertsScreen";
        QTest::newRow("hr") << "hr" << QColor(0xBF, 0x5B, 0x21) << "";
        QTest::newRow("finance") << "finance" << QColor(0xA0, 0x78, 0x08) << "FinanceScreen";
        QTest::newRow("pm overdue") << "pm_overdue" << QColor(0xA0, 0x78, 0x08) << "MaintenanceHubScreen";
        QTest::newRow("void unsigned") << "void_unsigned" << QColor(0xFF, 0x6B, 0x35) << "";
        QTest::newRow("fraud") << "signature_fraud" << QColor(0x9B, 0x59, 0xB6) << "";
        // An empty type gets this same colour, so for this type and the next it is the destination
        // that tells them apart from the default style.
        QTest::newRow("card variance")
            << "card_settlement_variance" << QColor(0x58, 0x56, 0xD6) << "FinanceScreen";
        QTest::newRow("pos missing") << "pos_sales_missing" << QColor(0x58, 0x56, 0xD6) << "FinanceScreen";
        QTest::newRow("edit approval") << "edit_approval" << QColor(0x58, 0x56, 0xD6) << "";
        QTest::newRow("null") << "" << QColor(0x58, 0x56, 0xD6) << "";
    }
    void typeStyles()
    {
        QFETCH(QString, type);
        QFETCH(QColor, color);
        QFETCH(QString, destination);
        const auto style = app::alertStyleOf(type);
        QCOMPARE(style.color, color);
        QCOMPARE(style.destination ? style.destination->screen : QString(), destination);
    }

    void labels()
    {
        QCOMPARE(app::alertTypeLabel("void_unsigned"), QStringLiteral("Void Unsigned"));
        // Words get a capital first letter and nothing more, so "po" becomes "Po", not "PO". An
        // empty type has its own wording.
        QCOMPARE(app::alertTypeLabel("po_invoice_mismatch"), QStringLiteral("Po Invoice Mismatch"));
        QCOMPARE(app::alertTypeLabel("finance"), QStringLiteral("Finance"));
        QCOMPARE(app::alertTypeLabel(""), QStringLiteral("Notification"));
        QCOMPARE(app::alertStyleOf("stock").destination->label, QStringLiteral("Stock Alerts"));
    }

    void ages_data()
    {
        QTest::addColumn<QByteArray>("created");
        QTest::addColumn<QString>("age");
        QTest::newRow("59 min") << QByteArray(R"("2026-03-10T08:01:00Z")") << "59m ago";
        // Ages round down to a whole unit: 90 minutes is 1h, and days start at exactly 24 hours.
        QTest::newRow("90 min") << QByteArray(R"("2026-03-10T07:30:00Z")") << "1h ago";
        QTest::newRow("23 h") << QByteArray(R"("2026-03-09T10:00:00Z")") << "23h ago";
        QTest::newRow("24 h") << QByteArray(R"("2026-03-09T09:00:00Z")") << "1d ago";
        // A space for the T, a fraction and a two-digit offset must parse too. The age is 5
        // minutes and half a second, so 5m.
        QTest::newRow("backend form") << QByteArray(R"("2026-03-10 08:54:59.5+00")") << "5m ago";
        QTest::newRow("null") << QByteArray("null") << "";
        QTest::newRow("garbage") << QByteArray(R"("soon")") << "";
    }
    void ages()
    {
        QFETCH(QByteArray, created);
        QFETCH(QString, age);
        const QDateTime now = QDateTime::fromString("2026-03-10T09:00:00Z", Qt::ISODate);
        QCOMPARE(app::alertTimeAgo(Json::parse(created.toStdString()), now), age);
    }

    void unreadAndTargets()
    {
        // is_read appears as true, null, false and absent. Only true counts as read, so ids 2, 3
        // and 4 are unread.
        const app::Rows alerts = {
            { { "id", 1 }, { "is_read", true } },
            { { "id", "2" }, { "is_read", nullptr }, { "ref_table", "void_authorizations" },
                { "ref_id", "v1" } },
            { { "id", "3" }, { "is_read", false }, { "ref_table", "card_settlements" },
                { "ref_id", nullptr } },
            { { "id", "4" }, { "ref_table", "card_settlements" }, { "ref_id", 9 } },
            { { "id", "5" }, { "ref_table", "signed_receipts" }, { "ref_id", "s" }, { "is_read", true } },
        };
        QCOMPARE(app::alertUnreadIds(alerts), QStringList({ "2", "3", "4" }));
        QCOMPARE(int(app::alertVisible(alerts, false).size()), 3);
        QCOMPARE(int(app::alertVisible(alerts, true).size()), 5);
        QCOMPARE(app::alertOpenTarget(alerts[1]), app::AlertOpen::ReceiptReview);
        QCOMPARE(app::alertOpenTarget(alerts[2]), app::AlertOpen::Detail); // no ref_id
        // A card settlement needs a ref_id to open its preview, and a number such as 9 will do.
        // With null, as in the row before, the tap ends at the plain detail.
        QCOMPARE(app::alertOpenTarget(alerts[3]), app::AlertOpen::SettlementPreview);
        QCOMPARE(app::alertOpenTarget(alerts[4]), app::AlertOpen::ReceiptReview); // read ones still open it
        QVERIFY(!app::alertHasPhoto(alerts[2]));
        QVERIFY(app::alertHasPhoto(alerts[3]));
    }
};

QUILLORA_TEST(TestAlertRules)
#include "test_alert_rules.moc"
