/*
 * Builds btrfs images with snapshot layouts through shell commands, and reads quota figures and
 * subvolume ids back by parsing the output of the btrfs tool. The builders chain their steps
 * through one string that stays empty while things go well, so the first failure stops the later
 * steps and is returned. Files are created and removed around the snapshots in a fixed order,
 * which decides which subvolumes hold which bytes. The readers join on the numeric subvolume id:
 * path to id from one listing, id to exclusive bytes from another.
 */
#include "testing/BtrfsDesktop.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

namespace korvane::testing {

namespace {

namespace fs = std::filesystem;

// Runs a shell command; "" when it succeeded, else the command.
std::string run(const std::string& command)
{
    // The parentheses make the redirection cover a whole chain of commands, not just its last one.
    // Callers put paths in single quotes, so a path must not contain one.
    return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0 ? std::string()
                                                                              : "failed: " + command;
}

std::string write(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
    // Closing flushes the buffer and records a failure in the stream state, so a full disk is
    // noticed by the test below, not lost in the destructor.
    file.close();
    return file ? std::string() : "could not write " + path;
}

// The id of the subvolume at `path`.
std::string rootID(const std::string& path)
{
    // Stays empty when the command cannot run or prints nothing.
    std::string id;
    if (FILE* pipe = ::popen(("btrfs inspect-internal rootid '" + path + "' 2>/dev/null").c_str(), "r")) {
        char line[64] = {};
        if (std::fgets(line, sizeof line, pipe) != nullptr) {
            id = line;
            while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) {
                id.pop_back();
            }
        }
        ::pclose(pipe);
    }
    return id;
}

} // namespace

// Puts the name and subvolume names into the JSON unchanged, so they must not contain quotes or
// backslashes. The creation time is written as a quoted string, not as a number.
std::string timeshiftInfoJson(std::int64_t created, std::string_view name,
                              const std::vector<std::string>& subvolumes)
{
    std::string text = "{\n  \"name\" : \"" + std::string(name) + "\",\n  \"created\" : \"" +
                       std::to_string(created) +
                       "\",\n  \"sys-uuid\" : \"4f0a6d3e-96b1-4b8c-9f0e-2c1f5a8e7d21\",\n"
                       "  \"sys-distro\" : \"Debian GNU/Linux 12 (bookworm)\",\n"
                       "  \"app-version\" : \"22.11.2\",\n  \"tags\" : \"D\",\n"
                       "  \"comments\" : \"\",\n  \"type\" : \"btrfs\",\n  \"subvolumes\" : {\n";
    for (std::size_t i = 0; i < subvolumes.size(); ++i) {
        // JSON allows no comma after the last member, so that one gets only a newline.
        text += "    \"" + subvolumes[i] + "\" : \"" + subvolumes[i] + "\"" +
                (i + 1 < subvolumes.size() ? ",\n" : "\n");
    }
    return text + "  }\n}\n";
}

std::string snapperInfoXml(std::string_view type, int number, std::string_view date)
{
    std::string text = "<?xml version=\"1.0\"?>\n<snapshot>\n  <type>" + std::string(type) +
                       "</type>\n  <num>" + std::to_string(number) + "</num>\n  <date>" +
                       std::string(date) + "</date>\n";
    // A "post" record names its "pre" partner as the number just before it, so a pair must be
    // numbered consecutively: 3 points to 2.
    if (type == "post") {
        text += "  <pre_num>" + std::to_string(number - 1) + "</pre_num>\n";
    }
    text += type == "single" ? "  <description>first root filesystem</description>\n"
                             : "  <description>zypp(zypper)</description>\n"
                               "  <cleanup>number</cleanup>\n"
                               "  <userdata>\n    <key>important</key>\n    <value>no</value>\n"
                               "  </userdata>\n";
    return text + "</snapshot>\n";
}

