#include "tools/ApplicationComponentInspector.h"

#include "platform/FolderEntries.h"
#include "system/ReadOnlyTool.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace korvane {

namespace {

using Kind = ApplicationExternalComponent::Kind;

std::string lowercasedAscii(std::string text)
{
    std::ranges::transform(text, text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    });
    return text;
}

std::string fileName(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

std::string nameWithoutExtension(const std::string& path)
{
    return std::filesystem::path(path).stem().string();
}

std::string standardised(const std::string& path)
{
    std::string text = std::filesystem::path(path).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

bool matchesPrefix(const std::string& name, const std::optional<std::string>& prefix)
{
    return prefix && name.starts_with(*prefix + ".");
}

std::optional<platform::PropertyListValue> dictionaryAt(const std::string& path)
{
    auto value = platform::readPropertyList(path);
    if (!value || value->dictionaryValue() == nullptr) {
        return std::nullopt;
    }
    return std::move(*value);
}

bool exists(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

bool isLineBreak(std::string_view text, std::size_t at, std::size_t& length)
{
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '\n' || c == '\v' || c == '\f' || c == '\r') {
        length = 1;
        return true;
    }
    if (text.substr(at, 2) == "\xC2\x85") { // next line
        length = 2;
        return true;
    }
    if (text.substr(at, 3) == "\xE2\x80\xA8" || text.substr(at, 3) == "\xE2\x80\xA9") {
        length = 3;
        return true;
    }
    return false;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

std::vector<std::string> ApplicationComponentInspector::contents(const std::string& folder,
                                                                 std::string_view extension)
{
    std::vector<std::string> paths;
    const auto names = platform::folderEntryNames(folder);
    if (!names) {
        return paths;
    }
    for (const std::string& name : *names) {
        if (name.starts_with(".")) {
            continue;
        }
        if (!extension.empty()) {
            const std::size_t dot = name.rfind('.');
            if (dot == std::string::npos || dot == 0 ||
                lowercasedAscii(name.substr(dot + 1)) != extension) {
                continue;
            }
        }
        paths.push_back(folder + "/" + name);
    }
    std::ranges::sort(paths);
    return paths;
}

std::optional<std::string>
ApplicationComponentInspector::vendorPrefix(const std::string& bundleIdentifier)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= bundleIdentifier.size()) {
        const std::size_t dot =
            std::min(bundleIdentifier.find('.', start), bundleIdentifier.size());
        if (dot > start) {
            pieces.push_back(bundleIdentifier.substr(start, dot - start));
        }
        start = dot + 1;
    }
    if (pieces.size() < 3) {
        return std::nullopt;
    }
    std::string prefix = pieces[0] + "." + pieces[1];
    if (lowercasedAscii(prefix) == "com.apple") {
        return std::nullopt;
    }
    return prefix;
}

bool ApplicationComponentInspector::launchdJob(const std::string& plistPath,
                                               const InstalledApplication& application,
                                               const std::optional<std::string>& prefix)
{
    if (matchesPrefix(fileName(plistPath), prefix)) {
        return true;
    }
    const auto job = dictionaryAt(plistPath);
    if (!job) {
        return false;
    }
    std::vector<std::string> programs;
    if (auto program = job->stringFor("Program")) {
        programs.push_back(std::move(*program));
    }
    if (const auto* arguments = job->find("ProgramArguments"); arguments != nullptr &&
                                                               arguments->arrayValue() != nullptr &&
                                                               !arguments->arrayValue()->empty()) {
        if (auto first = arguments->arrayValue()->front().stringValue()) {
            programs.push_back(std::move(*first));
        }
    }
    const std::string inside = standardised(application.path) + "/";
    for (const std::string& program : programs) {
        if (program.starts_with(inside)) {
            return true;
        }
    }
    if (const auto* associated = job->find("AssociatedBundleIdentifiers");
        associated != nullptr && associated->arrayValue() != nullptr) {
        for (const auto& identifier : *associated->arrayValue()) {
            if (identifier.stringValue() == application.bundleIdentifier) {
                return true;
            }
        }
    }
    return false;
}

std::vector<std::string>
ApplicationComponentInspector::packageIdentifiers(const InstalledApplication& application) const
{
    std::vector<std::string> identifiers;
    if (m_tools == nullptr) {
        return identifiers;
    }
    const auto invocation = ReadOnlyTool::pkgutilFileInfo(standardised(application.path));
    if (!invocation) {
        return identifiers;
    }
    const auto output = m_tools->run(*invocation, ReadOnlyTool::pkgutilFileInfoTimeout);
    if (!output || output->exitCode != 0 || output->signal != 0 || output->timedOut) {
        return identifiers;
    }
    // Invalid UTF-8 cannot make a "pkgid:" line match, so the bytes are
    // scanned as they are.
    const std::string_view text = output->standardOutput;
    std::size_t lineStart = 0;
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t breakLength = 0;
        if (at == text.size() || isLineBreak(text, at, breakLength)) {
            const std::string_view line = trimmed(text.substr(lineStart, at - lineStart));
            if (line.starts_with("pkgid:")) {
                const std::string_view identifier = trimmed(line.substr(6));
                if (!identifier.empty()) {
                    identifiers.emplace_back(identifier);
                }
            }
            if (at == text.size()) {
                break;
            }
            at += breakLength;
            lineStart = at;
        } else {
            ++at;
        }
    }
    return identifiers;
}

