// Loads each picture name the GUI refers to as a pixmap; prints "<loaded> of <all> pictures
// loaded" and names each one that failed. Exit status 0 only when all loaded.
#include "CustomControls/CustomControls.h"

#include <QApplication>
#include <QPixmap>
#include <QStringList>

#include <cstdio>

// Makes one pass over the names, counting the pictures that load and collecting the rest, then
// prints the total before the failures, so the first line of output has the same form in either
// case.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Comes before the first picture is asked for, since Qt finds a ":/" name only among resources
    // registered by then.
    InitCustomControls();
    // Each name has to match its resource entry exactly, with or without a file extension.
    const QStringList names{
        ":/app_icon_gray_48",        ":/app_icon_gray_32",      ":/kavden-logo.png",
        ":/actions-help-contents.png", ":/media-playback-start.png", ":/media-playback-stop.png",
        ":/media-record.png",        ":/zoom-in.png",           ":/link_icon",
        ":/tag.png",                 ":/detect-motion-background.png", ":/media-skip-backward.png",
        ":/media-seek-backward.png", ":/media-seek-forward.png", ":/dropper_48.png",
        ":/media-repeat-alt.png",    ":/spinbox_down_arrow",    ":/spinbox_up_arrow",
        ":/busy0",                   ":/busy45",                ":/busy_fail_0",
        ":/busy_fail_45",            ":/edit_add",              ":/edit_remove",
        ":/edit_property",           ":/reload",
        ":/fault_icon",              ":/nofault_icon",          ":/notusedfault_icon",
        ":/iZelk_top",               ":/iZelk_side",            ":/iZelk_rear",
    };
    int loaded = 0;
    QStringList failed;
    for (const QString& name : names) {
        // QPixmap reports a missing or unreadable picture by being null, not by throwing.
        if (QPixmap(name).isNull())
            failed << name;
        else
            ++loaded;
    }
    std::printf("%d of %d pictures loaded\n", loaded, int(names.size()));
    for (const QString& name : failed)
        std::printf("not loaded: %s\n", qPrintable(name));
    return failed.isEmpty() ? 0 : 1;
}
