#pragma once

// A home on a labelled btrfs file system, laid out and mounted as a desktop
// installer lays it out: the subvolume "@home" mounted at `home`, the top
// level mounted nowhere, and a subvolume of its own inside the home, as
// users make one for a project or for disk images. Every folder of the home
// reports the device number of its subvolume, which no mount of the table
// has (the table lists the file system's own); two other mounts lie inside.
//
//   <top level>                  (not mounted)
//     @home                      at `home`; the file system's label is `label`
//       Documents/report/
//       Projects/                a subvolume, not mounted
//         app/
//       Scratch/                 a tmpfs mounted there, holding notes/
//       Shared/                  Documents bound there
//
// `labels` then holds what udev makes in /dev/disk/by-label for the file
// system: a link named for the label ("Korvane\x20Home") to its loop device.
//
// Made in a private mount namespace as root (runWithPrivateMounts, or a test
// program copy started by insideMountNamespace): the loop device is let go
// when the last of its mounts goes with the namespace.

#include <string>
#include <string_view>

namespace korvane::testing {

struct LabelledBtrfsHome {
    static constexpr std::string_view label = "Korvane Home";
};

// Makes the file system in a new image file `image` (300 MiB) and mounts it
// as drawn above; "" when that worked, else what failed.
std::string makeLabelledBtrfsHome(const std::string& image, const std::string& home,
                                  const std::string& labels);

// A home that is a btrfs volume of its own, mounted whole at `home` (its top
// level is the home, as a disk given to /home holds it), labelled as above,
// holding a subvolume the user made, not mounted anywhere:
//
//   <top level>                  at `home`
//     Archive/                   a subvolume (empty)
//
// Made in a new image file `image` (300 MiB), in a private mount namespace
// as root; "" when that worked, else what failed.
std::string makeBtrfsHomeVolume(const std::string& image, const std::string& home);

} // namespace korvane::testing
