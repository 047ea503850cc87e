// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The program on a Wayland desktop: in a headless sway session
// (sway-session.sh), natively and through Xwayland, with sway's own view
// of the windows (swaymsg -t get_tree) and, natively, what the program told
// the compositor (WAYLAND_DEBUG).
#include "support/time_limits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTest>

#include <optional>

using lumarek::testing::TimeLimitScale;

namespace {

const QString MainTitle = QStringLiteral("Startovní lumarek");
const QString AboutTitle = QStringLiteral("O programu, help");
const QString BoxTitle = QStringLiteral("Lumarek");

// One of the program's windows as sway sees it.
struct View {
    QString title;
    QString shell; // "xdg_shell" natively, "xwayland" through X
    QRect content; // on the screen
    bool focused = false;
    int stackPlace = 0; // floating windows later in the list are in front
    int fullscreenMode = 0;
    bool urgent = false; // sway's red title bar
};

QByteArray Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    return process.readAllStandardOutput();
}

void Sway(const QString& command) { Run("swaymsg", {command}); }

void Views(const QJsonObject& node, qint64 pid, std::vector<View>& views)
{
    if (node.value("pid").toInteger() == pid) {
        const QJsonObject outer = node.value("rect").toObject(), inner = node.value("window_rect").toObject();
        views.push_back({node.value("name").toString(), node.value("shell").toString(),
                         QRect(outer.value("x").toInt() + inner.value("x").toInt(),
                               outer.value("y").toInt() + inner.value("y").toInt(), inner.value("width").toInt(),
                               inner.value("height").toInt()),
                         node.value("focused").toBool(), int(views.size()), node.value("fullscreen_mode").toInt(),
                         node.value("urgent").toBool()});
    }
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue child : node.value(children).toArray())
            Views(child.toObject(), pid, views);
}

std::vector<View> ViewsOf(const QProcess& program)
{
    std::vector<View> views;
    Views(QJsonDocument::fromJson(Run("swaymsg", {"-r", "-t", "get_tree"})).object(), program.processId(), views);
    return views;
}

std::optional<View> ViewOf(const QProcess& program, const QString& title)
{
    for (const View& view : ViewsOf(program))
        if (view.title == title)
            return view;
    return std::nullopt;
}

// Criteria that pick one of the program's windows for a sway command.
QString Criteria(const QProcess& program, const QString& title)
{
    return QStringLiteral("[pid=%1 title=\"^%2$\"]").arg(program.processId()).arg(title);
}

// A click of the left button at a place of a window's content.
void Click(const View& view, QPoint place)
{
    const QPoint at = view.content.topLeft() + place;
    Sway(QStringLiteral("seat - cursor set %1 %2").arg(at.x()).arg(at.y()));
    Sway("seat - cursor press button1");
    Sway("seat - cursor release button1");
}

void Keys(const QStringList& arguments) { Run("wtype", arguments); }

// Where the controls are in the main window's content.
const QPoint QuestionButton(52, 140);
const QPoint LightDelayField(384, 146);
const QPoint FirstLamp(20, 60); // beside the About window, which sway centres on the main window

class Program {
public:
    // On Wayland alone, or on Wayland and Xwayland as a session offers them.
    explicit Program(bool withX)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        if (!withX)
            environment.remove("DISPLAY");
        environment.insert("WAYLAND_DEBUG", "1");
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(qEnvironmentVariable("LUMAREK_DATA"));
        process.start(qEnvironmentVariable("LUMAREK_PROGRAM"), {});
    }
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    std::optional<View> Shown(const QString& title, int ms = 10000)
    {
        std::optional<View> view;
        (void)QTest::qWaitFor([&] { return (view = ViewOf(process, title)).has_value(); }, ms * TimeLimitScale);
        return view;
    }
    bool Gone(const QString& title)
    {
        return QTest::qWaitFor([&] { return !ViewOf(process, title); }, 5000 * TimeLimitScale);
    }
    bool Focused(const QString& title)
    {
        return QTest::qWaitFor(
            [&] {
                const auto view = ViewOf(process, title);
                return view && view->focused;
            },
            5000 * TimeLimitScale);
    }
    // Opens the About window or a field's message box from the main window.
    // sway moves a window it has just mapped to its place only once the
    // program has drawn it there, so a first click can still miss.
    std::optional<View> Open(const QString& title)
    {
        std::optional<View> opened;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            const auto main = Shown(MainTitle);
            if (!main || !Focused(MainTitle))
                return std::nullopt;
            if (title == AboutTitle) {
                Click(*main, QuestionButton);
            } else {
                Click(*main, LightDelayField);
                Keys({"-k", "End", "x", "-k", "Tab"}); // no number: "Cislo musi byt v rozsahu 1..255"
            }
            opened = Shown(title, 1500);
        }
        return opened;
    }
    QProcess process;
};

