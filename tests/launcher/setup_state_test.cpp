// The setup state: folder rule, Start, PIN, failed start and retry.

#include <sys/socket.h>

#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest/QTest>
#include <fstream>

#include "launcher/wrap_label.hpp"
#include "window_fixture.hpp"

namespace razorezi::testing {
namespace {

// Drives the window up to the moment sharing starts or is refused. A folder text decides whether
// Start is enabled; starting checks the folder again, writes the PIN and the folder to the
// settings, and then asks the host for its servers. An empty answer means success and any text is
// the failure to show. Several tests use the before_start hook to refuse at that point, which lets
// them inspect the settings or the widgets without real servers.
const QColor ENABLED_BG("#5c3fff");
const QColor DISABLED_BG("#2a1a5e");
const QString WARNING = QString::fromUtf8("\u26A0\uFE0F Please choose a valid folder first.");

using SetupState = WindowTest;

TEST_F(SetupState, StartsWithNoFolderDefaultPinAndStartDisabled) {
    // Set before the window is opened, which fills the PIN field from it, and removed afterwards
    // so that later tests in this process don't inherit it.
    setenv("RAZOREZI_DEFAULT_PIN", "5150", 1);
    open_window();
    unsetenv("RAZOREZI_DEFAULT_PIN");
    EXPECT_EQ(window->windowTitle(), "Razorezi");
    EXPECT_EQ(child<QLabel>("folder-field")->text(), "No folder selected");
    auto* pin = child<QLineEdit>("pin-field");
    EXPECT_EQ(pin->text(), "5150");
    // The field keeps the real digits in text() while displayText() holds what is drawn, here four
    // bullets.
    EXPECT_EQ(pin->displayText(), QString(4, QChar(0x2022)));
    auto* start = child<QPushButton>("start-button");
    EXPECT_FALSE(start->isEnabled());
    EXPECT_EQ(colour_inside(start), DISABLED_BG);
    EXPECT_EQ(child<QLabel>("footer")->text(), "v2.0.0 | Zureraz");
}

TEST_F(SetupState, WindowIsCentredAtItsNaturalFixedSize) {
    open_window();
    window->centre();
    const QRect screen = window->screen()->geometry();
    EXPECT_EQ(window->pos(), QPoint((screen.width() - window->width()) / 2, (screen.height() - window->height()) / 2));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    // Compared with the size hint so that a fixed size which cuts off or pads the content fails.
    EXPECT_EQ(window->size(), window->sizeHint());
}

TEST_F(SetupState, FolderRuleEnablesStartOnlyForAnExistingFolder) {
    open_window();
    std::filesystem::create_directory(folder / "real");
    std::filesystem::create_directory_symlink(folder / "real", folder / "link");
    { std::ofstream(folder / "plain.txt") << "x"; }
    struct Case {
        std::string text;
        bool enabled;
    };
    // The valid folders come first, so the later cases also prove that Start is disabled again
    // after having been enabled.
    const Case cases[] = {
        {(folder / "real").string(), true},
        {(folder / "link").string(), true},
        {"No folder selected", false},
        {"", false},
        {(folder / "missing").string(), false},
        {(folder / "plain.txt").string(), false},
    };
    auto* start = child<QPushButton>("start-button");
    for (const Case& c : cases) {
        window->set_folder_text(QString::fromStdString(c.text));
        EXPECT_EQ(start->isEnabled(), c.enabled) << c.text;
        // The pixel is checked besides the flag because a button can change state and still be
        // drawn in its old colour.
        EXPECT_EQ(colour_inside(start), c.enabled ? ENABLED_BG : DISABLED_BG) << c.text;
        EXPECT_EQ(child<QLabel>("folder-field")->text().toStdString(), c.text);
    }
}

TEST_F(SetupState, FolderRemovedBeforeStartWarnsAndStartsNothing) {
    open_window();
    window->set_folder_text(folder_text());
    // The folder was valid when chosen, so Start is still enabled and takes the click. The warning
    // must then come from a second check made at the start itself.
    std::filesystem::remove_all(folder);
    QTest::mouseClick(child<QPushButton>("start-button"), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>("status-line")->text(), WARNING);
    EXPECT_EQ(host.start_calls, 0);
    EXPECT_FALSE(host.config().share_dir.has_value());
    EXPECT_FALSE(window->running());
}

TEST_F(SetupState, StartWithoutAFolderWarns) {
    open_window();
    // Called directly, because a disabled button ignores mouse clicks and this path would not be
    // reached.
    window->start_sharing();
    EXPECT_EQ(child<QLabel>("status-line")->text(), WARNING);
    EXPECT_EQ(host.start_calls, 0);
}

// The PIN is trimmed, a blank one gives the default, and share_dir is the
// canonical folder; checked at the moment the servers are asked to start.
TEST_F(SetupState, StartWritesTrimmedPinAndCanonicalFolder) {
    setenv("RAZOREZI_DEFAULT_PIN", "2468", 1);
    std::filesystem::create_directory(folder / "real");
    std::filesystem::create_directory_symlink(folder / "real", folder / "link");
    const std::string canonical = std::filesystem::canonical(folder / "real").string();
    struct Case {
        QString typed;
        std::string stored;
    };
    // Only the outer blanks go: "  42 7  " is stored as "42 7" with its inner space. Tabs and line
    // breaks count as blanks too, and letters outside ASCII are stored as UTF-8.
    const Case cases[] = {
        {"   ", "2468"},
        {"", "2468"},
        {"  42 7  ", "42 7"},
        {"\t9\n", "9"},
        {QString::fromUtf8("p\u00e9n"), "p\u00e9n"},
    };
    for (const Case& c : cases) {
        open_window();
        // The refusal comes after the settings are written but before any server starts, so the
        // cases can follow one another without holding ports.
        host.before_start = [] { return std::optional<std::string>("held back"); };
        // A roundabout path to the same place: link leads to real, its parent is the temporary
        // folder, and link leads to real again. Storing the text as typed would fail the
        // comparison.
        window->set_folder_text(QString::fromStdString((folder / "link" / ".." / "link").string()));
        child<QLineEdit>("pin-field")->setText(c.typed);
        window->start_sharing();
        EXPECT_EQ(host.config().pin, c.stored) << c.typed.toStdString();
        EXPECT_EQ(host.config().share_dir.value_or(""), canonical);
    }
    unsetenv("RAZOREZI_DEFAULT_PIN");
}

TEST_F(SetupState, StatusShowsStartingWhileServersStart) {
    open_window();
    window->set_folder_text(folder_text());
    // Both variables begin with values the checks reject, so the test also fails if the hook is
    // never run.
    QString status_during_start;
    bool start_enabled_during_start = true;
    // Runs in the middle of start_sharing, the one moment when the starting text is on show; the
    // refusal returned here replaces it with an error.
    host.before_start = [&]() -> std::optional<std::string> {
        status_during_start = child<QLabel>("status-line")->text();
        start_enabled_during_start = child<QPushButton>("start-button")->isEnabled();
        return "held back";
    };
    window->start_sharing();
    EXPECT_EQ(status_during_start, QString::fromUtf8("\u23F3 Starting servers\u2026"));
    EXPECT_FALSE(start_enabled_during_start);
}

TEST_F(SetupState, PortTakenShowsErrorAndRetrySucceeds) {
    // Something else took the HTTP port after detection.
    platform::UniqueFile blocker(::socket(AF_INET, SOCK_STREAM, 0));
    // The address is left at zero, which is INADDR_ANY, so the port is taken on all local IPv4
    // addresses and the server's own bind fails.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(host.config().http_port));
    ASSERT_EQ(::bind(blocker.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(blocker.get(), 1), 0);

    open_window();
    window->set_folder_text(folder_text());
    QTest::mouseClick(child<QPushButton>("start-button"), Qt::LeftButton);
    const QString status = child<QLabel>("status-line")->text();
    EXPECT_TRUE(status.startsWith(QString::fromUtf8("\u274C Error: "))) << status.toStdString();
    EXPECT_TRUE(status.contains("Address already in use")) << status.toStdString();
    EXPECT_TRUE(child<QPushButton>("start-button")->isEnabled());
    EXPECT_FALSE(window->running());

    // Closing the socket frees the port. The same window and folder are used again, so a failed
    // start must leave both fit for another try.
    blocker.reset();
    QTest::mouseClick(child<QPushButton>("start-button"), Qt::LeftButton);
    EXPECT_TRUE(window->running());
    // Both clicks reached the host: the first failed on the taken port, the second succeeded.
    EXPECT_EQ(host.start_calls, 2);
    EXPECT_TRUE(accepts_connections(host.config().http_port));
}

}  // namespace
}  // namespace razorezi::testing
