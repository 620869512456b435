/*
 * Checks that preference stores give back what was put in, with its kind: text, flag or list of
 * texts. The ini store is tested through its file, by reopening it and by reading it with a plain
 * QSettings, and the memory store is held to the same rule about kinds. The last slot checks the
 * process-wide store that prefs() returns and setPrefs replaces; it clears its own store again.
 */
#include "platform/prefs/preference_store.h"
#include "tests/support/test_registry.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestPreferenceStore : public QObject {
    Q_OBJECT
private slots:
    void iniValuesReadBackExactlyAfterReopening_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::newRow("empty") << QStringList();
        QTest::newRow("one") << QStringList{QStringLiteral("b-1")};
        // An ini file separates list items with commas, so a comma inside an item must not split
        // it: two items go in and two must come back.
        QTest::newRow("comma inside") << QStringList{QStringLiteral("a,b"), QStringLiteral("c")};
        // The quotes need escaping in the file, and the empty last item must still be counted when
        // the list is read.
        QTest::newRow("arabic and quotes") << QStringList{QStringLiteral("فرع \"١\""), QString()};
    }
    void iniValuesReadBackExactlyAfterReopening()
    {
        QFETCH(QStringList, list);
        QTemporaryDir dir;
        // The folder sub does not exist yet in the fresh temporary directory, so storing has to
        // create it.
        const QString path = dir.filePath(QStringLiteral("sub/preferences.ini"));
        {
            // The inner block ends the first store before the second one opens the same path, so
            // the values have to outlive the object that wrote them.
            platform::IniPreferenceStore s(path);
            s.setStringList(QStringLiteral("ids"), list);
            s.setString(QStringLiteral("name"), QStringLiteral("true"));
            s.setString(QStringLiteral("empty"), QString());
            s.setBool(QStringLiteral("dark"), true);
            s.setBool(QStringLiteral("help"), false);
        }
        platform::IniPreferenceStore s(path);
        // The optional separates a stored empty list from a missing key: the row without items
        // must give a list, not nullopt.
        QCOMPARE(s.getStringList(QStringLiteral("ids")), std::optional<QStringList>(list));
        // Text that looks like a flag stays text, and a flag is no text.
        QCOMPARE(s.getString(QStringLiteral("name")), std::optional<QString>(QStringLiteral("true")));
        QCOMPARE(s.getBool(QStringLiteral("name")), std::nullopt);
        QCOMPARE(s.getString(QStringLiteral("empty")), std::optional<QString>(QString()));
        QCOMPARE(s.getBool(QStringLiteral("dark")), std::optional<bool>(true));
        QCOMPARE(s.getBool(QStringLiteral("help")), std::optional<bool>(false));
        // Reading a value as another kind gives nullopt, the same answer as for a missing key;
        // contains tells the two apart.
        QCOMPARE(s.getString(QStringLiteral("dark")), std::nullopt);
        QCOMPARE(s.getStringList(QStringLiteral("name")), std::nullopt);
        QVERIFY(!s.contains(QStringLiteral("missing")));
        QCOMPARE(s.getString(QStringLiteral("missing")), std::nullopt);
    }

    void removeIsOnDiskAtOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.ini"));
        platform::IniPreferenceStore s(path);
        s.setString(QStringLiteral("role"), QStringLiteral("gm"));
        s.setString(QStringLiteral("language"), QStringLiteral("ar"));
        s.remove(QStringLiteral("role"));
        // Another reader of the same file sees the write without waiting for the store.
        const QSettings other(path, QSettings::IniFormat);
        QVERIFY(!other.contains(QStringLiteral("role")));
        // The other key must still be there. Without this check, a file that was missing or empty
        // would pass as well.
        QVERIFY(other.contains(QStringLiteral("language")));
    }

    void memoryStoreKeepsKinds()
    {
        platform::MemoryPreferenceStore s;
        s.setBool(QStringLiteral("a"), true);
        // A flag is not turned into text here either, so code tested with this store meets the
        // same rule as with the ini store.
        QCOMPARE(s.getString(QStringLiteral("a")), std::nullopt);
        QCOMPARE(s.getBool(QStringLiteral("a")), std::optional<bool>(true));
        // Storing an empty list is not a removal: the key stays and is listed by keys() below.
        s.setStringList(QStringLiteral("b"), {});
        QCOMPARE(s.getStringList(QStringLiteral("b")), std::optional<QStringList>(QStringList()));
        s.remove(QStringLiteral("a"));
        QCOMPARE(s.keys(), QStringList{QStringLiteral("b")});
    }

    void installedStoreIsReplaceable()
    {
        auto mem = std::make_shared<platform::MemoryPreferenceStore>();
        platform::setPrefs(mem);
        platform::prefs().setString(QStringLiteral("k"), QStringLiteral("v"));
        QCOMPARE(mem->getString(QStringLiteral("k")), std::optional<QString>(QStringLiteral("v")));
        // After a null pointer prefs() must still return a store, and a different one. The test
        // still holds mem, so its address cannot have been reused by the replacement.
        platform::setPrefs(nullptr);
        QVERIFY(&platform::prefs() != mem.get());
    }
};

QUILLORA_TEST(TestPreferenceStore)
#include "test_preference_store.moc"
