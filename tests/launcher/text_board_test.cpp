// The board's window in the launcher: texts typed there reach the pages,
// entries copy to the clipboard, and files dropped on the window land in
// the share under upload names while every page is told.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>
#include <QtTest/QTest>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <boost/json/parse.hpp>
#include <chrono>
#include <fstream>
#include <thread>

#include "launcher/text_board_panel.hpp"
#include "window_fixture.hpp"

namespace razorezi::testing {
namespace {

// Whether `name` is "YYYYMMDD_HHMMSS_" followed by `rest`: the upload stamp's shape.
bool stamped_as(const std::string& name, const std::string& rest) {
    // The stamp takes 16 characters, so "20240131_101502_notes.txt" is 25 long for a
    // nine-character `rest`. The length is compared first because compare(16, ...) throws on a
    // name shorter than that, and name[15] is read below.
    if (name.size() != 16 + rest.size() || name.compare(16, std::string::npos, rest) != 0) return false;
    // Index 8 is the underscore between date and time, the other 14 are digits. Their values are
    // not looked at, so a month of 99 would pass.
    for (std::size_t i = 0; i < 15; ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (i == 8 ? name[i] != '_' : !digit) return false;
    }
    return name[15] == '_';
}

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;

// A page's live link, as far as these tests need one: reads the hub's events.
class LiveLink {
public:
    // The tests open the link before they act, so that the event they wait for is sent while this
    // page is already connected.
    explicit LiveLink(int port) : ws_(loop_) {
        const asio::ip::tcp::endpoint hub(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port));
        ws_.next_layer().connect(hub);
        // A hub that never sends fails the test rather than hanging it.
        timeval wait{10, 0};
        ::setsockopt(ws_.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        ws_.handshake("127.0.0.1:" + std::to_string(port), "/");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the hub registers it
    }

    // Blocks until one whole message has arrived. Both a failed read and a message that is not a
    // JSON object throw, which GoogleTest reports as a failure of the running test.
    boost::json::object next_event() {
        boost::beast::flat_buffer buffer;
        ws_.read(buffer);
        return boost::json::parse(boost::beast::buffers_to_string(buffer.data())).as_object();
    }

    // The next event that is not a listing refresh.
    boost::json::object next_board_event() {
        // A changed share can also bring refresh events, before or after the awaited one; skipping
        // them keeps the tests independent of that order.
        for (;;) {
            auto event = next_event();
            if (event.at("event") != "refresh") return event;
        }
    }

private:
    // Declared before ws_, which is built on it, so it is constructed first and destroyed last.
    asio::io_context loop_;
    websocket::stream<asio::ip::tcp::socket> ws_;
};

class TextBoardWindow : public WindowTest {
protected:
    // Sharing comes first because start_sharing also creates the window that child() searches. A
    // failed ASSERT in a helper leaves only the helper; the test body goes on.
    void open_board() {
        start_sharing();
        QTest::mouseClick(child<QPushButton>("text-board-button"), Qt::LeftButton);
        ASSERT_TRUE(child<QWidget>("text-board-panel")->isVisible());
    }

    // Plays a drag from a file manager without a mouse: the files travel as file URLs, first in an
    // enter event the widget has to accept, then in the drop. sendEvent returns after the handler
    // has run, so the data and events may live on the stack.
    void drop_files(QWidget* target, const std::vector<std::filesystem::path>& files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const auto& file : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        ASSERT_TRUE(drop.isAccepted());
    }

    // Puts the source file in a sibling of the shared folder, such as
    // ".../razorezi-launcher-42-1-outside/notes.txt", so that share_names() does not count it.
    std::filesystem::path outside_file(const std::string& name, const std::string& content) {
        const auto path = folder.parent_path() / (folder.filename().string() + "-outside") / name;
        std::filesystem::create_directories(path.parent_path());
        // The unnamed stream closes at the end of this statement, so the content is written out
        // before the path is handed on.
        std::ofstream(path, std::ios::binary) << content;
        cleanup.push_back(path.parent_path());
        return path;
    }

    // Sorted, because a directory iterator gives no fixed order. Every entry is listed, so a
    // leftover partial file would show up in the counts too.
    std::vector<std::string> share_names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The base class closes the window and ends the servers first; only then do the source files
    // go. A folder noted twice does no harm, as remove_all accepts a missing path.
    void TearDown() override {
        WindowTest::TearDown();
        for (const auto& path : cleanup) std::filesystem::remove_all(path);
    }