// What the program asked of the compositor for one of its windows.
struct Toplevel {
    QString id, title, parent;
    QString minSize, maxSize;
};

std::vector<Toplevel> ToplevelsOf(const QString& protocol)
{
    static const QRegularExpression request(
        R"(-> (xdg_toplevel@\d+)\.(set_title|set_parent|set_min_size|set_max_size)\((.*)\)\s*$)");
    static const QRegularExpression created(R"(get_toplevel\(new id (xdg_toplevel@\d+)\))");
    std::vector<Toplevel> toplevels;
    for (const QString& line : protocol.split('\n')) {
        if (const auto made = created.match(line); made.hasMatch())
            toplevels.push_back({made.captured(1), {}, {}, {}, {}});
        const auto asked = request.match(line);
        if (!asked.hasMatch())
            continue;
        auto it = std::find_if(toplevels.rbegin(), toplevels.rend(),
                               [&](const Toplevel& t) { return t.id == asked.captured(1); });
        if (it == toplevels.rend())
            continue;
        const QString what = asked.captured(2), value = asked.captured(3);
        if (what == "set_title")
            it->title = value.mid(1, value.size() - 2);
        else if (what == "set_parent")
            it->parent = value;
        else if (what == "set_min_size")
            it->minSize = value;
        else
            it->maxSize = value;
    }
    return toplevels;
}

} // namespace