std::string makeBtrfsDesktop(const std::string& image, const std::string& root,
                             const std::string& home, const BtrfsDesktop::Options& options)
{
    // A working mount point for the top level, used only while the layout is built and unmounted
    // at the end.
    const std::string top = image + ".top";
    std::error_code error;
    fs::create_directories(top, error);
    fs::create_directories(root, error);
    fs::create_directories(home, error);
    const std::string snapshots = top + "/timeshift-btrfs/snapshots";
    const std::string first = snapshots + "/2024-01-15_10-30-00";
    const std::string second = snapshots + "/2024-01-16_10-30-00";
    const std::string snapper = top + "/@/.snapshots";
    std::string failed = run("truncate -s 400M '" + image + "' && mkfs.btrfs -q '" + image +
                             "' && mount -o loop '" + image + "' '" + top + "'");
    // Quotas go on before the first subvolume exists.
    if (failed.empty() && options.quotas) {
        failed = run("btrfs quota enable '" + top + "'");
    }
    if (!failed.empty()) {
        return failed;
    }
    // The files must exist before the snapshots are taken: "shared" is then held by "@" and both
    // backups, and deleting it from "@" later leaves it to the two backups alone. The backups are
    // read-only, but their info.json files lie beside them in ordinary folders and can still be
    // written.
    failed = run("btrfs subvolume create '" + top + "/@' && btrfs subvolume create '" + top +
                 "/@home' && fallocate -l 10M '" + top + "/@/live' && fallocate -l 20M '" + top +
                 "/@/shared' && fallocate -l 6M '" + top + "/@home/notes' && mkdir -p '" + first +
                 "' '" + second + "' && btrfs subvolume snapshot -r '" + top + "/@' '" + first +
                 "/@' && btrfs subvolume snapshot -r '" + top + "/@home' '" + first +
                 "/@home' && btrfs subvolume snapshot -r '" + top + "/@' '" + second + "/@'");
    if (failed.empty()) {
        failed = write(first + "/info.json",
                       timeshiftInfoJson(BtrfsDesktop::firstBackup, "2024-01-15_10-30-00",
                                         {"@", "@home"}));
    }
    // btrfs can store a small file inline in its metadata trees. With max_inline=0 this record
    // gets a data extent of its own instead.
    if (failed.empty() && options.recordOutsideTrees) {
        failed = run("mount -o remount,max_inline=0 '" + top + "'");
    }
    if (failed.empty()) {
        failed = write(second + "/info.json",
                       timeshiftInfoJson(BtrfsDesktop::secondBackup, "2024-01-16_10-30-00", {"@"}));
    }
    if (failed.empty() && options.recordOutsideTrees) {
        // Whether a file is stored inline is settled when its data is written out, not when the
        // program closes it. The sync must therefore come before the limit is raised again.
        failed = run("sync && mount -o remount,max_inline=2048 '" + top + "'");
    }
    if (!failed.empty()) {
        return failed;
    }
    // snapper: a single snapshot, then a pre/post pair around an update that
    // removed a package, which only the "pre" snapshot still holds; all
    // three hold config, which "@" no longer does.
    failed = run("rm '" + top + "/@/shared' && fallocate -l 5M '" + top +
                 "/@/config' && btrfs subvolume create '" + snapper +
                 "' && chmod 0750 '" + snapper + "' && mkdir '" + snapper + "/1' '" + snapper +
                 "/2' '" + snapper + "/3' && btrfs subvolume snapshot -r '" + top + "/@' '" +
                 snapper + "/1/snapshot' && fallocate -l 3M '" + top +
                 "/@/package' && btrfs subvolume snapshot -r '" + top + "/@' '" + snapper +
                 "/2/snapshot' && rm '" + top + "/@/package' && btrfs subvolume snapshot -r '" +
                 top + "/@' '" + snapper + "/3/snapshot' && rm '" + top + "/@/config'");
    // The records are written after the snapshots, beside them in the .snapshots subvolume. A
    // btrfs snapshot does not descend into nested subvolumes, so the snapshots of "@" contain
    // neither these files nor each other.
    for (const auto& [number, type, date] :
         {std::tuple{1, "single", "2024-01-17 09:00:00"}, std::tuple{2, "pre", "2024-01-18 09:00:00"},
          std::tuple{3, "post", "2024-01-18 09:01:00"}}) {
        if (failed.empty()) {
            failed = write(snapper + "/" + std::to_string(number) + "/info.xml",
                           snapperInfoXml(type, number, date));
        }
    }
    // Quota groups can only be made while quotas are enabled, so this option needs options.quotas
    // as well.
    if (failed.empty() && options.snapperGroup) {
        std::string assign;
        for (const char* number : {"1", "2", "3"}) {
            // Each piece starts with "&&" because the string is appended to the command that
            // creates group 1/0, which has to exist before members are assigned. The rescan is put
            // off here and done once below.
            assign += " && btrfs qgroup assign --no-rescan 0/" +
                      rootID(snapper + "/" + number + "/snapshot") + " 1/0 '" + top + "'";
        }
        failed = run("btrfs qgroup create 1/0 '" + top + "'" + assign);
    }
    if (failed.empty() && options.quotas) {
        // The sync writes out pending data first, and -w waits for the rescan to end, so figures
        // read after this call do not come from a half-finished count.
        failed = run("sync && btrfs quota rescan -w '" + top + "'");
    }
    if (!failed.empty()) {
        return failed;
    }
    // The same image is mounted again by subvolume, which leaves the top level and the Timeshift
    // folders out of reach through the two mounts.
    return run("umount '" + top + "' && mount -o loop,subvol=@ '" + image + "' '" + root +
               "' && mount -o loop,subvol=@home '" + image + "' '" + home + "'");
}

