// A style the user chose is the style the window gets: the application reads
// the choice before QApplication takes -style out of the arguments, and on
// Windows keeps it in place of its own pick.
#include "ui/Application.h"

#include <QStyle>
#include <QTest>

#include <vector>

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    // Qt's Windows style is built into Qt on every platform, and is no
    // platform's own pick.
    void honoursTheStyleChosen_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("override");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("none") << QStringList{} << QByteArray() << false;
        QTest::newRow("-style NAME") << QStringList{"-style", "windows"} << QByteArray() << true;
        QTest::newRow("-style=NAME") << QStringList{"-style=windows"} << QByteArray() << true;
        QTest::newRow("--style NAME") << QStringList{"--style", "windows"} << QByteArray() << true;
        QTest::newRow("after another option")
            << QStringList{"-reverse", "-style", "windows"} << QByteArray() << true;
        QTest::newRow("-style with no name") << QStringList{"-style"} << QByteArray() << false;
        QTest::newRow("another option") << QStringList{"-stylesheet"} << QByteArray() << false;
        QTest::newRow("QT_STYLE_OVERRIDE") << QStringList{} << QByteArray("windows") << true;
    }
    void honoursTheStyleChosen() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, override);
        QFETCH(bool, chosen);
        qunsetenv("QT_STYLE_OVERRIDE");
        if (!override.isEmpty())
            qputenv("QT_STYLE_OVERRIDE", override);
        std::vector<QByteArray> texts{"regulation"};
        for (const QString& argument : arguments)
            texts.push_back(argument.toLocal8Bit());
        std::vector<char*> argv;
        argv.reserve(texts.size() + 1);
        for (QByteArray& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        int argc = int(texts.size());
        {
            const Application application(argc, argv.data());
            QCOMPARE(application.styleGiven(), chosen);
            // Qt took the same for a choice: the style it names is the one
            // in place, past the application's own pick on Windows.
            QCOMPARE(Application::style()->name() == QLatin1String("windows"), chosen);
        }
        qunsetenv("QT_STYLE_OVERRIDE");
    }
};

// QTEST_APPLESS_MAIN passes no argument to a variadic macro of Qt Test's: a
// GNU extension to clang 14, C++20 to clang 19, under -Wpedantic.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wgnu-zero-variadic-macro-arguments"
#pragma clang diagnostic ignored "-Wc++20-extensions"
#endif
QTEST_APPLESS_MAIN(ApplicationTest)
#include "application_test.moc"
