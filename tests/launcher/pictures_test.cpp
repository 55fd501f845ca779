// The header logo, the window icon and the Lanczos resize behind them.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include "launcher/lanczos.hpp"
#include "launcher/logo.hpp"
#include "window_fixture.hpp"

namespace razorezi::testing {
namespace {

// Checks the resize on hand-made images first, then the logo and icon built from the host's
// picture bytes, and last the header that shows them. The window tests replace those bytes, where
// needed, before opening the window, because it takes its logo while being set up.
const QColor BG("#1a1035");

TEST(Lanczos, KeepsFlatColourAndHardEdgesWithinTheirSides) {
    QImage source(400, 100, QImage::Format_RGBA8888);
    source.fill(QColor(200, 40, 10));
    const QImage flat = launcher::lanczos_resize(source, 37, 9);
    ASSERT_EQ(flat.size(), QSize(37, 9));
    for (int y = 0; y < flat.height(); ++y) {
        // A flat colour survives only if the filter weights add up to one at each pixel, also at
        // the borders where part of the kernel falls outside the image.
        for (int x = 0; x < flat.width(); ++x) ASSERT_EQ(flat.pixelColor(x, y), QColor(200, 40, 10)) << x << "," << y;
    }

    // Left half white, right half black: far from the edge the colours stay pure.
    QPainter(&source).fillRect(200, 0, 200, 100, Qt::black);
    QPainter(&source).fillRect(0, 0, 200, 100, Qt::white);
    const QImage halves = launcher::lanczos_resize(source, 40, 10);
    // The 400 columns shrink tenfold, so the edge lands at x = 20. Columns 2 and 37 have their
    // centres 17.5 pixels from it, beyond the ringing that Lanczos leaves beside an edge.
    EXPECT_EQ(halves.pixelColor(2, 5), QColor(Qt::white));
    EXPECT_EQ(halves.pixelColor(37, 5), QColor(Qt::black));
    EXPECT_TRUE(launcher::lanczos_resize(QImage(), 10, 10).isNull());
    EXPECT_TRUE(launcher::lanczos_resize(source, 0, 10).isNull());
}

TEST(Lanczos, TransparentPixelsLendNoColour) {
    // A transparent red area beside opaque blue: red must not bleed in.
    QImage source(100, 10, QImage::Format_RGBA8888);
    source.fill(QColor(0, 0, 255, 255));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 50; ++x) source.setPixelColor(x, y, QColor(255, 0, 0, 0));
    }
    const QImage small = launcher::lanczos_resize(source, 20, 2);
    for (int x = 0; x < 20; ++x) {
        const QColor c = small.pixelColor(x, 0);
        // Nearly transparent pixels are skipped: with so little alpha, rounding alone can swing
        // the stored colour. The limit of 16 leaves the others some rounding room too.
        if (c.alpha() > 8) {
            EXPECT_LT(c.red(), 16) << "x=" << x;
        }
    }
}

using LogoPictures = WindowTest;

TEST_F(LogoPictures, BuiltInLogoScalesToWidthWithHeightRoundedDown) {
    struct Case {
        int width;
        QSize size;
    };
    for (const Case& c : {Case{110, {110, 37}}, Case{60, {60, 20}}}) {
        const QPixmap logo = launcher::load_logo(host, c.width);
        EXPECT_EQ(logo.size(), c.size);
        // Transparent corners show the window background.
        EXPECT_EQ(logo.toImage().pixelColor(0, 0), BG);
    }
    const QPixmap icon = launcher::window_icon_pixmap(host);
    EXPECT_EQ(icon.size(), QSize(32, 32));
}

TEST_F(LogoPictures, UndecodableLogoLeavesTheProductNameAlone) {
    host.logo = "not a png";
    EXPECT_TRUE(launcher::load_logo(host, 110).isNull());
    EXPECT_TRUE(launcher::window_icon_pixmap(host).isNull());
    open_window();
    EXPECT_EQ(window->findChild<QLabel*>("header-logo"), nullptr);
    // Starts as false so that a missing name label fails the test as well as a wrong size.
    bool name_alone_in_18 = false;
    for (auto* label : window->findChildren<QLabel*>()) {
        if (label->text() == "Razorezi") name_alone_in_18 = label->font().pointSize() == 18;
    }
    EXPECT_TRUE(name_alone_in_18);
}

TEST_F(LogoPictures, HeaderShowsLogoBesideTheName) {
    open_window();
    auto* logo = child<QLabel>("header-logo");
    EXPECT_EQ(logo->pixmap().size(), QSize(110, 37));
    EXPECT_FALSE(window->windowIcon().isNull());
}

}  // namespace
}  // namespace razorezi::testing
