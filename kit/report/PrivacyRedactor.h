#pragma once

// The personal details that reports and exports must not show (the home
// folder's path, the user's short and full names, the computer's names) and
// the two operations that remove them: redact() for any text, displayPath()
// for a file path shown in a report. A plain value, built once when the
// services are assembled; it keeps no state and may be used on any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct PrivacyRedactor {
    std::string homePath; // without a trailing "/"
    std::string userName; // the login name
    std::optional<std::string> fullUserName;
    // The computer's names in the order they were collected, each of at
    // least two characters; duplicates are allowed.
    std::vector<std::string> hostNames;

    PrivacyRedactor() = default;
    // Trailing "/" are dropped from `homePath` while it is longer than one
    // character, and host names of fewer than two characters are left out.
    PrivacyRedactor(std::string homePath, std::string userName,
                    std::optional<std::string> fullUserName, std::vector<std::string> hostNames);

    bool operator==(const PrivacyRedactor&) const = default;

    // The current user's home path, login name and full name (the account's
    // GECOS name, when it has one), and the machine's names: the pretty host
    // name of /etc/machine-info when set, the short host name and its
    // ".local" form, then the full host name. Never
    // fails: what cannot be read is left out.
    static PrivacyRedactor current();

    // The folders that hold one folder per account, named after it: "/Users/"
    // and, on Linux, "/home/" and the places desktops mount a user's drives,
    // "/media/" and "/run/media/".
    static const std::vector<std::string_view>& accountFolders();

    // Home-relative folders whose contents displayPath() shows only as
    // "/<file>", in the order they are tried.
    static const std::vector<std::string>& knownHomeFolders();

    // `text` with, in this order: the home path as "~" and the login name's
    // folder in each account folder ("/Users/<name>", "/home/<name>",
    // "/media/<name>", "/run/media/<name>") as "<user>" there, whatever the
    // name's length, each where it ends at the end of a path piece (not
    // where a letter, digit, ".", "-" or "_" goes on with a longer name, as
    // in a sibling folder); every UUID as "<id>"; every whole
    // word of 10 to 12 upper-case letters and digits holding both as
    // "<serial>"; each host name, longest first and ignoring case, as the
    // shown text of "<this Mac>" ("<this computer>" on Linux), put in
    // literally; the full name (three characters or more, ignoring case)
    // and the login name as a whole word (three characters or more, ignoring
    // case) as "<user>". Text that is not valid UTF-8 comes back repaired
    // with U+FFFD.
    // For text that did not come from Korvane itself: names of files,
    // folders and volumes, names the user gave, the system's own texts.
    std::string redact(std::string_view text) const;

    // For text Korvane writes itself (a report's sentences and lines, into
    // which every outside value went through redact() or displayPath()
    // first): only what never reads as one of its own words, the home path,
    // the account folders, UUIDs and serial numbers, as redact() replaces
    // them. No name is replaced as a word, so a login name such as "data" or
    // "demo" leaves "App data" and "Demo Mode" as they are.
    std::string redactProgramText(std::string_view text) const;

    // `path` shortened for a report: the home folder as "~"; below a known
    // home folder only that folder and "/<file>"; elsewhere in the home the
    // first two pieces (three under "Library") and "/…", then redacted; a
    // path outside the home is only redacted.
    std::string displayPath(std::string_view path) const;

private:
    std::string redacted(std::string_view text, bool replacesNames) const;
};

} // namespace korvane