std::string makeOtherBtrfsWithTimeshift(const std::string& image, const std::string& at)
{
    std::error_code error;
    fs::create_directories(at, error);
    const std::string snapshot = at + "/timeshift-btrfs/snapshots/2024-02-01_08-00-00";
    // "old" is deleted from "@" after the snapshot, so its 8 MiB become exclusive to that
    // snapshot. Unlike the desktop, this file system stays mounted at its top level.
    std::string failed = run(
        "truncate -s 300M '" + image + "' && mkfs.btrfs -q '" + image + "' && mount -o loop '" +
        image + "' '" + at + "' && btrfs quota enable '" + at + "' && btrfs subvolume create '" +
        at + "/@' && fallocate -l 8M '" + at + "/@/old' && mkdir -p '" + snapshot +
        "' && btrfs subvolume snapshot -r '" + at + "/@' '" + snapshot + "/@' && rm '" + at +
        "/@/old'");
    if (failed.empty()) {
        // The time is 2024-02-01 08:00:00 UTC, matching the folder name.
        failed = write(snapshot + "/info.json",
                       timeshiftInfoJson(1'706'774'400, "2024-02-01_08-00-00", {"@"}));
    }
    return failed.empty() ? run("sync && btrfs quota rescan -w '" + at + "'") : failed;
}

std::map<std::string, std::int64_t> btrfsQgroupExclusive(const std::string& mount)
{
    std::map<std::string, std::int64_t> figures;
    // --raw prints plain byte counts; sizes with unit suffixes would not parse as the integers
    // read below.
    FILE* pipe = ::popen(("btrfs qgroup show --raw '" + mount + "' 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return figures;
    }
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream fields(line);
        std::string id;
        long long referenced = 0;
        long long exclusive = 0;
        // Heading and rule lines drop out because their second field is no number or their first
        // has no slash. A line "0/258 16384 4096" stores 4096 under "0/258".
        if (fields >> id >> referenced >> exclusive && id.find('/') != std::string::npos) {
            figures[id] = exclusive;
        }
    }
    ::pclose(pipe);
    return figures;
}

std::map<std::string, std::string> btrfsSubvolumeIDs(const std::string& mount)
{
    std::map<std::string, std::string> ids;
    FILE* pipe = ::popen(("btrfs subvolume list -a '" + mount + "' 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return ids;
    }
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text = line;
        const std::size_t path = text.find(" path ");
        if (!text.starts_with("ID ") || path == std::string::npos) {
            continue;
        }
        // Skips the six characters of " path " and keeps the rest of the line, so names with
        // spaces survive.
        std::string name = text.substr(path + 6);
        while (!name.empty() && name.back() == '\n') {
            name.pop_back();
        }
        // The -a listing can mark paths with this ten-character prefix; removing it leaves the
        // path from the top level, which callers use as the key.
        if (name.starts_with("<FS_TREE>/")) {
            name.erase(0, 10);
        }
        // The id lies between "ID " and the next space: for "ID 258 gen 10 ..." that space is at
        // 6, so three characters from position 3 give "258".
        ids[name] = text.substr(3, text.find(' ', 3) - 3);
    }
    ::pclose(pipe);
    return ids;
}

std::optional<std::int64_t> btrfsExclusiveSum(const std::string& mount,
                                              const std::vector<std::string>& paths)
{
    const auto figures = btrfsQgroupExclusive(mount);
    const auto ids = btrfsSubvolumeIDs(mount);
    std::int64_t sum = 0;
    for (const std::string& path : paths) {
        const auto id = ids.find(path);
        // A subvolume's own quota group is "0/" plus its id. An unknown path and an id without a
        // figure both end up as figures.end(), so one test covers both.
        const auto figure = id == ids.end() ? figures.end() : figures.find("0/" + id->second);
        if (figure == figures.end()) {
            // Gives up instead of leaving the path out, since a partial sum would look like a
            // real, smaller figure. An empty list of paths gives 0.
            return std::nullopt;
        }
        sum += figure->second;
    }
    return sum;
}

} // namespace korvane::testing