    std::vector<std::filesystem::path> cleanup;
};

TEST_F(TextBoardWindow, ATextSentFromTheLauncherReachesAConnectedPageAndTheBoard) {
    open_board();
    LiveLink page(host.config().ws_port);
    auto* input = child<QPlainTextEdit>("text-input");
    input->setPlainText(QString::fromUtf8("from the computer \u00e9"));
    QTest::mouseClick(child<QPushButton>("text-send"), Qt::LeftButton);
    EXPECT_TRUE(input->toPlainText().isEmpty());

    const auto event = page.next_board_event();
    EXPECT_EQ(event.at("event"), "text-added");
    EXPECT_EQ(event.at("entry").at("text"), "from the computer \u00e9");
    EXPECT_EQ(event.at("entry").at("from"), "this computer");
    // The raw reply carries the accented letter as a six-character JSON escape, hence the doubled
    // backslash; the event above went through a JSON parser and holds the letter itself.
    const std::string listing = http_get(host.config().http_port, "/api/text");
    EXPECT_NE(listing.find("from the computer \\u00e9"), std::string::npos) << listing;
    ASSERT_EQ(host.text_entries().size(), 1u);
}

TEST_F(TextBoardWindow, AnyEntryCopiesToTheClipboardAndTheListFollowsTheBoard) {
    open_board();
    // An empty result means the text was taken; anything else is the reason for refusing it.
    ASSERT_EQ(host.post_text("first"), "");
    ASSERT_EQ(host.post_text("second"), "");
    EXPECT_EQ(host.post_text(""), "The text is empty");
    // 65537 bytes, one more than 64 KiB.
    EXPECT_NE(host.post_text(std::string(64 * 1024 + 1, 'a')), "");
    auto* list = child<QListWidget>("text-list");
    // Runs the event loop until the list has caught up with the board. Two rows for four posts
    // also show that the refused ones left no row.
    QTRY_COMPARE(list->count(), 2);
    auto* panel = static_cast<launcher::TextBoardPanel*>(child<QWidget>("text-board-panel"));
    // The newest entry is on top, so row 1 holds "first" and row 0 "second".
    panel->copy_entry(1);
    EXPECT_EQ(QApplication::clipboard()->text(), QString("first"));
    list->setCurrentRow(0);
    QTest::mouseClick(child<QPushButton>("text-copy"), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QString("second"));
}

TEST_F(TextBoardWindow, FilesDroppedLandInTheShareUnderStampedNamesAndEveryPageIsTold) {
    open_board();
    LiveLink page(host.config().ws_port);
    const auto notes = outside_file("notes.txt", "for the phone");
    drop_files(window.get(), {notes});
    // Read straight after the drop with no waiting, so the copy has to be finished when the drop
    // event returns.
    const auto names = share_names();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(stamped_as(names[0], "notes.txt")) << names[0];

    const auto event = page.next_board_event();
    EXPECT_EQ(event.at("event"), "file-sent");
    EXPECT_EQ(std::string(event.at("name").as_string()), names[0]);
    const std::string url = std::string(event.at("url").as_string());
    const std::string download = http_get(host.config().http_port, url);
    EXPECT_NE(download.find("200 OK"), std::string::npos) << download.substr(0, 200);
    // The reply holds head and body, so matching from the blank line to the end proves that the
    // body is exactly the file's content.
    EXPECT_TRUE(download.ends_with("\r\n\r\nfor the phone")) << download;

    // The same file again, dropped on the board's own window, replaces nothing.
    drop_files(child<QWidget>("text-board-panel"), {notes});
    EXPECT_EQ(page.next_board_event().at("event"), "file-sent");
    // Both drops can fall within the same second, when the stamp alone would give them one name.
    // Two entries with full content prove that neither overwrote the other.
    const auto both = share_names();
    ASSERT_EQ(both.size(), 2u);
    for (const auto& name : both) {
        std::ifstream in(folder / name, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "for the phone") << name;
    }
    EXPECT_NE(child<QLabel>("text-status")->text().indexOf("Sent:"), -1);
}

TEST_F(TextBoardWindow, AFileThatCannotBeReadIsReportedAndNothingLands) {
    open_board();
    auto* panel = static_cast<launcher::TextBoardPanel*>(child<QWidget>("text-board-panel"));
    // Calls the panel directly with a path that was never created; the status must name the
    // failure and the share must stay empty.
    panel->send_files({folder.parent_path() / "no-such-file.txt"});
    EXPECT_NE(child<QLabel>("text-status")->text().indexOf("Cannot read"), -1);
    EXPECT_TRUE(share_names().empty());
}

}  // namespace
}  // namespace razorezi::testing