class TestWayland : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("SWAYSOCK"), "to be run by sway-session.sh"); }

    // Where the session offers Xwayland beside Wayland, the program takes X;
    // without it, it opens on Wayland itself.
    void opensOnTheDisplayTheSessionHas_data()
    {
        QTest::addColumn<bool>("withX");
        QTest::addColumn<QString>("shell");
        QTest::newRow("Wayland alone") << false << "xdg_shell";
        QTest::newRow("Wayland and Xwayland") << true << "xwayland";
    }
    void opensOnTheDisplayTheSessionHas()
    {
        QFETCH(bool, withX);
        QFETCH(QString, shell);
        Program program(withX);
        const auto main = program.Shown(MainTitle);
        QVERIFY2(main, qPrintable(program.process.readAllStandardError().right(2000)));
        QCOMPARE(main->shell, shell);
        QCOMPARE(main->content.size(), QSize(536, 165));
    }

    // Natively, what the program tells the compositor: every window of fixed
    // size, the About window and the box children of the main window.
    void windowsAreTheMainWindowsChildrenOfFixedSize()
    {
        Program program(false);
        QVERIFY(program.Open(AboutTitle));
        Sway(Criteria(program.process, AboutTitle) + " kill"); // its close button
        QVERIFY(program.Gone(AboutTitle));
        QVERIFY(program.Open(BoxTitle));
        Keys({"-k", "Return"});
        QVERIFY(program.Gone(BoxTitle));
        program.process.terminate();
        QVERIFY(program.process.waitForFinished(5000));

        const std::vector<Toplevel> toplevels = ToplevelsOf(program.process.readAllStandardError());
        const auto main = std::find_if(toplevels.begin(), toplevels.end(),
                                       [](const Toplevel& t) { return t.title == MainTitle; });
        QVERIFY(main != toplevels.end());
        QCOMPARE(main->parent, QString());
        QStringList seen;
        for (const Toplevel& t : toplevels) {
            QVERIFY2(!t.minSize.isEmpty() && t.minSize == t.maxSize,
                     qPrintable(t.title + ": min " + t.minSize + ", max " + t.maxSize));
            if (&t != &*main) {
                QCOMPARE(t.parent, main->id);
                seen << t.title;
            }
        }
        QCOMPARE(seen, QStringList({AboutTitle, BoxTitle}));
    }

    // sway makes a window full screen on its command whatever its size; the
    // main window, of fixed size, returns.
    void theMainWindowDoesNotStayFullScreen()
    {
        Program program(false);
        QVERIFY(program.Shown(MainTitle));
        Sway(Criteria(program.process, MainTitle) + " fullscreen enable");
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto main = ViewOf(program.process, MainTitle);
                return main && main->fullscreenMode == 0 && main->content.size() == QSize(536, 165);
            },
            5000 * TimeLimitScale));
    }

    // The compositor's close request (Alt+F4, a task bar) on the main window
    // under its modal window: nothing, as on X; once that is closed, the
    // program ends.
    void closingTheMainWindowUnderTheAboutWindow_data()
    {
        QTest::addColumn<bool>("withX");
        QTest::newRow("Wayland") << false;
        QTest::newRow("Xwayland") << true;
    }
    void closingTheMainWindowUnderTheAboutWindow()
    {
        QFETCH(bool, withX);
        Program program(withX);
        QVERIFY(program.Open(AboutTitle));
        Sway(Criteria(program.process, MainTitle) + " kill");
        QVERIFY(!program.process.waitForFinished(1000));
        QVERIFY(program.Shown(MainTitle, 0));
        QVERIFY(program.Shown(AboutTitle, 0));
        Sway(Criteria(program.process, AboutTitle) + " kill");
        QVERIFY(program.Gone(AboutTitle));
        Sway(Criteria(program.process, MainTitle) + " kill");
        QVERIFY(program.process.waitForFinished(5000 * TimeLimitScale));
        QByteArrayList said; // what it said besides the protocol
        for (const QByteArray& line : program.process.readAllStandardError().split('\n'))
            if (!line.startsWith('[') && !line.isEmpty())
                said << line;
        QVERIFY2(program.process.exitStatus() == QProcess::NormalExit, said.join('\n').right(3000).constData());
        QCOMPARE(program.process.exitCode(), 0);
    }

    // A click on the main window under its modal window: sway raises and
    // focuses what is clicked, and the program hands both back to the modal
    // window, which takes the keys; Return answers the box.
    void keysGoToTheModalWindowAfterTheMainWindowIsClicked_data()
    {
        QTest::addColumn<bool>("withX");
        QTest::addColumn<QString>("modal");
        QTest::newRow("About window, Wayland") << false << AboutTitle;
        QTest::newRow("About window, Xwayland") << true << AboutTitle;
        QTest::newRow("box, Wayland") << false << BoxTitle;
        QTest::newRow("box, Xwayland") << true << BoxTitle;
    }
    void keysGoToTheModalWindowAfterTheMainWindowIsClicked()
    {
        QFETCH(bool, withX);
        QFETCH(QString, modal);
        Program program(withX);
        QVERIFY(program.Open(modal));
        QVERIFY(program.Focused(modal));
        Click(*program.Shown(MainTitle), FirstLamp);
        QVERIFY(program.Focused(modal));
        const auto front = program.Shown(modal), main = program.Shown(MainTitle);
        QVERIFY(front->stackPlace > main->stackPlace);
        // Not marked as wanting attention for long (sway's red title bar).
        QVERIFY(QTest::qWaitFor([&] { return !program.Shown(MainTitle)->urgent; }, 2000 * TimeLimitScale));
        if (modal == BoxTitle) {
            Keys({"-k", "Return"});
            QVERIFY(program.Gone(BoxTitle));
            QVERIFY(program.Focused(MainTitle));
        }
    }
};

QTEST_GUILESS_MAIN(TestWayland)
#include "tst_wayland.moc"
