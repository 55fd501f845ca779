// The running state: address, share label, QR code, links, Stop and close.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCloseEvent>
#include <QEnterEvent>
#include <QImage>
#include <QPushButton>
#include <QtTest/QTest>

#include "launcher/share_label.hpp"
#include "window_fixture.hpp"

namespace razorezi::testing {
namespace {

// Starts sharing through the window over real servers, then checks what the running state shows
// and how it ends. The test host stands between the two: it can answer for the QR encoder, for
// which a blank white square is enough, it records addresses in place of opening a browser, and it
// counts the stops. Answers have to be set before start_sharing, which builds the running state.
// The share label's shortening is tested on its own, without a window.
std::string png_of_size(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class RunningState : public WindowTest {
protected:
    // Reads the port at each call, so it follows the settings when a test detects new ports. The
    // address matches the one detect_for_test stores.
    std::string url() { return "http://127.0.0.1:" + std::to_string(host.config().http_port); }
};

TEST_F(RunningState, ShowsAddressAndShareAndOpensTheBrowserOnce) {
    host.qr_answer = [](const std::string&, std::string&) { return png_of_size(232); };
    start_sharing();
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Razorezi \u2013 Running"));
    EXPECT_EQ(child<QLabel>("url-label")->text().toStdString(), url());
    EXPECT_TRUE(child<QLabel>("url-label")->font().underline());
    // The label is made from the canonical folder, which differs from the chosen text when the
    // temporary directory is reached through a symbolic link.
    EXPECT_EQ(child<QLabel>("share-label")->text().toStdString(),
              launcher::share_label_text(std::filesystem::canonical(folder).string()));
    EXPECT_FALSE(child<QWidget>("setup-state")->isVisible());
    // Comparing the whole list proves both the address and that it was opened exactly once.
    EXPECT_EQ(host.opened, std::vector<std::string>{url()});
}

// The Start button that held the keyboard is gone with the setup: the focus
// moves to Open Browser, so Space there does what most come to do.
TEST_F(RunningState, TheKeyboardLandsOnOpenBrowser) {
    start_sharing();
    auto* open = child<QPushButton>("open-browser-button");
    ASSERT_EQ(window->focusWidget(), open);
    // Starting has already opened the address once; clearing the list leaves just what the key
    // press adds.
    host.opened.clear();
    QTest::keyClick(window->focusWidget(), Qt::Key_Space);
    EXPECT_EQ(host.opened, std::vector<std::string>{url()});
}

// The running state shows at once, and the window takes its new natural
// size centred on the screen (not centred at the size it had without it).
TEST_F(RunningState, WindowIsCentredAtItsNewNaturalFixedSize) {
    start_sharing();
    EXPECT_TRUE(child<QWidget>("running-state")->isVisible());
    // Taken before any queued event runs, so a window that resizes itself later fails the
    // comparison after the three rounds.
    const QSize at_start = window->size();
    for (int round = 0; round < 3; ++round) QApplication::processEvents();  // queued shows and layouts
    EXPECT_EQ(window->size(), at_start);
    EXPECT_EQ(window->size(), window->sizeHint());
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    const QRect screen = window->screen()->geometry();
    EXPECT_EQ(window->pos(), QPoint((screen.width() - window->width()) / 2, (screen.height() - window->height()) / 2));
}

TEST_F(RunningState, QrCodeAtItsOwnSizeAndEveryLinkOpensTheAddress) {
    std::string encoded;
    host.qr_answer = [&](const std::string& text, std::string&) {
        encoded = text;
        return png_of_size(232);
    };
    start_sharing();
    EXPECT_EQ(encoded, url());
    auto* qr = child<QLabel>("qr-code");
    // The picture keeps its 232 pixels a side, since scaling would blur the modules of a real
    // code.
    EXPECT_EQ(qr->pixmap().size(), QSize(232, 232));
    EXPECT_EQ(window->findChild<QLabel*>("qr-fallback"), nullptr);

    host.opened.clear();
    QTest::mouseClick(qr, Qt::LeftButton);
    QTest::mouseClick(child<QLabel>("url-label"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("open-browser-button"), Qt::LeftButton);
    // One entry for each of the three clicks; a link that did nothing, or opened the address
    // twice, changes the count.
    EXPECT_EQ(host.opened, std::vector<std::string>(3, url()));
}

TEST_F(RunningState, QrFailureShowsFallbackAndPrintsTheReason) {
    // An empty picture together with an error text is how the host reports that encoding failed.
    host.qr_answer = [](const std::string&, std::string& error) {
        error = "encoder exploded";
        return std::string();
    };
    ::testing::internal::CaptureStdout();
    start_sharing();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("  [Razorezi] QR error: encoder exploded\n"), std::string::npos) << out;
    EXPECT_EQ(child<QLabel>("qr-fallback")->text(), "[QR unavailable]");
    EXPECT_EQ(window->findChild<QLabel*>("qr-code"), nullptr);
}

TEST_F(RunningState, UrlTurnsHoverColourUnderThePointer) {
    start_sharing();
    auto* link = child<QLabel>("url-label");
    auto text_colour = [&] {
        // Polishing applies any pending style to the label, so the palette read next holds the
        // colour that would be painted.
        link->ensurePolished();
        return link->palette().color(link->foregroundRole());
    };
    EXPECT_EQ(text_colour(), QColor("#5c3fff"));
    // The events are sent straight to the label, so the test does not depend on where the platform
    // thinks the pointer is.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(link, &enter);
    EXPECT_EQ(text_colour(), QColor("#c084fc"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    EXPECT_EQ(text_colour(), QColor("#5c3fff"));
}

// Stop and the window's close button both print the stop line and shut
// the HTTP server down.
TEST_F(RunningState, StopAndCloseShutTheServerDown) {
    for (bool by_close_button : {false, true}) {
        SCOPED_TRACE(by_close_button ? "close button" : "Stop");
        // Each round starts from fresh settings and newly picked ports. start_sharing then
        // replaces the window that the round before had stopped.
        detect_for_test(host.config());
        start_sharing();
        const int port = host.config().http_port;
        // Without this check, the refused connection after stopping could also mean that the
        // server never listened.
        ASSERT_TRUE(accepts_connections(port));
        ::testing::internal::CaptureStdout();
        if (by_close_button) {
            window->close();
        } else {
            QTest::mouseClick(child<QPushButton>("stop-button"), Qt::LeftButton);
        }
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "\n  \U0001F44B Razorezi stopped.\n");
        EXPECT_FALSE(accepts_connections(port));
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->result(), LaunchResult::stopped);
        // The host outlives both rounds, so its count adds up: 1 after Stop, 2 after the close
        // button. Each ending therefore stops the servers once, and destroying the already stopped
        // window adds no further call.
        EXPECT_EQ(host.stop_calls, by_close_button ? 2 : 1);
    }
}

// Up to 45 characters are shown whole; from 46 on, an ellipsis and the last 42 remain. The third
// case has 1 + 3 + 42 = 46 characters, so its first four give way to the ellipsis. The case of
// accented letters is 90 bytes long but 45 characters, and stays whole.
TEST(ShareLabel, LongPathsKeepTheirLast42Characters) {
    const std::string folder_sign = "\U0001F4C1 ";
    const std::string ellipsis = "\u2026";
    const std::string forty_two(42, 'b');
    struct Case {
        std::string path;
        std::string shown;
    };
    const Case cases[] = {
        {"", folder_sign},
        {std::string(45, 'a'), folder_sign + std::string(45, 'a')},
        {"a" + std::string(3, 'x') + forty_two, folder_sign + ellipsis + forty_two},
        {std::string(100, 'a') + forty_two, folder_sign + ellipsis + forty_two},
        // Characters, not bytes: 45 two-byte characters still fit.
        {[] {
             std::string s;
             for (int i = 0; i < 45; ++i) s += "\u00e9";
             return s;
         }(),
         [] {
             std::string s = "\U0001F4C1 ";
             for (int i = 0; i < 45; ++i) s += "\u00e9";
             return s;
         }()},
        // 46 characters with a multi-byte one inside the kept tail.
        {"aaaa" + std::string(41, 'c') + "\u00e9", folder_sign + ellipsis + std::string(41, 'c') + "\u00e9"},
    };
    for (const Case& c : cases) EXPECT_EQ(launcher::share_label_text(c.path), c.shown) << c.path;
}

}  // namespace
}  // namespace razorezi::testing
