/*
 * Builds btrfs fixtures by composing one shell script for each and running it through std::system.
 * The script's exit status decides the result: an empty string, or a message that carries the
 * whole script. Both functions take the volume label from LabelledBtrfsHome::label.
 */
#include "testing/LabelledBtrfsHome.h"

#include <cstdlib>

namespace korvane::testing {

std::string makeLabelledBtrfsHome(const std::string& image, const std::string& home,
                                  const std::string& labels)
{
    const std::string top = image + ".top";
    // udev names the link with each space of the label written as \x20.
    std::string linkName;
    for (const char c : LabelledBtrfsHome::label) {
        // The doubled backslash yields the four characters \x20, so "Korvane Home" becomes
        // Korvane\x20Home; the single quotes around the link name keep the shell from altering it.
        linkName += c == ' ' ? std::string("\\x20") : std::string(1, c);
    }
    // The order matters: @home is mounted before the top level is unmounted, so the loop device
    // stays in use throughout. The tmpfs and the bind come after that mount, as they lie on
    // folders inside it.
    const std::string script =
        "set -e; truncate -s 300M '" + image + "'; mkfs.btrfs -q -L '" +
        std::string(LabelledBtrfsHome::label) + "' '" + image + "'; mkdir -p '" + top + "' '" +
        home + "' '" + labels + "'; mount -o loop '" + image + "' '" + top +
        "'; device=$(losetup -n -O NAME -j '" + image + "'); btrfs subvolume create '" + top +
        "/@home'; mkdir -p '" + top + "/@home/Documents/report' '" + top + "/@home/Scratch' '" +
        top + "/@home/Shared'; btrfs subvolume create '" + top + "/@home/Projects'; mkdir '" + top +
        "/@home/Projects/app'; mount -o subvol=@home \"$device\" '" + home + "'; umount '" + top +
        "'; mount -t tmpfs -o size=1m korvane-scratch '" + home + "/Scratch'; mkdir '" + home +
        "/Scratch/notes'; mount --bind '" + home + "/Documents' '" + home +
        "/Shared'; ln -s \"$device\" '" + labels + "/" + linkName + "'";
    // With set -e the subshell ends at the first failing command, and its status is what
    // std::system reports.
    return std::system(("(" + script + ") >/dev/null 2>&1").c_str()) == 0
               ? std::string()
               : "could not make the labelled btrfs home: " + script;
}

std::string makeBtrfsHomeVolume(const std::string& image, const std::string& home)
{
    const std::string script = "set -e; truncate -s 300M '" + image + "'; mkfs.btrfs -q -L '" +
                               std::string(LabelledBtrfsHome::label) + "' '" + image +
                               "'; mkdir -p '" + home + "'; mount -o loop '" + image + "' '" +
                               home + "'; btrfs subvolume create '" + home + "/Archive'";
    return std::system(("(" + script + ") >/dev/null 2>&1").c_str()) == 0
               ? std::string()
               : "could not make the btrfs home volume: " + script;
}

} // namespace korvane::testing
