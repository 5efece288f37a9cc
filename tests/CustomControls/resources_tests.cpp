// The pictures of the resource file, by the names the GUI and the branding use.
#include "services/static/Branding.h"

#include "GuiApplication.h"

#include <QPixmap>
#include <gtest/gtest.h>

namespace {

// Loads pictures from the compiled-in resources, first by the names Branding returns and then by
// literal names in both spellings. Each test first ensures a GUI application, which QPixmap needs.
TEST(Resources, BrandingPicturesLoad)
{
    EnsureGuiApplication();
    for (const QString& name : {Branding::GetLargeIcon(), Branding::GetWindowIcon(), Branding::GetLogoResource()})
        EXPECT_FALSE(QPixmap(name).isNull()) << qPrintable(name);
    EXPECT_EQ(QPixmap(Branding::GetLargeIcon()).size(), QSize(48, 48));
    EXPECT_EQ(QPixmap(Branding::GetWindowIcon()).size(), QSize(32, 32));
}

TEST(Resources, NamesLoadWithAndWithoutTheLeadingSlash)
{
    EnsureGuiApplication();
    for (const char* name : {":/media-playback-stop.png", ":media-playback-stop.png", ":/media-record.png",
                             ":media-record.png", ":/spinbox_up_arrow", ":spinbox_up_arrow"})
        EXPECT_FALSE(QPixmap(name).isNull()) << name;
    // Shows that a wrong name does give a null pixmap, without which the checks above could not
    // fail.
    EXPECT_TRUE(QPixmap(":/no-such-picture.png").isNull());
}

}  // namespace
