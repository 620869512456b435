// The submit button's busy state: held while the write runs, given back however the
// write ends, and never touched once the button is gone.

#include "app/core/widgets/submit_guard.h"
#include "tests/support/test_registry.h"

#include <QPushButton>
#include <QTest>
#include <stdexcept>

using app::SubmitGuard;

class TestSubmitGuard : public QObject {
    Q_OBJECT

private slots:
    void busyWhileHeldAndBackHoweverItEnds()
    {
        QPushButton save(QStringLiteral("Save"));
        {
            const SubmitGuard guard(&save);
            QVERIFY(!save.isEnabled());
            QVERIFY(SubmitGuard::busy(&save));
            QCOMPARE(save.text(), QStringLiteral("…"));
        }
        QVERIFY(save.isEnabled());
        QVERIFY(!SubmitGuard::busy(&save));
        QCOMPARE(save.text(), QStringLiteral("Save"));

        // A write that throws gives the button back too, with the form's own busy word.
        try {
            const SubmitGuard guard(&save, QStringLiteral("Saving…"));
            QCOMPARE(save.text(), QStringLiteral("Saving…"));
            throw std::runtime_error("refused");
        } catch (const std::runtime_error&) {
        }
        QVERIFY(save.isEnabled());
        QCOMPARE(save.text(), QStringLiteral("Save"));

        // A form done with its button keeps it disabled, with its label.
        {
            const SubmitGuard guard(&save);
            guard.keepDisabled();
        }
        QVERIFY(!save.isEnabled());
        QCOMPARE(save.text(), QStringLiteral("Save"));
    }

    void aButtonClosedDuringTheWriteIsNotTouched()
    {
        auto* save = new QPushButton(QStringLiteral("Save"));
        {
            const SubmitGuard guard(save);
            delete save; // the screen closed while the write ran
        }
        const SubmitGuard none(nullptr);
        QVERIFY(!SubmitGuard::busy(nullptr));
    }
};

QUILLORA_TEST(TestSubmitGuard)
#include "test_submit_guard.moc"