std::optional<std::string>
ApplicationComponentInspector::vendorUninstaller(const InstalledApplication& application) const
{
    const std::string bundle = standardised(application.path);
    const std::string name = lowercasedAscii(nameWithoutExtension(bundle));
    const std::string parent = std::filesystem::path(bundle).parent_path().string();
    for (const std::string& candidate : contents(parent, "app")) {
        const std::string candidateName = lowercasedAscii(nameWithoutExtension(candidate));
        if (candidate != bundle && candidateName.find("uninstall") != std::string::npos &&
            candidateName.find(name) != std::string::npos) {
            return candidate;
        }
    }
    for (const std::string& candidate : contents(bundle + "/Contents/Resources", "app")) {
        if (lowercasedAscii(nameWithoutExtension(candidate)).find("uninstall") !=
            std::string::npos) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::vector<ApplicationExternalComponent>
ApplicationComponentInspector::externalComponents(const InstalledApplication& application) const
{
    std::vector<ApplicationExternalComponent> found;
    if (application.isAppImage) {
        // An image is one file that installs nothing of this kind: its data
        // and menu entries are the scanner's data items.
        return found;
    }
    const std::string contentsFolder = standardised(application.path) + "/Contents";
    const std::optional<std::string> prefix = vendorPrefix(application.bundleIdentifier);

    for (const std::string& path :
         contents(contentsFolder + "/Library/SystemExtensions", "systemextension")) {
        found.push_back({Kind::systemExtension, fileName(path)});
    }
    for (const std::string& path : contents(contentsFolder + "/PlugIns", "appex")) {
        const auto info = dictionaryAt(path + "/Contents/Info.plist");
        const auto* extension = info ? info->find("NSExtension") : nullptr;
        const auto point = extension != nullptr ? extension->stringFor("NSExtensionPointIdentifier")
                                                : std::nullopt;
        if (point && point->starts_with("com.apple.networkextension")) {
            found.push_back({Kind::networkExtension, fileName(path)});
        }
    }
    for (const std::string& path : contents(contentsFolder + "/Library/Extensions", "kext")) {
        found.push_back({Kind::kernelExtension, fileName(path)});
    }
    if (prefix) {
        for (const std::string& path : contents(m_library + "/Extensions", "kext")) {
            const auto info = dictionaryAt(path + "/Contents/Info.plist");
            const auto identifier = info ? info->stringFor("CFBundleIdentifier") : std::nullopt;
            if (identifier && matchesPrefix(*identifier, prefix)) {
                found.push_back({Kind::kernelExtension, path});
            }
        }
    }

    const std::string helperTools = m_library + "/PrivilegedHelperTools";
    std::set<std::string> helpers;
    for (const std::string& path : contents(contentsFolder + "/Library/LaunchServices", "")) {
        const std::string installed = helperTools + "/" + fileName(path);
        if (exists(installed)) {
            helpers.insert(installed);
        }
    }
    if (prefix) {
        for (const std::string& path : contents(helperTools, "")) {
            if (matchesPrefix(fileName(path), prefix)) {
                helpers.insert(path);
            }
        }
    }
    for (const std::string& path : helpers) {
        found.push_back({Kind::privilegedHelper, path});
    }

    for (const char* folder : {"/LaunchDaemons", "/LaunchAgents"}) {
        for (const std::string& path : contents(m_library + folder, "plist")) {
            if (launchdJob(path, application, prefix)) {
                found.push_back({Kind::backgroundService, path});
            }
        }
    }
    for (std::string& identifier : packageIdentifiers(application)) {
        found.push_back({Kind::installerPackage, std::move(identifier)});
    }
    if (auto uninstaller = vendorUninstaller(application)) {
        found.push_back({Kind::vendorUninstaller, std::move(*uninstaller)});
    }
    return found;
}

} // namespace korvane
